// Finding the USB reader among the devices that share its IDs, by its string
// descriptors. Everything here goes through the given backend, never libusb.
#pragma once

#include <cstddef>
#include <string>

#include "usb_backend.h"

// Results of usb_reader_find.
enum usb_find_result : int {
    usb_find_found = 0,  // *out is the opened device
    usb_find_failed = 1, // the last device with the IDs could not be opened or queried
    usb_find_none = 3,   // no device passed
};

// Rescans every bus and returns in *out the first device, in bus and device
// order, with these IDs whose manufacturer, product and serial strings match
// the patterns (pattern_match; a null pattern matches anything, a string
// index of 0 reads as empty text). A device whose serial cannot be read is
// judged with an empty serial. Every device opened for inspection and
// rejected is closed again; *out is null unless the result is usb_find_found.
// Never prints.
int usb_reader_find(const usb_backend* backend, usb_dev_handle** out, int vendor_id,
                    const char* vendor_pattern, int product_id, const char* product_pattern,
                    const char* serial_pattern);

// Reads string descriptor `index` as single-byte text into buf (at most
// buflen - 1 characters and a terminating zero). Tries the library's own
// string query first, then a direct GET_DESCRIPTOR with language 0x0409;
// a UTF-16 unit outside Latin-1 is stored as '?', a reply that is not a
// string descriptor as empty text. Returns the characters stored, or the
// library's negative error (also -EINVAL for an empty buffer).
int usb_string_ascii(const usb_backend* backend, usb_dev_handle* device, int index, char* buf, size_t buflen);

// Shell-style wildcard match of the whole text, byte by byte, case-sensitive:
// `*` any run (several count as one), `?` any one character, `[...]` a set
// (`^` first negates; `]` or `-` first is a member; `a-z` an inclusive range,
// of which a reversed one like `z-a` holds only its first character; `-`
// before `]` is a member; an unclosed set ends with the pattern), `\`
// takes the next character literally (a trailing `\` is itself). Returns 1 for
// a match, 0 for none, -1 when the text ran out before the pattern (also no
// match). A null pattern matches any text; a null text reads as empty.
int pattern_match(const char* text, const char* pattern);

// A text that `pattern` accepts, for a device that must answer a search made
// with a user's pattern (the simulated reader): `*` stands for nothing, `?`
// for 'x', a set for its lowest member (a negated set for the first visible
// character outside it), `\c` for c. Empty when the pattern accepts no text
// (a set that holds nothing); a null pattern gives the empty text.
std::string pattern_example(const char* pattern);
