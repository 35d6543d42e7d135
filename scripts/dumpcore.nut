// dumpcore.nut: the core script of the dump and work-RAM jobs.
//
// The host runs this file and calls dump() or workram_rw() twice: first in a
// checking pass, whose natives only check and count the requests (no reader
// is open, ppu_ramfind answers false), then in the writing pass, whose
// natives transfer. Both calls get the same arguments, so both passes must
// ask for the same reads; only a board with character RAM may read less in
// the writing pass, after ppu_ramfind has found the RAM.
//
// The board script named by the user returns a table that says what the
// board holds and how its banks are switched; docs/board-scripts.md
// describes it. Everything here is plain Squirrel that runs on the 2.2 and
// the 3.x dialects.

// The increase choice that reads the largest size the board family has.
increase_auto <- 11;
// What cpu_read and ppu_read raise when a block never read the same twice.
read_integrity_error <- "read integrity error";
// cpu_read takes at most this many bytes, ppu_read at most 0x2000.
cpu_chunk <- 0x4000;
ppu_chunk <- 0x2000;
// cpu_ramrw block: a failed verify stops after at most this many bytes.
workram_block <- 0x400;

function board_load(script)
{
	if (script == "")
		throw "no board script chosen";
	local board = null;
	try {
		board = dofile(script, true);
	} catch (e) {
		throw script + ": " + e;
	}
	if (typeof board != "table")
		throw script + " does not return a board table";
	if (!("mapper" in board))
		throw script + ": the board table has no slot mapper";
	if (typeof board.mapper != "integer" || board.mapper < 0 || board.mapper > 255)
		throw script + ": slot mapper must be a number from 0 to 255, not " + board.mapper;
	if (!("cpu_rom" in board))
		throw script + " declares no cpu_rom";
	memory_check(script, "cpu_rom", board.cpu_rom, 0x8000, 0x10000);
	if (board_has(board, "ppu_rom"))
		memory_check(script, "ppu_rom", board.ppu_rom, 0x0000, 0x2000);
	return board;
}

// "0x6000": a number in hexadecimal, as the natives' messages show them.
function hex(n)
{
	local digits = "0123456789abcdef";
	local text = "";
	do {
		text = digits.slice(n & 15, (n & 15) + 1) + text;
		n = n >> 4;
	} while (n > 0);
	return "0x" + text;
}

// A memory description: a table whose sizes are numbers and whose window,
// when it has one, lies inside the bus range [low, high). A fault here is
// the script author's, reported with the file and the slot.
function memory_check(script, name, memory, low, high)
{
	if (typeof memory != "table")
		throw script + ": slot " + name + " must be a table { size, max, bank, window }";
	if (!("size" in memory))
		throw script + ": slot " + name + " has no size";
	foreach (key in ["size", "max", "bank", "window"]) {
		if ((key in memory) && typeof memory[key] != "integer")
			throw script + ": slot " + name + "." + key + " must be a number, not " + memory[key];
	}
	if (memory.size <= 0)
		throw script + ": slot " + name + ".size must be more than 0";
	if ("window" in memory) {
		local bank = ("bank" in memory) ? memory.bank : memory.size;
		if (memory.window < low || memory.window + bank > high)
			throw script + ": slot " + name + ".window " + hex(memory.window) + " with banks of " + hex(bank)
				+ " bytes reaches outside " + hex(low) + " to " + hex(high - 1);
	}
}

function board_has(board, key)
{
	return (key in board) && board[key] != null;
}

// The bytes to read of one memory: `increase` times its usual size, never
// more than the largest its family has; Auto reads that largest size and
// lets the image's mirror fix cut what repeats.
function memory_size(memory, increase)
{
	local largest = ("max" in memory) ? memory.max : memory.size;
	if (increase == increase_auto)
		return largest;
	if (increase < 1)
		increase = 1;
	local size = memory.size * increase;
	return size > largest ? largest : size;
}

