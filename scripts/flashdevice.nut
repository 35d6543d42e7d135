// flashdevice.nut: the flash chips that a flash cartridge may carry.
//
// The program page lists the names (flash_device_number_get and
// flash_device_name_get) and looks the two chosen chips up by name
// (flash_device_get) when a job starts. Each entry needs every slot, with
// exactly these types:
//
//   capacity        integer  bytes in the chip
//   pagesize        integer  bytes the chip takes in one page write; 1 for a
//                            chip programmed byte by byte
//   erase_wait      integer  typical chip erase time in milliseconds
//   erase_require   bool     the chip must be erased before programming
//   retry           bool     program a byte once more when it reads back wrong
//   command_mask    integer  the address bits the chip compares in command
//                            cycles: 0x7FF (takes 0x555/0x2AA as well as
//                            0x5555/0x2AAA) or 0x7FFF
//   id_manufacurer  integer  autoselect manufacturer code
//   id_device       integer  autoselect device code
// and, for chips that erase one sector at a time (optional):
//   sector_size     integer  the uniform sector size
//   sector_erase    integer  the last cycle of the sector erase (0x30)
// A resumed job erases only the sectors that differ from the image.
//
// Values are the makers' datasheet figures for the 5 V parallel chips that
// flash cartridges are built with. To add a chip, copy the entry closest to
// it and change what differs; the name is what the page shows. "dummy" is
// for tests with the dummy reader and is never listed.

devices <- [
	// AMD Am29F010: 128 KiB, eight 16 KiB sectors, 14 us byte program,
	// 1 s chip erase; command addresses decoded on A14-A0.
	{ name = "Am29F010", capacity = 0x20000, pagesize = 1, erase_wait = 1000,
	  erase_require = true, retry = false, command_mask = 0x7FFF,
	  sector_size = 0x4000, sector_erase = 0x30,
	  id_manufacurer = 0x01, id_device = 0x20 },
	// AMD / Spansion Am29F040B: 512 KiB, eight 64 KiB sectors, 7 us byte
	// program, 8 s chip erase; decodes only A10-A0 in command cycles.
	{ name = "Am29F040B", capacity = 0x80000, pagesize = 1, erase_wait = 8000,
	  erase_require = true, retry = false, command_mask = 0x7FF,
	  sector_size = 0x10000, sector_erase = 0x30,
	  id_manufacurer = 0x01, id_device = 0xA4 },
	// SST39SF010A / 020A / 040: 128, 256 and 512 KiB, uniform 4 KiB sectors,
	// 14 us byte program, 70 ms chip erase; A14-A0 decoded.
	{ name = "SST39SF010A", capacity = 0x20000, pagesize = 1, erase_wait = 70,
	  erase_require = true, retry = false, command_mask = 0x7FFF,
	  sector_size = 0x1000, sector_erase = 0x30,
	  id_manufacurer = 0xBF, id_device = 0xB5 },
	{ name = "SST39SF020A", capacity = 0x40000, pagesize = 1, erase_wait = 70,
	  erase_require = true, retry = false, command_mask = 0x7FFF,
	  sector_size = 0x1000, sector_erase = 0x30,
	  id_manufacurer = 0xBF, id_device = 0xB6 },
	{ name = "SST39SF040", capacity = 0x80000, pagesize = 1, erase_wait = 70,
	  erase_require = true, retry = false, command_mask = 0x7FFF,
	  sector_size = 0x1000, sector_erase = 0x30,
	  id_manufacurer = 0xBF, id_device = 0xB7 },
	// Macronix MX29F040: 512 KiB, the Am29F040 command set (A10-A0),
	// eight 64 KiB sectors.
	{ name = "MX29F040", capacity = 0x80000, pagesize = 1, erase_wait = 8000,
	  erase_require = true, retry = false, command_mask = 0x7FF,
	  sector_size = 0x10000, sector_erase = 0x30,
	  id_manufacurer = 0xC2, id_device = 0xA4 },
	// Winbond W29C020: 256 KiB, 128-byte page write that erases the page
	// itself (no erase step), 10 ms per page; A14-A0 decoded.
	{ name = "W29C020", capacity = 0x40000, pagesize = 128, erase_wait = 50,
	  erase_require = false, retry = false, command_mask = 0x7FFF,
	  id_manufacurer = 0xDA, id_device = 0x45 },
	// Winbond W49F002: 256 KiB, 35 us byte program, 100 ms chip erase.
	{ name = "W49F002", capacity = 0x40000, pagesize = 1, erase_wait = 100,
	  erase_require = true, retry = false, command_mask = 0x7FFF,
	  id_manufacurer = 0xDA, id_device = 0x0B },
	// Atmel AT49F040: 512 KiB, 50 us byte program, 10 s chip erase.
	{ name = "AT49F040", capacity = 0x80000, pagesize = 1, erase_wait = 10000,
	  erase_require = true, retry = false, command_mask = 0x7FFF,
	  id_manufacurer = 0x1F, id_device = 0x13 },
	// For tests: takes any image a board can hold, on any board.
	{ name = "dummy", capacity = 0x80000, pagesize = 1, erase_wait = 0,
	  erase_require = true, retry = false, command_mask = 0x7FF,
	  id_manufacurer = 0x00, id_device = 0x00 },
];

function flash_device_number_get()
{
	return devices.len();
}

function flash_device_name_get(index)
{
	return devices[index].name;
}

// The entry of that name, or null when the table has none.
function flash_device_get(name)
{
	foreach (device in devices)
		if (device.name == name)
			return device;
	return null;
}
