// The plain file helpers of RAM images and NES images. Reading goes through
// the descriptor so that a folder or a device is never taken for a file (a
// folder opens and seeks on Linux, and its "length" is no file's length).
#include "nes_image.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "safe_file.h"

namespace {

// An open regular file, closed on every way out.
class input_file {
public:
    explicit input_file(const char* path)
    {
        if (!path) return;
        m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0) m_length = static_cast<size_t>(st.st_size);
    }
    ~input_file()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    bool is_open() const { return m_fd >= 0; }
    size_t length() const { return m_length; }

    // Reads up to `length` bytes from the current position; the count read,
    // which is short only at the end of the file. False on a read error.
    bool read(uint8_t* buffer, size_t length, size_t* done)
    {
        *done = 0;
        while (*done < length) {
            ssize_t n = ::read(m_fd, buffer + *done, length - *done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            *done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_fd = -1;
    size_t m_length = 0;
};

} // namespace

uint8_t* file_load(const char* path, size_t* length)
{
    *length = 0;
    input_file file(path);
    if (!file.is_open() || file.length() == 0) return nullptr;
    uint8_t* buffer = new (std::nothrow) uint8_t[file.length()];
    if (!buffer) return nullptr;
    size_t done;
    // A file that shrank while being read yields what it still held.
    if (!file.read(buffer, file.length(), &done) || done == 0) {
        delete[] buffer;
        return nullptr;
    }
    *length = done;
    return buffer;
}

int file_read_into(uint8_t* buffer, const char* path, size_t length)
{
    input_file file(path);
    if (!file.is_open()) return 1;
    size_t done;
    // A read error counts as unopenable: the caller must not go on with a
    // buffer that holds only part of what the file says.
    return file.read(buffer, length, &done) ? 0 : 1;
}