// Reads `size` bytes through the board's window, one bank at a time.
// `select` is the board's bank function or null (one bank, no registers).
function read_banks(d, board, memory, size, select, window, chunk, read)
{
	local bank_size = ("bank" in memory) ? memory.bank : size;
	if (bank_size <= 0)
		throw "a bank must hold at least one byte";
	if ("window" in memory)
		window = memory.window;
	for (local start = 0; start < size; start += bank_size) {
		if (select != null)
			select.call(board, d, start / bank_size);
		local length = size - start;
		if (length > bank_size)
			length = bank_size;
		try {
			for (local offset = 0; offset < length; offset += chunk) {
				local n = length - offset;
				read(d, window + offset, n > chunk ? chunk : n);
			}
		} catch (e) {
			// The host has named the memory and the offsets; the bank is ours.
			if (e == read_integrity_error)
				print("the read failed in bank " + (start / bank_size) + " of " + bank_size + " bytes\n");
			throw e;
		}
	}
}

function board_call(board, key, d)
{
	if (board_has(board, key))
		board[key].call(board, d);
}

function dump(d, script, mapper, cpu_increase, ppu_increase)
{
	local board = board_load(script);
	board_call(board, "init", d);

	local cpu_size = memory_size(board.cpu_rom, cpu_increase);
	local ppu_size = 0;
	if (board_has(board, "ppu_rom")) {
		local ram = false;
		if (("ppu_ram" in board) && board.ppu_ram)
			ram = ppu_ramfind(d);
		if (!ram)
			ppu_size = memory_size(board.ppu_rom, ppu_increase);
	}
	memory_new(d, cpu_size, ppu_size);

	if (board_has(board, "dump_cpu"))
		board.dump_cpu(d, cpu_size);
	else
		read_banks(d, board, board.cpu_rom, cpu_size,
			board_has(board, "cpu_select") ? board.cpu_select : null, 0x8000, cpu_chunk, cpu_read);
	if (ppu_size > 0) {
		if (board_has(board, "dump_ppu"))
			board.dump_ppu(d, ppu_size);
		else
			read_banks(d, board, board.ppu_rom, ppu_size,
				board_has(board, "ppu_select") ? board.ppu_select : null, 0x0000, ppu_chunk, ppu_read);
	}

	local number = board.mapper;
	if (mapper >= 0 && mapper <= 255)
		number = mapper;
	else if (mapper != -1)
		print("forced mapper " + mapper + " is not 0 to 255; the board's " + number + " is kept\n");
	// Boards with fixed nametable wiring let the reader tell it; the mapper
	// sets it on the others, where the header bit is not used.
	local ask = ("mirroring" in board) && board.mirroring == "reader";
	// Work RAM that the board script lets the RAM jobs keep is battery-backed
	// unless it says otherwise (battery = false).
	local battery = board_has(board, "workram")
		&& !(("battery" in board.workram) && !board.workram.battery);
	nesfile_save(d, number, ask ? 1 : 0, battery ? 1 : 0);
}

function workram_rw(d, script, increase)
{
	local board = board_load(script);
	if (!board_has(board, "workram"))
		throw script + " declares no work RAM";
	local ram = board.workram;
	// RAM has no mirror fix: Auto would fill the save with repeats of a
	// smaller RAM, so it reads the usual size.
	if (increase == increase_auto)
		increase = 1;
	local size = memory_size(ram, increase);
	memory_new(d, size, 0);
	board_call(board, "init", d);

	local bank_size = ("bank" in ram) ? ram.bank : 0x2000;
	if (bank_size <= 0)
		throw "a bank must hold at least one byte";
	// How many banks this job reads, for boards whose bank bits depend on it.
	board.workram_banks <- (size + bank_size - 1) / bank_size;
	local select = board_has(board, "workram_select") ? board.workram_select : null;
	local enable = board_has(board, "workram_enable") ? board.workram_enable : null;
	if (enable != null)
		enable.call(board, d, true);
	// Where a bank of the RAM shows; boards whose RAM is not a memory on the
	// bus (serial EEPROMs) move it themselves with workram_transfer.
	local window = ("window" in ram) ? ram.window : 0x6000;
	try {
		if (board_has(board, "workram_transfer"))
			board.workram_transfer(d, size);
		else
			for (local start = 0; start < size; start += bank_size) {
				if (select != null)
					select.call(board, d, start / bank_size);
				local length = size - start;
				if (length > bank_size)
					length = bank_size;
				for (local offset = 0; offset < length; offset += workram_block) {
					local n = length - offset;
					cpu_ramrw(d, window + offset, n > workram_block ? workram_block : n);
				}
			}
	} catch (e) {
		// Leave the RAM protected even when a block failed.
		if (enable != null)
			enable.call(board, d, false);
		throw e;
	}
	if (enable != null)
		enable.call(board, d, false);
	memory_finalize(d);
}
