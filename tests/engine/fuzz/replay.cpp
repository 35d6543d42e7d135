// Replays one saved fuzz input: engine_fuzz_replay source|bytecode FILE.
// Exits 0 when the engine survives it; a crash or a sanitizer report ends
// the process otherwise. replay.py runs every saved input this way.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/engine/fuzz/harness.h"

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "source") != 0 && std::strcmp(argv[1], "bytecode") != 0)) {
        std::fprintf(stderr, "usage: %s source|bytecode FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::strcmp(argv[1], "source") == 0)
        fuzz::run_source(bytes.data(), bytes.size());
    else
        fuzz::run_bytecode(bytes.data(), bytes.size());
    return 0;
}
