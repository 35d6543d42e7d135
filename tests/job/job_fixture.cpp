#include "job_fixture.h"

#include <cstdio>

fake_reader* fake_reader_current = nullptr;

namespace {

// The fake behind a handle, and the error callback of its open.
fake_reader* fake_of(reader_handle* h)
{
    return static_cast<fake_reader*>(recording_handle_of(h)->fake);
}

error_raise_fn raise_of(reader_handle* h)
{
    return recording_handle_of(h)->raise;
}

std::string hex(int32_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(n));
    return text;
}

reader_handle* fake_open(error_raise_fn raise, const message_sink*)
{
    return recording_open(fake_reader_current, raise);
}

void fake_status(reader_handle*, uint8_t s[2])
{
    s[0] = s[1] = 0;
}

// Counts the read, and raises or cancels where the test asked for it.
void read_hooks(reader_handle* h)
{
    fake_reader* f = fake_of(h);
    int n = f->reads++;
    if (n == f->cancel_at_read && f->cancel) f->cancel->store(true);
    if (n == f->fail_at_read) raise_of(h)("fake transfer failed\n");
}

void cpu_read(reader_handle* h, const progress_control* p, int32_t address, int32_t length, uint8_t* buffer)
{
    fake_reader* f = fake_of(h);
    f->events.push_back("read cpu " + hex(address) + " " + hex(length));
    read_hooks(h);
    for (int32_t i = 0; i < length; ++i) {
        uint32_t a = static_cast<uint32_t>(address + i);
        uint8_t b = 0;
        if (a >= 0x8000)
            b = f->prg[(a - 0x8000) % f->prg.size()];
        else if (a >= 0x6000)
            b = f->wram[(a - 0x6000) % f->wram.size()];
        buffer[i] = f->unstable ? static_cast<uint8_t>(f->reads + i) : b;
    }
    if (p->value_add && length > 0) p->value_add(p->gauge, p->label, length);
}

void cpu_write(reader_handle* h, int32_t address, int32_t length, const uint8_t* data)
{
    fake_reader* f = fake_of(h);
    f->events.push_back("write cpu " + hex(address) + " " + hex(length));
    for (int32_t i = 0; i < length; ++i) {
        uint32_t a = static_cast<uint32_t>(address + i);
        if (a >= 0x6000 && a < 0x8000 && f->wram_keeps) f->wram[(a - 0x6000) % f->wram.size()] = data[i];
    }
}

void ppu_read(reader_handle* h, const progress_control* p, int32_t address, int32_t length, uint8_t* buffer)
{
    fake_reader* f = fake_of(h);
    f->events.push_back("read ppu " + hex(address) + " " + hex(length));
    read_hooks(h);
    for (int32_t i = 0; i < length; ++i)
        buffer[i] = f->unstable ? static_cast<uint8_t>(f->reads + i)
                                : f->chr[static_cast<uint32_t>(address + i) % f->chr.size()];
    if (p->value_add && length > 0) p->value_add(p->gauge, p->label, length);
}

void ppu_write(reader_handle* h, int32_t address, int32_t length, const uint8_t* data)
{
    fake_reader* f = fake_of(h);
    f->events.push_back("write ppu " + hex(address) + " " + hex(length));
    if (f->chr_ram)
        for (int32_t i = 0; i < length; ++i)
            f->chr[static_cast<uint32_t>(address + i) % f->chr.size()] = data[i];
}

void no_config(reader_handle*, int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void no_erase(reader_handle*, int32_t, flash_wait) {}
int32_t no_program(reader_handle*, const progress_control*, int32_t, int32_t, const uint8_t*, flash_wait,
                   uint8_t)
{
    return 0;
}
void no_id(reader_handle*, uint8_t id[2])
{
    id[0] = id[1] = 0;
}

} // namespace

const reader_driver fake_driver = {
    "fake",
    fake_open,
    recording_close,
    recording_init,
    fake_status,
    recording_wiring,
    {cpu_read, cpu_write, no_config, no_erase, no_program, no_id},
    {ppu_read, ppu_write, no_config, no_erase, no_program, no_id},
};

void job_test::SetUp()
{
    folder_test::SetUp();
    fake_reader_current = &m_fake;
}

void job_test::TearDown()
{
    // Every open of the reader, on every path a job takes, is closed exactly once.
    EXPECT_EQ(m_fake.closes, m_fake.opens) << "the fake reader was left open or closed twice";
    fake_reader_current = nullptr;
    folder_test::TearDown();
}

dump_config job_test::make_job(job_kind kind, const std::string& core_text)
{
    dump_config job;
    job.kind = kind;
    job.core_script = write_file("core.nut", core_text);
    job.image_file = path(kind == job_kind::dump ? "out.nes" : "ram.sav");
    job.driver = &fake_driver;
    job.cpu.ops = &fake_driver.cpu;
    job.ppu.ops = &fake_driver.ppu;
    job.log = m_log.sink();
    m_fake.cancel = job.cancel.get();
    return job;
}
