// libFuzzer entry: loading and indexing a cartridge database document.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_cartridge_database(data, size);
    return 0;
}
