#include "program_job.h"

#include "image/nes_image.h"
#include "job/cancel_reader.h"
#include "job/dump_job.h"
#include "program_natives.h"

const char program_flash_title[] = "Program Flash";
const char character_flash_title[] = "Charcter Flash";

namespace {

// The loaded image, released on every way out; the sides stop pointing
// into it.
class image_owner {
public:
    explicit image_owner(program_config& job) : m_job(job) {}
    ~image_owner()
    {
        m_job.cpu.image_data = nullptr;
        m_job.ppu.image_data = nullptr;
        romimage_free(&image);
    }
    image_owner(const image_owner&) = delete;
    image_owner& operator=(const image_owner&) = delete;

    romimage image{};

private:
    program_config& m_job;
};

// A side from one memory of the image. False (with the message) when the
// image memory does not fit the device.
bool side_prepare(const program_config& job, flash_memory& m, const memory_image& rom)
{
    m.config_pending = true;
    m.image_data = rom.data;
    m.image_size = rom.data ? rom.size : 0;
    m.planned = 0;
    m.done = 0;
    m.address = 0;
    m.remaining = 0;
    m.request_address = 0;
    m.request_length = 0;
    m.request_offset = 0;
    if (m.image_offset < 0 || m.image_offset >= m.image_size)
        m.image_offset = 0;
    if (m.image_size == 0)
        m.mode = flash_placement::empty;
    if (m.device.capacity < m.image_size) {
        program_print(job, "%s image size is larger than target device", m.title);
        return false;
    }
    return true;
}

// Requests must add up to whole copies of the side's image; a side without
// image data must get no requests at all (there is nothing to program).
bool side_consistent(const program_config& job, const flash_memory& m, const char* name)
{
    bool whole = m.image_size > 0 ? m.planned % m.image_size == 0 : m.planned == 0;
    if (whole)
        return true;
    program_print(job, "logical error: %s_programsize is not connected 0x%06x/0x%06x\n", name,
                  static_cast<unsigned>(m.planned), static_cast<unsigned>(m.image_size));
    return false;
}

void gauge_reset(flash_memory& m)
{
    m.config_pending = true;
    if (m.progress.range_set)
        m.progress.range_set(m.progress.gauge, m.planned);
    if (m.progress.value_set)
        m.progress.value_set(m.progress.gauge, m.progress.label, 0);
}

script_instance pass_open(program_config& job, const script_native_entry* natives)
{
    script_instance s(script_open(&job.log));
    script_set_interrupt(s.get(), job.cancel.get());
    script_register_all(s.get(), natives);
    return s;
}

// Calls `entry` of the core script. False when the file cannot be run
// ("flash core script error\n") or the call fails.
bool core_call(engine::vm* v, program_context& c, const char* entry)
{
    program_config& job = c.job;
    if (script_run_file(v, job.core_script.c_str()) < 0) {
        program_print(job, "flash core script error\n");
        return false;
    }
    return script_call(v, entry, &c, job.script_file.c_str(),
                       {job.mapper, placement_script_value(job.cpu.mode), job.cpu.image_size, job.cpu.device.capacity,
                        placement_script_value(job.ppu.mode),
                        job.ppu.image_size, job.ppu.device.capacity}) >= 0;
}

// After a program pass that ran without a failure of its own: every
// checked byte must have been written.
bool sides_finished(const program_context& c)
{
    bool all = true;
    const flash_memory* sides[2] = {&c.job.cpu, &c.job.ppu};
    for (int s = 0; s < 2; ++s) {
        const program_context::side_record& r = c.side[s];
        if (r.finished == sides[s]->planned && !r.open)
            continue;
        program_print(c.job, "%s programmed 0x%06x of 0x%06x bytes\n", sides[s]->title,
                      static_cast<unsigned>(r.finished), static_cast<unsigned>(sides[s]->planned));
        all = false;
    }
    return all;
}

}  // namespace

job_outcome program_job_run(program_config& job)
{
    auto stopped = [&](job_outcome o) { return job.cancelled() ? job_outcome::cancelled : o; };

    image_owner image(job);
    if (!nes_image_load(&job.log, job.image_file.c_str(), &image.image)) {
        program_print(job, "ROM image open error");
        return stopped(job_outcome::stopped_before_writing);
    }
    job.cpu.title = program_flash_title;
    job.mapper = image.image.mapper;
    job.mirroring = image.image.mirroring;
    if (!side_prepare(job, job.cpu, image.image.prg))
        return stopped(job_outcome::stopped_before_writing);
    job.ppu.title = character_flash_title;
    if (!side_prepare(job, job.ppu, image.image.chr))
        return stopped(job_outcome::stopped_before_writing);

    cancel_reader_session reader(job);
    if (!reader.open()) {
        program_print(job, "reader open error\n");
        return stopped(job_outcome::stopped_before_writing);
    }
    if (!cartridge_connection_check(job.handle, job.log, job.cpu.ops, job.ppu.ops))
        return stopped(job_outcome::stopped_before_writing);

    {
        program_context checking(job, &cancel_reader);
        script_instance pass = pass_open(job, program_checking_natives);
        checking.main = pass.get();
        if (!core_call(pass.get(), checking, "testrun"))
            return stopped(job_outcome::stopped_before_writing);
    }
    if (!side_consistent(job, job.cpu, "cpu") || !side_consistent(job, job.ppu, "ppu"))
        return stopped(job_outcome::stopped_before_writing);
    if (job.cancelled())
        return job_outcome::cancelled;

    gauge_reset(job.cpu);
    gauge_reset(job.ppu);
    program_context writing(job, &cancel_reader);
    bool ran = false;
    {
        script_instance pass = pass_open(job, program_writing_natives);
        writing.main = pass.get();
        ran = core_call(pass.get(), writing, "program");
    }
    reader.close();
    if (job.cancelled())
        return job_outcome::cancelled;
    if (!ran || writing.compare_failed || writing.thread_failed || writing.stalled)
        return job_outcome::writing_failed;
    return sides_finished(writing) ? job_outcome::completed : job_outcome::writing_failed;
}
