// A RAM write killed at a random moment never loses a save: the cartridge's
// old RAM is either still on the cartridge or in the backup beside the new
// save, and every file there is whole. The simulated cartridge keeps its
// battery RAM in IMAGE.nes.wram, saved (whole) when the reader closes.
// ROMULET_KILL_TRIALS sets the number of kills (default a few dozen).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace {

bool starts_with(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

TEST(cli_kill, a_killed_ram_write_never_loses_the_old_save)
{
    const char* env = std::getenv("ROMULET_KILL_TRIALS");
    const int trials = env ? std::atoi(env) : 30;
    temp_folder here;
    const std::vector<uint8_t> old_save = random_bytes(0x2000, 71);
    const std::vector<uint8_t> new_save = random_bytes(0x2000, 72);
    nes_write(here / "cart.nes", 1, random_bytes(0x40000, 73), {}, false, true);
    file_write(here / "new.sav", new_save);
    const std::vector<std::string> args = {"ram-write",   "new.sav",  "--board",
                                           "snrom.ae",    "--reader", "sim:cart.nes",
                                           "--sim-board", "SNROM",    "--no-progress"};

    auto reset = [&] {
        for (const std::string& name : here.names())
            if (starts_with(name, "new.before-") || starts_with(name, ".cli-"))
                std::remove((here / name).c_str());
        file_write(here / "cart.nes.wram", old_save);
    };

    // One whole run gives the span the kills fall in.
    reset();
    auto begin = std::chrono::steady_clock::now();
    cli_result whole = cli_run(args, here.path());
    auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
    ASSERT_TRUE(file_bytes(here / "cart.nes.wram") == new_save);

    std::mt19937 random(20261220);
    std::uniform_int_distribution<long> delay(0, static_cast<long>(span.count()));
    int written = 0;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        reset();
        cli_child child = cli_start(args, here.path());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child.pid, SIGKILL);
        int raw = 0;
        waitpid(child.pid, &raw, 0);

        const std::vector<uint8_t> cartridge = file_bytes(here / "cart.nes.wram");
        ASSERT_TRUE(cartridge == old_save || cartridge == new_save)
            << "the cartridge's RAM file is not whole";
        bool kept = cartridge == old_save;
        for (const std::string& name : here.names()) {
            if (!starts_with(name, "new.before-")) continue;
            ASSERT_TRUE(file_bytes(here / name) == old_save) << name << " is not the whole old save";
            kept = true;
        }
        EXPECT_TRUE(kept) << "the old save is nowhere";
        EXPECT_TRUE(file_bytes(here / "new.sav") == new_save) << "the RAM image itself changed";
        written += cartridge == new_save;
    }
    std::printf("%d kills, %d after the new save reached the cartridge\n", trials, written);
}

} // namespace
