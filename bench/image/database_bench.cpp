// Loads and indexes the cartridge database N times and prints the median,
// fastest and slowest wall time of one load + index (what the dump page pays
// at start-up).
//   image_database_bench [database.xml] [runs]   (an empty path: the default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "image/cartridge_database.h"

int main(int argc, char** argv)
{
    const std::string fallback = std::string(ROMULET_SHARED_DIR) + "/data/cartdb/NesCarts (2010-02-08).xml";
    const char* path = argc > 1 && *argv[1] ? argv[1] : fallback.c_str();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 51;
    struct stat st;
    if (stat(path, &st) != 0) {
        std::printf("database not found: %s (nothing measured)\n", path);
        return 0;
    }

    std::vector<double> times;
    size_t entries = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        cartridge_database db(path);
        db.build_index();
        auto stop = std::chrono::steady_clock::now();
        entries = db.size();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("database: %s (%lld bytes, %zu CRCs)\n", path, static_cast<long long>(st.st_size), entries);
    std::printf("load + index, %d runs: median %.3f ms, fastest %.3f ms, slowest %.3f ms\n", runs,
                times[times.size() / 2], times.front(), times.back());
    return 0;
}
