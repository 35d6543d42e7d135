// CRC-32 as zlib, PNG and IEEE 802.3 define it (reflected, polynomial
// 0xEDB88320, inverted on entry and exit). zlib's crc32_z already inverts
// the previous value on entry, so chaining needs no extra step:
// crc32_update(crc32(a), b) == crc32(a followed by b).
#include "nes_image.h"

#include <zlib.h>

uint32_t crc32_update(uint32_t previous, const uint8_t* bytes, size_t length)
{
    // zlib treats a null buffer as a request for the start value, which would
    // lose `previous`; an empty range leaves the CRC as it was.
    if (length == 0) return previous;
    return static_cast<uint32_t>(crc32_z(previous, bytes, length));
}

uint32_t crc32(const uint8_t* bytes, size_t length)
{
    return crc32_update(0, bytes, length);
}
