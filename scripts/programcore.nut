// programcore.nut: the core script of the flash program job.
//
// The host runs this file and calls testrun() in a checking pass, whose
// natives only check and count the program requests, then program() in the
// program pass, whose natives erase and program the two chips. Both get
//   (d, board script, mapper, cpu mode, cpu image size, cpu device size,
//    ppu mode, ppu image size, ppu device size)
// and take the same road, so the counts of the checking pass are what the
// program pass writes.
//
// The board script named by the user returns a table that says how its
// flash chips are reached; docs/flash-scripts.md describes it. The same
// table serves dumpcore.nut, so one file dumps and programs a board.
// Everything here is plain Squirrel that runs on the 2.2 and the 3.x
// dialects.

// Placement modes of the program page.
mode_empty <- 0;
mode_top <- 1;
mode_bottom <- 2;
mode_full <- 3;
// The longest request of each side.
cpu_chunk <- 0x4000;
ppu_chunk <- 0x2000;

function board_load(script)
{
	local board = dofile(script, true);
	if (typeof board != "table")
		throw script + " does not return a board table";
	if (!("cpu_flash" in board))
		throw script + " declares no cpu_flash: it is not a flash board";
	return board;
}

function board_has(board, key)
{
	return (key in board) && board[key] != null;
}

function board_call(board, key, d)
{
	if (board_has(board, key))
		board[key].call(board, d);
}

// "0x" and six hexadecimal digits, as the host's messages show sizes.
function hex(n)
{
	local digits = "0123456789abcdef";
	local text = "";
	for (local i = 5; i >= 0; --i)
		text += digits.slice((n >> (i * 4)) & 15, ((n >> (i * 4)) & 15) + 1);
	return "0x" + text;
}

// What one side programs: the chip bytes [start, start + length) of the
// region the board reaches (the smaller of the chip and the board's `max`),
// or null when nothing is to be programmed.
//   full:   as many whole copies of the image as fit, ending at the top of
//           the region (so a board's fixed last bank holds the image's)
//   top:    one copy ending at the top of the region
//   bottom: one copy from the bottom of the region
//   empty:  nothing; the chip is neither erased nor programmed
function side_plan(title, flash, select, mode, image, device, window, chunk, program, command)
{
	if (mode == mode_empty || image <= 0)
		return null;
	local region = device < flash.max ? device : flash.max;
	if (image > region)
		throw title + ": the image's " + hex(image) + " bytes do not fit the " + hex(region) +
			" bytes the board reaches";
	local length = image;
	if (mode == mode_full)
		length = (region / image) * image;
	else if (mode != mode_top && mode != mode_bottom)
		throw title + ": unknown placement mode " + mode;
	return {
		flash = flash,
		select = select,
		start = mode == mode_bottom ? 0 : region - length,
		length = length,
		bank = ("bank" in flash) ? flash.bank : flash.max,
		window = ("window" in flash) ? flash.window : window,
		chunk = chunk,
		program = program,
		command = command,
	};
}

// The bus windows through which the chip's command addresses are reached:
// `command = [base, size]` for all three, or `commands = [[address, base,
// size], ...]` one by one.
function commands_set(d, plan)
{
	local flash = plan.flash;
	if ("commands" in flash) {
		foreach (c in flash.commands)
			plan.command(d, c[0], c[1], c[2]);
	} else {
		foreach (address in [0x0000, 0x2AAA, 0x5555])
			plan.command(d, address, flash.command[0], flash.command[1]);
	}
}

// One side's programming, bank by bank through its window. In the program
// pass it runs as a script thread that every program request suspends until
// the scheduler has written it.
function side_program(d, board, plan)
{
	if (plan == null)
		return;
	if (plan.bank <= 0)
		throw "a flash bank must hold at least one byte";
	local end = plan.start + plan.length;
	for (local offset = plan.start; offset < end; ) {
		local bank = offset / plan.bank;
		local inside = offset % plan.bank;
		if (plan.select != null)
			plan.select.call(board, d, bank);
		local n = plan.bank - inside;
		if (n > end - offset)
			n = end - offset;
		for (local k = 0; k < n; k += plan.chunk) {
			local length = n - k;
			plan.program(d, plan.window + inside + k, length > plan.chunk ? plan.chunk : length);
		}
		offset += n;
	}
}

function select_of(board, flash_key, dump_key)
{
	if (board_has(board, flash_key))
		return board[flash_key];
	return board_has(board, dump_key) ? board[dump_key] : null;
}

function run(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device, checking)
{
	local board = board_load(script);
	if (board.mapper != mapper)
		throw "the image is for mapper " + mapper + ", " + script + " programs mapper " + board.mapper + " boards";
	local cpu = side_plan("Program Flash", board.cpu_flash, select_of(board, "cpu_flash_select", "cpu_select"),
		cpu_mode, cpu_image, cpu_device, 0x8000, cpu_chunk, cpu_program, cpu_command);
	local ppu = null;
	if (board_has(board, "ppu_flash"))
		ppu = side_plan("Charcter Flash", board.ppu_flash, select_of(board, "ppu_flash_select", "ppu_select"),
			ppu_mode, ppu_image, ppu_device, 0x0000, ppu_chunk, ppu_program, ppu_command);
	else if (ppu_mode != mode_empty && ppu_image > 0)
		throw script + " has character RAM: the image's " + hex(ppu_image) + " bytes of character ROM have no flash";

	if (("mirroring" in board) && board.mirroring == "reader")
		vram_mirrorfind(d);
	board_call(board, "init", d);
	board_call(board, "flash_init", d);
	if (cpu != null) {
		commands_set(d, cpu);
		cpu_erase(d);
	}
	if (ppu != null) {
		commands_set(d, ppu);
		ppu_erase(d);
	}
	if (cpu != null || ppu != null)
		erase_wait(d);

	local cpu_thread = ::newthread(side_program);
	local ppu_thread = ::newthread(side_program);
	if (checking) {
		// The checking natives do not suspend: count both sides here.
		side_program(d, board, cpu);
		side_program(d, board, ppu);
	} else {
		// Each side runs up to its first request and waits there.
		cpu_thread.call(d, board, cpu);
		ppu_thread.call(d, board, ppu);
	}
	program_main(d, cpu_thread, ppu_thread);
}

function testrun(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device)
{
	run(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device, true);
}

function program(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device)
{
	run(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device, false);
}
