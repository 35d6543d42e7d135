// cpu_latch_write(d, start, end, value): a bank latch write that survives
// bus conflicts.
//
// On discrete boards the ROM answers a CPU write in $8000-$FFFF as if it
// were a read, so the latch stores the written value ANDed with the ROM byte
// at that address. The write is safe only at an address whose byte b, under
// the banks selected at that moment, has every bit of the value
// (value & b == value). The writing pass reads start..end-1 through the
// reader in small blocks, stops at the first such address and writes the
// value there; when no address in the range qualifies, it prints which value
// and range failed and stops the job, so no dump is made with banks that
// repeat. `end` is exclusive, like the windows of cpu_read ($8000-$10000).
//
// The checking pass checks the arguments the same way and counts nothing:
// the bytes read to find the address are not part of any memory.
#pragma once

namespace engine {
struct vm;
}

int check_cpu_latch_write(engine::vm* v);
int native_cpu_latch_write(engine::vm* v);
