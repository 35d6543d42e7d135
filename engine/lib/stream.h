// The byte streams behind the `file` and `blob` classes. Both classes derive
// from one script class, `stream`, whose methods (readn, writen, readblob,
// writeblob, seek, tell, len, eos, flush) are written once over this
// interface; an instance's host pointer is the stream object.
#pragma once

#include "engine/api.h"

#include <cstddef>

namespace engine::stdlib {

class stream {
public:
    virtual ~stream() = default;
    // Copies up to n bytes; returns how many were transferred.
    virtual size_t read(void* dst, size_t n) = 0;
    virtual size_t write(const void* src, size_t n) = 0;
    // `origin` is SEEK_SET, SEEK_CUR or SEEK_END; false when refused.
    virtual bool seek(long offset, int origin) = 0;
    virtual long tell() = 0;
    virtual long length() = 0;
    // True when no byte is left to read.
    virtual bool at_end() = 0;
    virtual bool flush() = 0;
    // False once a file has been closed; every operation then fails.
    virtual bool is_open() const { return true; }
};

// Type tags of the library classes. A file or blob instance also carries
// the stream tag through its base class.
extern const char stream_tag;
extern const char file_tag;
extern const char blob_tag;

// The release function of instance pointers that hold a stream.
void release_stream(void* p, size_t size);

// Pushes the shared `stream` base class, creating it on first use.
status push_stream_class(vm* v);
// Pushes the `blob` class, creating it (and the stream class) on first use.
status push_blob_class(vm* v);

// Pushes a new blob instance of `size` zero bytes.
status push_new_blob(vm* v, size_t size, class blob_stream** out = nullptr);

// A blob's storage: a byte buffer with a read/write position. Writing past
// the end grows it; `capacity` is what resize() sets.
class blob_stream final : public stream {
public:
    explicit blob_stream(size_t size);
    size_t read(void* dst, size_t n) override;
    size_t write(const void* src, size_t n) override;
    bool seek(long offset, int origin) override;
    long tell() override { return static_cast<long>(m_pos); }
    long length() override { return static_cast<long>(m_size); }
    bool at_end() override { return m_pos >= m_size; }
    bool flush() override { return true; }

    unsigned char* data() { return m_data; }
    size_t size() const { return m_size; }
    // Sets the capacity; the length shrinks with it but never grows.
    bool resize(size_t capacity);
    ~blob_stream() override;

    blob_stream(const blob_stream&) = delete;
    blob_stream& operator=(const blob_stream&) = delete;

private:
    bool reserve(size_t capacity);

    unsigned char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_pos = 0;
};

// The blob behind the instance at index, or null when it is not a blob.
blob_stream* to_blob(vm* v, int index);

} // namespace engine::stdlib
