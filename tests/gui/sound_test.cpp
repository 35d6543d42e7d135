// End-of-job sounds: which files count as playable, and a real play into a
// PulseAudio server of the test's own.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/sound.h"
#include "gui_test.h"

using namespace gui_test;

namespace {

class gui_sound : public workdir_test {};

// A 16-bit mono WAV of `seconds` of a 440 Hz tone.
void wav_write(const std::string& path, double seconds)
{
    const int rate = 22050;
    const int frames = static_cast<int>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (int i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate))));
}

TEST_F(gui_sound, a_clip_is_ready_only_for_a_readable_file)
{
    wav_write(path("chime.wav"), 0.1);
    file_write(path("locked.wav"), "RIFF");
    chmod(path("locked.wav").c_str(), 0);
    struct row {
        const char* file;
        bool ready;
    };
    const bool root = geteuid() == 0; // root reads any file
    for (const row& r : {row{"chime.wav", true}, row{"", false}, row{"missing.wav", false},
                         row{"locked.wav", root}, row{".", false}}) {
        sound_clip clip(r.file);
        EXPECT_EQ(clip.ready(), r.ready) << r.file;
        if (clip.ready()) {
            EXPECT_EQ(clip.path(), path(r.file)) << "relative names are taken from the working directory";
        }
    }
}

bool program_exists(const char* name)
{
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string command_output(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A PulseAudio server with a null sink, private to the test.
class pulse_server {
public:
    explicit pulse_server(const std::string& dir) : m_dir(dir), m_socket(dir + "/native")
    {
        m_pid = fork();
        if (m_pid == 0) {
            setenv("HOME", dir.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            setenv("PULSE_RUNTIME_PATH", dir.c_str(), 1);
            std::string socket_arg = "module-native-protocol-unix auth-anonymous=1 socket=" + m_socket;
            std::freopen((dir + "/pulseaudio.log").c_str(), "w", stderr);
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no", "--log-target=stderr", "-L",
                   "module-null-sink sink_name=romulet_test", "-L", socket_arg.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~pulse_server()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::string server() const { return "unix:" + m_socket; }
    std::string pactl(const std::string& args) const
    {
        return command_output("PULSE_SERVER=" + server() + " pactl " + args + " 2>/dev/null");
    }
    bool wait_ready() const
    {
        for (int i = 0; i < 100; ++i) {
            if (pactl("info").find("Server String") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::string m_dir;
    std::string m_socket;
    pid_t m_pid = -1;
};

TEST_F(gui_sound, a_played_file_reaches_the_sound_server)
{
    if (!program_exists("pulseaudio") || !program_exists("pactl"))
        GTEST_SKIP() << "pulseaudio is not installed";
    pulse_server pulse(dir());
    ASSERT_TRUE(pulse.wait_ready()) << file_read(path("pulseaudio.log"));
    ASSERT_EQ(pulse.pactl("list short sink-inputs"), "");

    const char* previous = std::getenv("PULSE_SERVER");
    std::string saved = previous ? previous : "";
    setenv("PULSE_SERVER", pulse.server().c_str(), 1);
    wav_write(path("tone.wav"), 0.8);
    {
        std::unique_ptr<sound_output> output = sound_output_canberra();
        output->play(path("tone.wav"));
        std::string inputs;
        for (int i = 0; i < 100 && inputs.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            inputs = pulse.pactl("list short sink-inputs");
        }
        EXPECT_NE(inputs, "") << "no stream arrived at the server";
    }
    if (previous)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

} // namespace
