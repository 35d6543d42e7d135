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

// The chip offset bits a description's fixed command windows reach: a
// chip that compares more of them in its command cycles cannot be unlocked
// through those windows. Descriptions without `reach` claim A14-A0.
function reach_of(flash)
{
	return ("reach" in flash) ? flash.reach : 0x7FFF;
}

// "A14-A0" for 0x7FFF, "A10-A0" for 0x7FF.
function bits_text(mask)
{
	local top = 0;
	while ((mask >> (top + 1)) != 0)
		++top;
	return "A" + top + "-A0";
}

// How a side reaches its chip's command cells:
//   "direct": the fixed command windows cover every bit the chip compares,
//             so the reader's own erase and program requests work;
//   "cycles": the board lists the bank switches (`cycles`) that put each
//             command cycle where the chip sees it, and the host writes the
//             cycles one by one;
// otherwise the pairing is refused, before anything is erased. IDs are
// read the widest way the board offers, so that a chip other than the
// chosen one (or the chip for "auto") answers whatever it decodes.
function path_of(title, script, flash, device, identifying)
{
	local widest = ("cycles" in flash) ? 0x7FFF : reach_of(flash);
	local mask = identifying || device.auto ? widest : device.command_mask;
	if ((mask & ~reach_of(flash)) == 0)
		return "direct";
	if ("cycles" in flash) {
		if (!identifying && device.pagesize > 1)
			throw title + ": the " + device.name + " writes whole pages, which cannot be loaded one cycle at a " +
				"time with bank switches between them; on " + script + " use a chip that compares A10-A0 " +
				"(Am29F040B, MX29F040) or programs byte by byte";
		return "cycles";
	}
	local why = ("unreachable" in flash) ? " (" + flash.unreachable + ")" : "";
	throw title + ": the " + device.name + " compares " + bits_text(mask) + " in its command cycles, but " +
		script + " reaches only " + bits_text(reach_of(flash)) + why +
		"; a chip that compares A10-A0 (Am29F040B, MX29F040) fits this board";
}

// How one side's chip is reached, whatever is programmed.
function side_reach(title, script, board, flash, select, window, natives, device, identifying)
{
	// A chosen chip the board cannot program is refused for that reason
	// first, before its ID is asked for.
	if (identifying && !device.auto)
		path_of(title, script, flash, device, false);
	local path = path_of(title, script, flash, device, identifying);
	return {
		title = title,
		board = board,
		flash = flash,
		device = device,
		path = path,
		select = select,
		bank = ("bank" in flash) ? flash.bank : flash.max,
		window = ("window" in flash) ? flash.window : window,
		chunk = natives.chunk,
		program = natives.program,
		command = natives.command,
		cycles_write = natives.cycles,
		unlock = natives.unlock,
		read_byte = natives.read_byte,
		sector_state = natives.sector_state,
		wait_byte = natives.wait_byte,
		flash_id = natives.flash_id,
		id_record = natives.id_record,
		erase = natives.erase,
	};
}

