// How the USB cartridge reader identifies itself, and the one firmware value
// the host must share with it. The reader has no IDs of its own: it uses the
// shared hobbyist pair 0x16C0/0x05DC and is told apart by its strings.
//
// The manufacturer string and the OUT mask are properties of the reader's
// firmware, which this project cannot see. These are the defaults; a user
// whose reader differs sets `usb.vendor` and `usb.mask` in romulet.cfg, and
// the simulated reader answers with the same defaults.
//
// Settings keys (top level of romulet.cfg, read by usb_reader_configure_from_file
// in usb_settings.h for the window and the command line alike):
//   usb.vendor=<text>   the manufacturer string the reader reports. It is a
//                       shell-style pattern (pattern_match), so `*` accepts any
//                       manufacturer. Absent or empty: default_vendor_name.
//   usb.mask=<byte>     the XOR mask of every OUT data stage, 0 to 255, written
//                       in decimal or as 0x.. hexadecimal. Absent: default_out_mask.
#pragma once

#include <cstdint>

namespace usb_ids {

constexpr int vendor_id = 0x16C0;
constexpr int product_id = 0x05DC;
constexpr const char* product_name = "zelko";

// Default manufacturer string (settings key usb.vendor).
constexpr const char* default_vendor_name = "romulet.invalid";
// Default XOR mask of every OUT data stage (settings key usb.mask).
constexpr uint8_t default_out_mask = 0xA5;

// Every request's timeout; the direct string descriptor read allows longer.
constexpr int request_timeout_ms = 4000;
constexpr int descriptor_timeout_ms = 5000;

} // namespace usb_ids
