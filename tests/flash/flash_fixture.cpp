#include "flash_fixture.h"

#include <cstdio>

flash_fake* flash_fake_current = nullptr;

namespace {

// The fake behind a handle, and the error callback of its open.
flash_fake* fake_of(reader_handle* h)
{
    return static_cast<flash_fake*>(recording_handle_of(h)->fake);
}

error_raise_fn raise_of(reader_handle* h)
{
    return recording_handle_of(h)->raise;
}

std::string hex(int32_t n, int digits = 4)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(n));
    return text;
}

reader_handle* fake_open(error_raise_fn raise, const message_sink*)
{
    return recording_open(flash_fake_current, raise);
}

void fake_status(reader_handle* h, uint8_t s[2])
{
    flash_fake* f = fake_of(h);
    int n = f->statuses++;
    if (n == f->cancel_at_status && f->cancel) f->cancel->store(true);
    if (n == f->fail_at_status) raise_of(h)("fake status failed\n");
    s[0] = s[1] = 0;
    if (!f->busy.empty()) {
        s[0] = f->busy.front()[0];
        s[1] = f->busy.front()[1];
        f->busy.pop_front();
    }
    f->events.push_back("status " + std::to_string(s[0]) + " " + std::to_string(s[1]));
}

// The bus's array and the offset of a bus address in it.
template <bool Cpu> struct bus {
    static std::vector<uint8_t>& memory(flash_fake* f) { return Cpu ? f->prg : f->chr; }
    static size_t offset(flash_fake* f, int32_t address)
    {
        uint32_t a = static_cast<uint32_t>(address) - (Cpu ? 0x8000u : 0u);
        return a % memory(f).size();
    }
    static const char* name() { return Cpu ? "cpu" : "ppu"; }

    static void read(reader_handle* h, const progress_control* p, int32_t address, int32_t length,
                     uint8_t* buffer)
    {
        flash_fake* f = fake_of(h);
        f->events.push_back(std::string("read ") + name() + " " + hex(address) + " " + hex(length));
        for (int32_t i = 0; i < length; ++i) {
            buffer[i] = memory(f)[offset(f, address + i)];
            if (Cpu && address + i == f->stuck_cpu_address) buffer[i] &= 0xFE;
        }
        if (p->value_add && length > 0) p->value_add(p->gauge, p->label, length);
    }
    static void write(reader_handle* h, int32_t address, int32_t length, const uint8_t* data)
    {
        flash_fake* f = fake_of(h);
        if (Cpu && f->writes++ == f->fail_at_write) raise_of(h)("fake write failed\n");
        std::string e = std::string("write ") + name() + " " + hex(address);
        for (int32_t i = 0; i < length; ++i) e += " " + hex(data[i], 2);
        f->events.push_back(e);
    }
    static void config(reader_handle* h, int32_t c0000, int32_t c2aaa, int32_t c5555, int32_t pagesize,
                       uint8_t retry)
    {
        fake_of(h)->events.push_back(std::string("config ") + name() + " " + hex(c0000) + " " + hex(c2aaa) +
                                     " " + hex(c5555) + " " + std::to_string(pagesize) + " " +
                                     std::to_string(retry));
    }
    static void erase(reader_handle* h, int32_t address, flash_wait wait)
    {
        flash_fake* f = fake_of(h);
        f->events.push_back(std::string("erase ") + name() + " " + hex(address) +
                            (wait != flash_wait::none ? " wait" : ""));
        std::fill(memory(f).begin(), memory(f).end(), 0xFF);
    }
    static int32_t program(reader_handle* h, const progress_control* p, int32_t address, int32_t,
                           const uint8_t* data, flash_wait, uint8_t)
    {
        flash_fake* f = fake_of(h);
        f->events.push_back(std::string("program ") + name() + " " + hex(address));
        for (int32_t i = 0; i < 0x100; ++i) memory(f)[offset(f, address + i)] &= data[i];
        if (p->value_add) p->value_add(p->gauge, p->label, 0x100);
        return 0x100;
    }
    static void id(reader_handle*, uint8_t out[2]) { out[0] = out[1] = 0; }
};

} // namespace

const reader_driver flash_fake_driver = {
    "flash fake",
    fake_open,
    recording_close,
    recording_init,
    fake_status,
    recording_wiring,
    {bus<true>::read, bus<true>::write, bus<true>::config, bus<true>::erase, bus<true>::program,
     bus<true>::id},
    {bus<false>::read, bus<false>::write, bus<false>::config, bus<false>::erase, bus<false>::program,
     bus<false>::id},
};

std::vector<std::string> flash_fake::only(std::initializer_list<const char*> prefixes) const
{
    std::vector<std::string> out;
    for (const std::string& e : events)
        for (const char* p : prefixes)
            if (e.rfind(p, 0) == 0) {
                out.push_back(e);
                break;
            }
    return out;
}

void flash_test::SetUp()
{
    folder_test::SetUp();
    flash_fake_current = &m_fake;
}

void flash_test::TearDown()
{
    // Every open of the reader, on every path a job takes, is closed exactly once.
    EXPECT_EQ(m_fake.closes, m_fake.opens) << "the fake reader was left open or closed twice";
    flash_fake_current = nullptr;
    folder_test::TearDown();
}

program_config flash_test::make_job(const std::string& core_text)
{
    program_config job;
    job.core_script = write_file("core.nut", core_text);
    job.script_file = "board.af";
    job.image_file = path("image.nes");
    job.driver = &flash_fake_driver;
    job.cpu.ops = &flash_fake_driver.cpu;
    job.ppu.ops = &flash_fake_driver.ppu;
    job.cpu.device = test_device("cpu chip");
    job.ppu.device = test_device("ppu chip");
    job.cpu.mode = flash_placement::full;
    job.ppu.mode = flash_placement::full;
    // These cores test the two passes: no ID reading, no closing line.
    job.identify = false;
    job.summary = false;
    job.log = m_log.sink();
    flash_fake* fake = &m_fake;
    job.sleep = [fake](int ms) { fake->sleep(ms); };
    m_fake.cancel = job.cancel.get();
    return job;
}

flash_device test_device(const std::string& name)
{
    flash_device d;
    d.name = name;
    d.capacity = 0x80000;
    d.pagesize = 1;
    d.erase_require = true;
    d.command_mask = 0x7FF;
    return d;
}
