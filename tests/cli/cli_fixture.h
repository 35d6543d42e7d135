// Running romulet-cli as a user would: a child process in a folder of its
// own, its output in files, its exit status; and the small cartridge images
// the tests make for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_data.h"

struct cli_result {
    int status = -1; // exit status; 128 + n when killed by signal n
    std::string out;
    std::string err;
};

// The program and the folder of its scripts (the ready-to-run folder).
std::string cli_program();
std::string cli_run_folder();

// Runs romulet-cli with `args` in `cwd` and waits for it.
cli_result cli_run(const std::vector<std::string>& args, const std::string& cwd);

// Runs it with standard error on a terminal `columns` wide (standard
// output still to a file): `err` is what the terminal received.
cli_result cli_run_on_terminal(const std::vector<std::string>& args, const std::string& cwd, int columns);

// A child left running: its output goes to files in `cwd`.
struct cli_child {
    pid_t pid = -1;
    std::string out_path;
    std::string err_path;
};
cli_child cli_start(const std::vector<std::string>& args, const std::string& cwd);
// Waits up to `seconds`; the exit status, or -1 after the time (the child is
// then killed).
int cli_wait(const cli_child& child, double seconds);
// Waits as cli_wait, then takes the child's output (and removes its files).
cli_result cli_collect(const cli_child& child, double seconds);

// A fresh folder, removed with everything in it at the end of the test.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Names in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::string m_path;
};

std::vector<uint8_t> file_bytes(const std::string& path);
void file_write(const std::string& path, const std::vector<uint8_t>& bytes);
void file_write(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// An iNES file: 16-byte header, program ROM, character ROM (none: RAM).
void nes_write(const std::string& path, int mapper, const std::vector<uint8_t>& prg,
               const std::vector<uint8_t>& chr, bool vertical, bool battery);
// Program and character ROM of an iNES file, read by its header.
struct nes_data {
    bool ok = false;
    std::vector<uint8_t> prg;
    std::vector<uint8_t> chr;
};
nes_data nes_read(const std::string& path);

// Whether romulet-cli was built with the flash job.
#ifdef ROMULET_CLI_FLASH
constexpr bool have_flash = true;
#else
constexpr bool have_flash = false;
#endif

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// True when standard error holds exactly one line.
bool one_line(const std::string& text);
