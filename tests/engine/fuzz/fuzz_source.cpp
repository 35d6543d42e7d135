// libFuzzer: arbitrary bytes compiled as a script and run.
#include "tests/engine/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::run_source(data, size);
    return 0;
}
