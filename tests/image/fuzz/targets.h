// The bodies of the image fuzz targets, shared by the libFuzzer programs and
// by the test that replays the saved regression inputs in every build.
#pragma once

#include <cstddef>
#include <cstdint>

// Parses the bytes as an NES image, and when they load, runs the mirror fix
// and the reports over the result; then runs the mirror fix over the raw
// bytes as one memory (the first byte picks the minimum).
void fuzz_nes_image(const uint8_t* data, size_t size);

// Loads the bytes as a database document, builds the index and looks up
// every CRC the text seems to carry, plus a few fixed ones.
void fuzz_cartridge_database(const uint8_t* data, size_t size);
