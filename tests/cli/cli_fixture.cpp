#include "cli_fixture.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

std::string cli_program()
{
    return std::string(ROMULET_RUN_DIR) + "/romulet-cli";
}

std::string cli_run_folder()
{
    return ROMULET_RUN_DIR;
}

namespace {

std::string text_of(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int status_of(int raw)
{
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

// The argument vector of execv: the program, then `args`; it points into
// both, which must outlive it.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

cli_child cli_start(const std::vector<std::string>& args, const std::string& cwd)
{
    static int serial = 0;
    cli_child c;
    std::string stem = cwd + "/.cli-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    c.out_path = stem + ".out";
    c.err_path = stem + ".err";
    std::string program = cli_program();
    std::vector<char*> argv = argv_of(program, args);
    c.pid = fork();
    if (c.pid == 0) {
        int out = open(c.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(c.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return c;
}

int cli_wait(const cli_child& child, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int raw = 0;
        pid_t r = waitpid(child.pid, &raw, WNOHANG);
        if (r == child.pid) return status_of(raw);
        if (std::chrono::steady_clock::now() > until) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &raw, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

cli_result cli_run(const std::vector<std::string>& args, const std::string& cwd)
{
    return cli_collect(cli_start(args, cwd), 120);
}

cli_result cli_collect(const cli_child& c, double seconds)
{
    cli_result r;
    r.status = cli_wait(c, seconds);
    r.out = text_of(c.out_path);
    r.err = text_of(c.err_path);
    std::remove(c.out_path.c_str());
    std::remove(c.err_path.c_str());
    return r;
}

cli_result cli_run_on_terminal(const std::vector<std::string>& args, const std::string& cwd, int columns)
{
    cli_result r;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return r;
    std::string out_path = cwd + "/.cli-terminal.out";
    std::string program = cli_program();
    std::vector<char*> argv = argv_of(program, args);
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(slave, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(slave);
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break; // EIO once the child has closed the terminal
        r.err.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    int raw = 0;
    waitpid(pid, &raw, 0);
    r.status = status_of(raw);
    r.out = text_of(out_path);
    std::remove(out_path.c_str());
    return r;
}

temp_folder::temp_folder()
{
    std::string pattern = (fs::temp_directory_path() / "romulet-cli-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    m_path = buffer.data();
}

temp_folder::~temp_folder()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::vector<std::string> temp_folder::names() const
{
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(m_path)) {
        std::string name = e.path().filename().string();
        if (name.rfind(".cli-", 0) != 0) n.push_back(name);
    }
    std::sort(n.begin(), n.end());
    return n;
}

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::string t = text_of(path);
    return std::vector<uint8_t>(t.begin(), t.end());
}

void file_write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void file_write(const std::string& path, const std::string& text)
{
    file_write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

void nes_write(const std::string& path, int mapper, const std::vector<uint8_t>& prg,
               const std::vector<uint8_t>& chr, bool vertical, bool battery)
{
    file_write(path, ines_file(mapper, prg, chr, vertical ? 1 : 0, battery));
}

nes_data nes_read(const std::string& path)
{
    nes_data d;
    std::vector<uint8_t> b = file_bytes(path);
    if (b.size() < 16 || b[0] != 'N' || b[1] != 'E' || b[2] != 'S' || b[3] != 0x1A) return d;
    size_t prg = b[4] * size_t{0x4000}, chr = b[5] * size_t{0x2000};
    if (b.size() != 16 + prg + chr) return d;
    d.prg.assign(b.begin() + 16, b.begin() + 16 + static_cast<long>(prg));
    d.chr.assign(b.begin() + 16 + static_cast<long>(prg), b.end());
    d.ok = true;
    return d;
}

bool one_line(const std::string& text)
{
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}
