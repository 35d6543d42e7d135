// The two firmware values of the USB reader that a user may set: the
// manufacturer string the reader reports and the OUT data mask (keys and
// defaults in usb_ids.h). One setting serves the whole process; a handle takes
// both when it is opened, so a change never reaches a job already running.
#pragma once

#include <cstdint>
#include <string>

// Sets both values. A null or empty vendor name, or a mask outside 0..255
// (negative in particular), selects that value's default.
void usb_reader_configure(const char* vendor_name, int out_mask);

// Reads `usb.vendor` and `usb.mask` from the top level of a wxFileConfig
// settings file (key=value lines, `;` or `#` comments, [group] headers,
// optionally quoted values with backslash escapes; the last of repeated keys
// wins) and configures the reader with them; absent keys take their defaults,
// and so does a missing file, since a first run has none yet. Returns false,
// with the reason in `error` when it is not null, when the file exists but
// cannot be read or a value is malformed; the malformed value then takes its
// default too.
bool usb_reader_configure_from_file(const char* cfg_path, std::string* error = nullptr);

// The values in force, for the simulated reader and for version reports.
std::string usb_reader_vendor_name();
uint8_t usb_reader_out_mask();
