#include "cancel_reader.h"

namespace {

struct cancel_handle {
    const reader_driver* inner;
    reader_handle* handle;
    const reader_memory_ops* cpu;
    const reader_memory_ops* ppu;
    const std::atomic<bool>* flag;
    error_raise_fn raise;
};

cancel_handle* unwrap(reader_handle* h)
{
    return reinterpret_cast<cancel_handle*>(h);
}

// True when the operation must not reach the reader. The standard callback
// does not return; one that does leaves the operation undone.
bool stopped(cancel_handle* c)
{
    if (!c->flag || !c->flag->load()) return false;
    c->raise(cancel_reader_text);
    return true;
}

reader_handle* wrapper_open(error_raise_fn, const message_sink*)
{
    return nullptr;
}

void wrapper_close(reader_handle* h)
{
    cancel_handle* c = unwrap(h);
    c->inner->close(c->handle);
    delete c;
}

void wrapper_init(reader_handle* h)
{
    cancel_handle* c = unwrap(h);
    if (!stopped(c)) c->inner->init(c->handle);
}

void wrapper_flash_status(reader_handle* h, uint8_t status[2])
{
    cancel_handle* c = unwrap(h);
    status[0] = status[1] = 0;
    if (!stopped(c)) c->inner->flash_status(c->handle, status);
}

uint8_t wrapper_vram_connection(reader_handle* h)
{
    cancel_handle* c = unwrap(h);
    return stopped(c) ? 0 : c->inner->vram_connection(c->handle);
}

// The six operations of one bus; `Bus` picks the group of the handle.
template <const reader_memory_ops* cancel_handle::*Bus> struct bus_ops {
    static void read(reader_handle* h, const progress_control* p, int32_t address, int32_t length,
                     uint8_t* buffer)
    {
        cancel_handle* c = unwrap(h);
        if (!stopped(c)) (c->*Bus)->read(c->handle, p, address, length, buffer);
    }
    static void write(reader_handle* h, int32_t address, int32_t length, const uint8_t* data)
    {
        cancel_handle* c = unwrap(h);
        if (!stopped(c)) (c->*Bus)->write(c->handle, address, length, data);
    }
    static void flash_config(reader_handle* h, int32_t c0000, int32_t c2aaa, int32_t c5555, int32_t pagesize,
                             uint8_t retry)
    {
        cancel_handle* c = unwrap(h);
        if (!stopped(c)) (c->*Bus)->flash_config(c->handle, c0000, c2aaa, c5555, pagesize, retry);
    }
    static void flash_erase(reader_handle* h, int32_t address, flash_wait wait)
    {
        cancel_handle* c = unwrap(h);
        if (!stopped(c)) (c->*Bus)->flash_erase(c->handle, address, wait);
    }
    static int32_t flash_program(reader_handle* h, const progress_control* p, int32_t address, int32_t length,
                                 const uint8_t* data, flash_wait wait, uint8_t skip_blank)
    {
        cancel_handle* c = unwrap(h);
        if (stopped(c)) return 0;
        return (c->*Bus)->flash_program(c->handle, p, address, length, data, wait, skip_blank);
    }
    static void flash_id(reader_handle* h, uint8_t id[2])
    {
        cancel_handle* c = unwrap(h);
        id[0] = id[1] = 0;
        if (!stopped(c)) (c->*Bus)->flash_id(c->handle, id);
    }
    static constexpr reader_memory_ops table = {read,        write,         flash_config,
                                                flash_erase, flash_program, flash_id};
};

using cpu_bus = bus_ops<&cancel_handle::cpu>;
using ppu_bus = bus_ops<&cancel_handle::ppu>;

} // namespace

const char cancel_reader_text[] = "cancelled\n";

const reader_driver cancel_reader = {
    "cancellable",           wrapper_open,   wrapper_close,  wrapper_init, wrapper_flash_status,
    wrapper_vram_connection, cpu_bus::table, ppu_bus::table,
};

reader_handle* cancel_reader_open(const reader_driver* inner, const reader_memory_ops* cpu,
                                  const reader_memory_ops* ppu, const std::atomic<bool>* flag,
                                  error_raise_fn raise, const message_sink* log)
{
    if (!inner || !inner->open) return nullptr;
    if (!raise) raise = error_raise;
    reader_handle* h = inner->open(raise, log);
    if (!h) return nullptr;
    auto* c = new cancel_handle{inner, h, cpu ? cpu : &inner->cpu, ppu ? ppu : &inner->ppu, flag, raise};
    return reinterpret_cast<reader_handle*>(c);
}

cancel_reader_session::cancel_reader_session(job_record& job, const reader_memory_ops*& cpu_ops,
                                             const reader_memory_ops*& ppu_ops)
    : m_job(job), m_cpu_ops(cpu_ops), m_ppu_ops(ppu_ops), m_cpu_given(cpu_ops), m_ppu_given(ppu_ops)
{
}

bool cancel_reader_session::open()
{
    const reader_driver* d = m_job.driver;
    reader_handle* h = nullptr;
    if (d)
        h = cancel_reader_open(d, m_cpu_given ? m_cpu_given : &d->cpu, m_ppu_given ? m_ppu_given : &d->ppu,
                               m_job.cancel.get(), m_job.error_callback, &m_job.log);
    if (!h) return false;
    m_open = true;
    reader_stop_watch(m_job.cancel.get());
    m_job.handle = h;
    m_cpu_ops = &cancel_reader.cpu;
    m_ppu_ops = &cancel_reader.ppu;
    return true;
}

void cancel_reader_session::close()
{
    if (!m_open) return;
    m_open = false;
    reader_stop_watch(nullptr);
    cancel_reader.close(m_job.handle);
    m_job.handle = nullptr;
    m_cpu_ops = m_cpu_given;
    m_ppu_ops = m_ppu_given;
}
