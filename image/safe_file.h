// Writing user data (NES images, RAM images) without ever destroying what was
// there before. Every writer of a user's file goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One contiguous piece of the file's contents.
struct file_piece {
    const uint8_t* bytes;
    size_t length;
};

// Writes the pieces, in order, as the whole new contents of `path`.
//
// The bytes go to a temporary file in the same folder, are flushed to the
// disk, and only then is the temporary renamed over `path`, so a reader of
// `path` sees either the old file or the complete new one. On any failure the
// temporary is removed, the old file (if any) is left exactly as it was, and
// false is returned with `error` (when given) set to a text naming the file
// and the reason, e.g. "cannot write /a/b.nes: Permission denied".
//
// A new file gets the usual permissions (0666 less the umask); a replaced file
// keeps its own, and one the caller may not write is refused. A symbolic link is followed, so the file it points to is
// replaced and the link stays.
bool safe_file_write(const char* path, const file_piece* pieces, size_t count, std::string* error);

// The same for one piece.
bool safe_file_write(const char* path, const uint8_t* bytes, size_t length, std::string* error);