// What one side programs: the chip bytes [start, start + length) of the
// region the board reaches (the smaller of the chip and the board's `max`),
// or null when nothing is to be programmed.
//   full:   as many whole copies of the image as fit, ending at the top of
//           the region (so a board's fixed last bank holds the image's)
//   top:    one copy ending at the top of the region
//   bottom: one copy from the bottom of the region
//   empty:  nothing; the chip is neither erased nor programmed
function side_plan(plan, mode, image)
{
	if (mode == mode_empty || image <= 0)
		return null;
	local device = plan.device.capacity;
	local region = device < plan.flash.max ? device : plan.flash.max;
	if (image > region)
		throw plan.title + ": the image's " + hex(image) + " bytes do not fit the " + hex(region) +
			" bytes the board reaches";
	local length = image;
	if (mode == mode_full)
		length = (region / image) * image;
	else if (mode != mode_top && mode != mode_bottom)
		throw plan.title + ": unknown placement mode " + mode;
	plan.start <- mode == mode_bottom ? 0 : region - length;
	plan.length <- length;
	plan.image <- image;
	return plan;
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

// The board's writes that show bank `bank` of the chip in the window.
function bank_writes(plan, bank)
{
	return plan.flash.cycles.call(plan.board, bank);
}

// The bus writes of command cycles [[chip offset, value], ...]: each
// offset's bank is switched in, then the value written through the window.
function cycle_writes(plan, cycles)
{
	local all = [];
	foreach (c in cycles) {
		foreach (w in bank_writes(plan, c[0] / plan.bank))
			all.append(w);
		all.append([plan.window + c[0] % plan.bank, c[1]]);
	}
	return all;
}

function append_all(list, more)
{
	foreach (item in more)
		list.append(item);
	return list;
}

// The two bytes at chip offsets 0 and 1 without and with the ID command.
function side_identify(d, plan)
{
	if (plan.path == "direct") {
		commands_set(d, plan);
		if (plan.select != null)
			plan.select.call(plan.board, d, 0);
		plan.flash_id(d);
		return;
	}
	local w = plan.window;
	plan.cycles_write(d, bank_writes(plan, 0));
	local b0 = plan.read_byte(d, w), b1 = plan.read_byte(d, w + 1);
	plan.cycles_write(d, append_all(cycle_writes(plan, [[0x5555, 0xAA], [0x2AAA, 0x55], [0x5555, 0x90]]),
		bank_writes(plan, 0)));
	local i0 = plan.read_byte(d, w), i1 = plan.read_byte(d, w + 1);
	plan.cycles_write(d, [[w, 0xF0]]);
	plan.id_record(d, b0, b1, i0, i1);
}

// The bus address of command address `command` through the fixed windows.
function command_address(plan, command)
{
	local flash = plan.flash;
	if ("commands" in flash) {
		foreach (c in flash.commands)
			if (c[0] == command || (c[0] & 0x7FF) == (command & 0x7FF))
				return c[1] | (command & (c[2] - 1));
		throw plan.title + ": the board gives no window for command address " + command;
	}
	return flash.command[0] | (command & (flash.command[1] - 1));
}

// The image offset whose byte belongs at chip offset `offset`.
function image_offset_of(plan, offset)
{
	return (offset - plan.start) % plan.image;
}

// A resumed job: each sector of the programmed region is looked at through
// the window, and only a sector that holds something other than its image
// bytes (and not merely erased bytes still to be programmed) is erased.
function sectors_erase(d, plan)
{
	local size = plan.device.sector_size;
	local first = plan.start - plan.start % size;
	local end = plan.start + plan.length;
	for (local sector = first; sector < end; sector += size) {
		local state = 0;
		for (local at = sector; at < sector + size; ) {
			local n = plan.bank - at % plan.bank;
			if (n > sector + size - at)
				n = sector + size - at;
			if (at >= plan.start && at < end) {
				if (plan.path == "cycles")
					plan.cycles_write(d, bank_writes(plan, at / plan.bank));
				else if (plan.select != null)
					plan.select.call(plan.board, d, at / plan.bank);
				local length = n < end - at ? n : end - at;
				local s = plan.sector_state(d, plan.window + at % plan.bank, length, image_offset_of(plan, at));
				if (s > state)
					state = s;
			}
			at += n;
		}
		if (state < 2)
			continue;
		local erase = [[0x5555, 0xAA], [0x2AAA, 0x55], [0x5555, 0x80], [0x5555, 0xAA], [0x2AAA, 0x55]];
		local address = plan.window + sector % plan.bank;
		if (plan.path == "cycles") {
			erase.append([sector, plan.device.sector_erase]);
			plan.cycles_write(d, cycle_writes(plan, erase));
		} else {
			if (plan.select != null)
				plan.select.call(plan.board, d, sector / plan.bank);
			local writes = [];
			foreach (c in erase)
				writes.append([command_address(plan, c[0]), c[1]]);
			writes.append([address, plan.device.sector_erase]);
			plan.cycles_write(d, writes);
		}
		if (!plan.wait_byte(d, address, 0xFF, 2000))
			throw plan.title + ": the sector at chip offset " + hex(sector) + " did not erase";
	}
}

// The whole chip erased (or, resumed, the sectors that differ). Through the
// reader's erase request where the command windows are fixed (true: the
// caller waits for it); otherwise cycle by cycle, waiting here until the
// chip reads erased.
function side_erase(d, plan)
{
	if (flash_resume(d) && plan.device.erase_require && plan.device.sector_size > 0 &&
		plan.device.sector_erase > 0) {
		if (plan.path == "direct")
			commands_set(d, plan);
		sectors_erase(d, plan);
		return false;
	}
	if (plan.path == "direct") {
		commands_set(d, plan);
		plan.erase(d);
		return true;
	}
	if (!plan.device.erase_require)
		return false;
	plan.cycles_write(d, append_all(cycle_writes(plan, [[0x5555, 0xAA], [0x2AAA, 0x55], [0x5555, 0x80],
		[0x5555, 0xAA], [0x2AAA, 0x55], [0x5555, 0x10]]), bank_writes(plan, 0)));
	local wait = plan.device.erase_wait * 8;
	wait = wait < 1000 ? 1000 : wait > 120000 ? 120000 : wait;
	if (!plan.wait_byte(d, plan.window, 0xFF, wait))
		throw plan.title + ": the chip erase did not end within " + wait + " ms";
	return false;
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
		if (plan.path == "cycles") {
			plan.unlock(d, append_all(cycle_writes(plan, [[0x5555, 0xAA], [0x2AAA, 0x55], [0x5555, 0xA0]]),
				bank_writes(plan, bank)));
			plan.cycles_write(d, bank_writes(plan, bank));
		} else if (plan.select != null)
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

// Both sides' reach, for the sides that are programmed; null for the others.
function sides_of(d, script, mapper, cpu_mode, cpu_image, ppu_mode, ppu_image, identifying)
{
	local board = board_load(script);
	if (board.mapper != mapper)
		throw "the image is for mapper " + mapper + ", " + script + " programs mapper " + board.mapper + " boards";
	local cpu = null, ppu = null;
	if (cpu_mode != mode_empty && cpu_image > 0)
		cpu = side_reach("Program Flash", script, board, board.cpu_flash,
			select_of(board, "cpu_flash_select", "cpu_select"), 0x8000, {
				chunk = cpu_chunk, program = cpu_program, command = cpu_command, cycles = cpu_cycles,
				unlock = cpu_unlock_cycles, read_byte = cpu_read_byte, wait_byte = cpu_wait_byte,
				sector_state = cpu_sector_state,
				flash_id = cpu_flash_id, id_record = cpu_id_record, erase = cpu_erase,
			}, cpu_device(d), identifying);
	if (ppu_mode != mode_empty && ppu_image > 0) {
		if (!board_has(board, "ppu_flash"))
			throw script + " has character RAM: the image's " + hex(ppu_image) + " bytes of character ROM have no flash";
		ppu = side_reach("Charcter Flash", script, board, board.ppu_flash,
			select_of(board, "ppu_flash_select", "ppu_select"), 0x0000, {
				chunk = ppu_chunk, program = ppu_program, command = ppu_command, cycles = ppu_cycles,
				unlock = ppu_unlock_cycles, read_byte = ppu_read_byte, wait_byte = ppu_wait_byte,
				sector_state = ppu_sector_state,
				flash_id = ppu_flash_id, id_record = ppu_id_record, erase = ppu_erase,
			}, ppu_device(d), identifying);
	}
	return { board = board, cpu = cpu, ppu = ppu };
}

function run(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device, checking)
{
	local sides = sides_of(d, script, mapper, cpu_mode, cpu_image, ppu_mode, ppu_image, false);
	local board = sides.board;
	local cpu = sides.cpu == null ? null : side_plan(sides.cpu, cpu_mode, cpu_image);
	local ppu = sides.ppu == null ? null : side_plan(sides.ppu, ppu_mode, ppu_image);

	if (("mirroring" in board) && board.mirroring == "reader")
		vram_mirrorfind(d);
	board_call(board, "init", d);
	board_call(board, "flash_init", d);
	local erasing = false;
	if (cpu != null)
		erasing = side_erase(d, cpu) || erasing;
	if (ppu != null)
		erasing = side_erase(d, ppu) || erasing;
	if (erasing)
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

// Before the checking pass: each programmed side's chip answers the ID
// command through the board's command path; nothing is erased.
function identify(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device)
{
	local sides = sides_of(d, script, mapper, cpu_mode, cpu_image, ppu_mode, ppu_image, true);
	board_call(sides.board, "init", d);
	board_call(sides.board, "flash_init", d);
	if (sides.cpu != null)
		side_identify(d, sides.cpu);
	if (sides.ppu != null)
		side_identify(d, sides.ppu);
}

function testrun(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device)
{
	run(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device, true);
}

function program(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device)
{
	run(d, script, mapper, cpu_mode, cpu_image, cpu_device, ppu_mode, ppu_image, ppu_device, false);
}
