// Replays saved fuzz inputs once each: engine_fuzz_replay REGRESSIONS_DIR.
// Files under source/ go through the source harness, files under bytecode/
// through the bytecode one. A crash or a sanitizer report fails the test;
// the file being replayed is printed first so the culprit is named.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/fuzz/harness.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s REGRESSIONS_DIR\n", argv[0]);
        return 2;
    }
    int count = 0;
    for (const char* kind : {"source", "bytecode"}) {
        fs::path dir = fs::path(argv[1]) / kind;
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && e.path().filename() != "README")
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& p : files) {
            std::printf("replay %s/%s\n", kind, p.filename().c_str());
            std::fflush(stdout);
            std::ifstream in(p, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            if (kind == std::string("source"))
                fuzz::run_source(bytes.data(), bytes.size());
            else
                fuzz::run_bytecode(bytes.data(), bytes.size());
            ++count;
        }
    }
    std::printf("%d passed, 0 failed\n", count);
    return 0;
}
