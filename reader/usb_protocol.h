// The vendor request protocol between the host and the USB reader's
// firmware, shared by the driver (usb_reader.cpp), the simulated firmware
// and the jobs that interpret what the reader answers.
//
// Every operation is a control transfer on endpoint 0: bmRequestType
// `request_type_in` or `request_type_out`, bRequest a `request_code`,
// wValue a 16-bit bus address or 0, wIndex a `bus_selector`, at most
// `data_max` data bytes. Every OUT data stage travels XORed with the
// firmware's mask (usb_ids.h).
#pragma once

#include <cstdint>

namespace usb_protocol {

// Vendor, device recipient; IN carries the direction bit (libusb's
// USB_TYPE_VENDOR | USB_RECIP_DEVICE | USB_ENDPOINT_IN / _OUT).
constexpr int request_type_in = 0xC0;
constexpr int request_type_out = 0x40;

// wIndex: which bus a flash request addresses. Reads and writes name their
// bus in the request code and send `bus_none`.
enum bus_selector : int {
    bus_none = 0,
    bus_cpu = 1,
    bus_ppu = 2,
    bus_both = 3, // flash status only: one busy byte per bus
};

enum request_code : int {
    request_start = 1,            // OUT, no data: the reader's starting state
    request_cpu_read = 3,         // IN, wValue = address
    request_cpu_write = 4,        // OUT, wValue = address
    request_ppu_read = 6,         // IN, wValue = address
    request_ppu_write = 7,        // OUT, wValue = address
    request_flash_status = 8,     // IN, wIndex = bus (1 byte) or both (2 bytes); 0 = idle
    request_flash_config = 9,     // OUT, wIndex = bus, `flash_config_size` bytes
    request_flash_program = 10,   // OUT, wValue = block address, wIndex = bus, `flash_block_size` bytes
    request_flash_erase = 11,     // OUT, wValue = address, wIndex = bus, no data
    request_flash_id = 12,        // IN, wIndex = bus, `flash_id_size` bytes
    request_vram_connection = 13, // IN, 1 byte: the nametable wiring
};

constexpr int data_max = 256;         // the largest data stage the firmware takes
constexpr int flash_block_size = 256; // one flash program request
// The flash configuration: command addresses 0x0000, 0x2AAA and 0x5555 as
// seen on the bus, then the page size, each 16 bits low byte first; then the
// retry flag (1 on).
constexpr int flash_config_size = 9;
constexpr int flash_id_size = 2;

// The nametable wiring byte: bit n is the CIRAM A10 level the cartridge
// gives nametable n ($2000 + n * 0x400). 5 and 10 follow PPU A10 (vertical
// mirroring), 9 and 12 follow PPU A11 (horizontal); anything else (single
// screen, four screen, no cartridge) is neither.
enum class wiring_kind { horizontal, vertical, other };

constexpr wiring_kind wiring_mirroring(uint8_t wiring)
{
    switch (wiring) {
    case 5:
    case 10:
        return wiring_kind::vertical;
    case 9:
    case 12:
        return wiring_kind::horizontal;
    default:
        return wiring_kind::other;
    }
}

} // namespace usb_protocol
