// The flash natives that reach a chip through ordinary bus cycles: what the
// reader's own flash requests cannot do on every board (an ID read or an
// erase through a board's banking, command cycles with a bank switch
// between them). Internal to the flash jobs.
//
//   cpu_device(d), ppu_device(d)      -> the side's device: a table with name,
//                                        capacity, pagesize, erase_wait,
//                                        erase_require, command_mask, sector_size,
//                                        sector_erase, id_manufacurer,
//                                        id_device and auto (chosen from the ID)
//   cpu_read_byte(d, address)         -> one byte read on the bus
//   ppu_read_byte(d, address)
//   cpu_cycles(d, [[address, value], ...])   one bus write per pair, in order
//   ppu_cycles(d, [[address, value], ...])
//   cpu_unlock_cycles(d, [[address, value], ...])  the writes that go before
//                                        every data byte of the side's next
//                                        program requests; [] returns the side
//                                        to the reader's own program request
//   cpu_flash_id(d), ppu_flash_id(d)  the reader's flash ID request through
//                                        the side's command addresses
//   cpu_id_record(d, b0, b1, m, id)   an ID the script read cycle by cycle:
//   ppu_id_record(...)                   the bytes at offsets 0 and 1 without
//                                        (b0, b1) and with the ID command
//   cpu_wait_byte(d, address, value, ms) -> true once the byte reads value
//                                        (an erase or program finished)
//   cpu_sector_state(d, address, length, image offset) -> 0 the chip holds
//                                        the image bytes there, 1 it can take
//                                        them without an erase, 2 it must be
//                                        erased first (checking pass: 2)
//   ppu_sector_state(...)
//   flash_resume(d)                   -> true for a resumed job
//
// Checking pass: arguments are checked, nothing reaches the reader, reads
// give 0xFF and waits true. The ID natives only act in the identify pass,
// which runs before the checking pass and erases nothing.
#pragma once

#include "job/script_host.h"

// Entries added to the pass tables of program_natives.cpp.
extern const script_native_entry flash_bus_checking_natives[];
extern const script_native_entry flash_bus_writing_natives[];
extern const script_native_entry flash_bus_identify_natives[];
