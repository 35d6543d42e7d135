// The flash device table: the chips a flash cartridge may carry, described
// by the user-replaceable script flashdevice.nut.
//
// The script defines three global functions:
//   flash_device_number_get()      -> the number of devices (an integer)
//   flash_device_name_get(index)   -> the name of device `index` (a string)
//   flash_device_get(name)         -> a table with the slots of flash_device
// Every call here runs the script in a fresh engine instance of its own and
// closes it before returning; nothing is cached. The engine's output (the
// script's print, compile and runtime error reports) goes to the given sink,
// or to standard output without one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/report.h"

// One chip's parameters. Slot names in the table script are the field names
// (including the spelling "id_manufacurer").
struct flash_device {
    // The name that was looked up (a copy: the record travels into the job
    // on another thread).
    std::string name;
    // Bytes in the chip. The program job refuses an image larger than this.
    int32_t capacity = 0;
    // Sent to the reader with the flash configuration: the bytes of one
    // program page of a page-write chip; 1 for a chip programmed byte by byte.
    int32_t pagesize = 0;
    // Typical chip erase time in milliseconds; carried, not used by the host.
    int32_t erase_wait = 0;
    // The chip is erased before programming; a compare may then skip
    // requests that are all 0xFF, and the reader skips blank blocks.
    bool erase_require = false;
    // Sent to the reader: program a byte (or page) once more when it does not
    // read back as written.
    bool retry = false;
    // The chip's identification bytes (low 8 bits of the slots).
    uint8_t id_manufacurer = 0;
    uint8_t id_device = 0;
    // The chip offset bits the chip compares in its command cycles (0x7FF:
    // A10-A0, 0x7FFF: A14-A0). The board script places the command cycles
    // where these bits reach the chip's command cells.
    int32_t command_mask = 0;
    // Optional slots: the uniform sector size of a chip that erases sectors
    // one by one, and the last cycle of that erase (0x30 on JEDEC chips);
    // 0 when the chip is only erased whole.
    int32_t sector_size = 0;
    int32_t sector_erase = 0;
};

// The table script; a bare name is taken from the working directory.
extern const char flash_device_script[];

// The name that every table may carry for tests and that lists never show.
extern const char flash_device_hidden[];
// The choice that is no device of the table: the flash job takes the device
// whose ID the chip answers ("auto").
extern const char flash_device_auto[];

// Looks `name` up. True when flash_device_get returned a table with every
// slot present and of exactly the right type: integers for capacity,
// pagesize, erase_wait, command_mask, id_manufacurer and id_device (a float
// such as 1.0 is refused), booleans for erase_require and retry (an integer
// is refused). False when the script cannot be run, lacks the function,
// fails, returns something else or a slot is missing or mistyped; `device`
// may then be partly filled.
bool flash_device_find(const std::string& name, flash_device* device, const message_sink* sink = nullptr,
                       const char* script = flash_device_script);

// The first device of the table (hidden ones included) whose ID bytes are
// these; false when none has them.
bool flash_device_find_id(uint8_t manufacturer, uint8_t device_id, flash_device* device,
                          const message_sink* sink = nullptr, const char* script = flash_device_script);

// The names of the table in index order, without the hidden "dummy" (only
// the exact, case-sensitive name is hidden). A count that is not a positive
// integer lists nothing, and at most the first 1024 indexes are asked; an
// index whose name is not a string is skipped; a table that cannot be run
// gives an empty list.
std::vector<std::string> flash_device_list(const message_sink* sink = nullptr,
                                           const char* script = flash_device_script);

// Where a front wants the names: appended to `first`, then to `second`, one
// name at a time, through `append` (on the program page: the two device
// choices and the choice append operation).
struct device_name_target {
    void* first;
    void* second;
    void (*append)(void* list, const char* name);
};
void flash_device_list(const device_name_target& target, const message_sink* sink = nullptr,
                       const char* script = flash_device_script);
