// Ctrl-C during a job: the first SIGINT (or SIGTERM) sets the job's cancel
// flag, and the job stops between two transfers, closes the reader and
// writes nothing. A second signal ends the process at once, for a job that
// no longer answers. The handler only stores into a lock-free atomic.
#pragma once

#include <atomic>
#include <memory>

class interrupt_scope {
public:
    explicit interrupt_scope(std::shared_ptr<std::atomic<bool>> flag);
    ~interrupt_scope();
    interrupt_scope(const interrupt_scope&) = delete;
    interrupt_scope& operator=(const interrupt_scope&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};
