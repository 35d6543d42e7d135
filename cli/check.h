// One checking pass of the dump or work-RAM job, run on its own.
#pragma once

#include <cstdint>
#include <string>

#include "common.h"

struct check_counts {
    int32_t cpu = 0; // bytes the pass would read (dump: program ROM; work RAM)
    int32_t ppu = 0; // character ROM bytes
};

// True when the checking pass of `kind` (dump or work-RAM read) accepts
// the board script; its reports went to the command's log.
bool check_one_pass(command_context& c, const std::string& scripts, const std::string& board, job_kind kind,
                    int32_t mapper, increase_choice cpu_increase, increase_choice ppu_increase,
                    check_counts* counts, bool* cancelled);
