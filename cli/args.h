// Command-line arguments of one subcommand, in the usual Unix shapes:
// long options `--name value` or `--name=value`, short ones `-o value`,
// `-ovalue` or grouped flags `-fh`, options before or after the
// positional arguments, and `--` ending the options.
#pragma once

#include <map>
#include <string>
#include <vector>

struct option_def {
    const char* name;  // long name, without the dashes
    char letter;       // short name, or 0
    const char* value; // the value's placeholder in help texts ("FILE"); null for a flag
    const char* help;  // one line for --help
};

struct parsed_args {
    // Options given with a value; a repeated option keeps its last value.
    std::map<std::string, std::string> values;
    // Flags given (by long name).
    std::map<std::string, bool> flags;
    std::vector<std::string> positional;

    bool flag(const std::string& name) const { return flags.count(name) != 0; }
    bool has(const std::string& name) const { return values.count(name) != 0; }
    std::string value(const std::string& name, const std::string& fallback = "") const
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// Parses `args` (without the program and subcommand names) against `options`.
// False with a one-line `error` for an unknown option, a missing value or a
// value given to a flag.
bool args_parse(const std::vector<std::string>& args, const std::vector<option_def>& options,
                parsed_args* out, std::string* error);

// The option lines of a help text: "  -o, --output FILE   help", aligned.
std::string args_help(const std::vector<option_def>& options);
