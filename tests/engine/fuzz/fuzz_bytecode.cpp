// libFuzzer: arbitrary bytes loaded as a compiled script and run.
#include "tests/engine/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::run_bytecode(data, size);
    return 0;
}
