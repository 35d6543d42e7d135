#include "safe_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/report.h"

namespace {

// The process's umask, read without changing it (umask() itself would have to
// set it, which races with other threads creating files).
mode_t current_umask()
{
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link is replaced through: the file it names gets the new contents and the
// link itself stays. A dangling link is replaced like a missing file.
std::string final_target(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return path;
}

bool write_all(int fd, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable. A folder that cannot be opened or synced
// (some file systems refuse) does not fail the write: the data is already safe.
void sync_folder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool fail(const char* path, int code, std::string* error)
{
    if (error) *error = format_text("cannot write %s: %s", path, std::strerror(code));
    return false;
}

} // namespace

bool safe_file_write(const char* path, const file_piece* pieces, size_t count, std::string* error)
{
    if (!path || !*path) return fail("(no file name)", ENOENT, error);

    const std::string target = final_target(path);
    struct stat st;
    mode_t mode = 0666 & ~current_umask();
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(path, EISDIR, error);
        // A write-protected file stays protected, as it would for a plain
        // open for writing; the rename alone would not stop at it.
        if (S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) != 0) return fail(path, errno, error);
        if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    }

    const std::string folder = folder_of(target);
    // The temporary's name is the target's, hidden and shortened so that a
    // name near the file system's limit still leaves room for the suffix.
    std::string temporary = folder + "/." + base_of(target).substr(0, 200) + ".XXXXXX";
    int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) return fail(path, errno, error);

    bool ok = ::fchmod(fd, mode) == 0 || errno == EPERM;
    for (size_t i = 0; ok && i < count; ++i) ok = write_all(fd, pieces[i].bytes, pieces[i].length);
    ok = ok && ::fsync(fd) == 0;
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(path, code, error);
    }
    sync_folder(folder);
    return true;
}

bool safe_file_write(const char* path, const uint8_t* bytes, size_t length, std::string* error)
{
    file_piece piece{bytes, length};
    return safe_file_write(path, &piece, 1, error);
}
