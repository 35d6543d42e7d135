// One checking pass of the dump or work-RAM job, run on its own.
#pragma once

#include <cstdint>
#include <string>

#include "common.h"

struct check_counts {
    int32_t cpu = 0;  // bytes the pass would read (dump: program ROM; work RAM)
    int32_t ppu = 0;  // character ROM bytes
};

// True when the checking pass of `mode` (0 dump, 1 work-RAM read) accepts
// the board script; its reports went to the command's log.
bool check_one_pass(command_context& c, const std::string& scripts, const std::string& board, int mode,
                    int32_t mapper, int32_t cpu_increase, int32_t ppu_increase, check_counts* counts,
                    bool* cancelled);
