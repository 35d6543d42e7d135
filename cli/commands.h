// The subcommands. Each takes the arguments after its name, answers --help
// itself and returns the process's exit status.
#pragma once

#include <string>
#include <vector>

#include "common.h"

using command_args = std::vector<std::string>;

int command_dump(command_context& c, const command_args& args);
int command_ram_read(command_context& c, const command_args& args);
int command_ram_write(command_context& c, const command_args& args);
int command_program(command_context& c, const command_args& args);
int command_devices(command_context& c, const command_args& args);
int command_boards(command_context& c, const command_args& args);
int command_lookup(command_context& c, const command_args& args);
int command_check(command_context& c, const command_args& args);
int command_sim_create(command_context& c, const command_args& args);

// The flash half of `check` (a board script whose kind is flash).
int check_flash(command_context& c, const parsed_args& a, const std::string& scripts,
                const std::string& board);

// Whether this build has the flash job.
bool flash_available();

// Parses `args` against `options` plus --help. Prints the help (usage text
// then the options) and sets *status to 0 when --help was given; prints the
// error and sets *status to exit_usage when the arguments do not parse.
// True when the command should go on.
bool command_parse(command_context& c, const command_args& args, std::vector<option_def> options,
                   const std::string& usage, parsed_args* out, int* status);

// The exit statuses, as every job's help lists them.
extern const char exit_status_help[];
