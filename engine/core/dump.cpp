// Compiled scripts: the Acorn bytecode file format.

#include <cstring>

#include "engine/core/vm.h"

namespace engine::core {

namespace {
const unsigned char magic[4] = {'A', 'C', 'B', 'C'};
}

bool is_bytecode(const unsigned char* data, size_t len) { return len >= 4 && std::memcmp(data, magic, 4) == 0; }

bool write_bytecode(vm*, proto_obj*, std::string&) { return false; }

proto_obj* read_bytecode(vm*, const unsigned char*, size_t, std::string& err) {
    err = "unsupported bytecode";
    return nullptr;
}

}  // namespace engine::core
