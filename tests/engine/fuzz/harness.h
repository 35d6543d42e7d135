// The engine's fuzz harness: arbitrary input through the public API with
// small limits. Shared by the libFuzzer programs and by the replay program
// that runs the saved regression inputs in every build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Compiles the bytes as source text and runs the result.
void run_source(const uint8_t* data, size_t size);
// Loads the bytes as a compiled script file (load_file) and runs the result.
void run_bytecode(const uint8_t* data, size_t size);

} // namespace fuzz
