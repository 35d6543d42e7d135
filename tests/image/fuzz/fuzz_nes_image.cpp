// libFuzzer entry: NES image parsing and the mirror fix.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_nes_image(data, size);
    return 0;
}
