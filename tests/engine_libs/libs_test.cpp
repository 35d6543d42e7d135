// The standard libraries through the embedding API: what each registration
// adds, state kept per VM, and host resources tied to script objects.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/api.h"

namespace {

using engine::status;

struct output {
    std::string out;
    std::string err;
};

void to_out(engine::vm* v, const char* text)
{
    static_cast<output*>(engine::foreign(v))->out += text;
}
void to_err(engine::vm* v, const char* text)
{
    static_cast<output*>(engine::foreign(v))->err += text;
}

class libs_test : public ::testing::Test {
protected:
    void SetUp() override { v = open_vm(&io); }
    void TearDown() override
    {
        if (v) engine::close(v);
    }

    static engine::vm* open_vm(output* sink)
    {
        engine::vm* vm = engine::open(64);
        engine::set_foreign(vm, sink);
        engine::set_print(vm, to_out, to_err);
        engine::install_error_handlers(vm);
        return vm;
    }

    // Runs source as a main chunk; the result's text lands in `result`.
    static status run(engine::vm* vm, const std::string& src, std::string* result = nullptr)
    {
        int base = engine::top(vm);
        status st = engine::compile(vm, src.data(), src.size(), "test.nut", true);
        if (st == status::ok) {
            engine::push_root(vm);
            st = engine::call(vm, 1, true, true);
            if (st == status::ok && result != nullptr && engine::to_string(vm, -1) == status::ok) {
                const char* s = nullptr;
                engine::get_string(vm, -1, &s);
                *result = s;
            }
        }
        engine::set_top(vm, base);
        return st;
    }

    std::string eval(const std::string& src)
    {
        std::string r;
        EXPECT_EQ(run(v, src, &r), status::ok) << src << "\n" << io.err;
        return r;
    }

    static bool has_global(engine::vm* vm, const char* name)
    {
        int base = engine::top(vm);
        engine::push_root(vm);
        engine::push_string(vm, name);
        bool found = engine::raw_get(vm, base + 1) == status::ok;
        engine::set_top(vm, base);
        engine::reset_error(vm);
        return found;
    }

    engine::vm* v = nullptr;
    output io;
};

std::string scratch(const char* name)
{
    return std::string(ROMULET_BINARY_DIR) + "/" + name;
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct registration {
    const char* library;
    status (*add)(engine::vm*);
    std::vector<const char*> adds;
};

status add_system_restricted(engine::vm* v)
{
    return engine::register_system(v, false);
}
status add_system_full(engine::vm* v)
{
    return engine::register_system(v, true);
}

const registration registrations[] = {
    {"io",
     engine::register_io,
     {"file", "stream", "dofile", "loadfile", "writeclosuretofile", "stdin", "stdout", "stderr"}},
    {"blob", engine::register_blob, {"blob", "casti2f", "castf2i", "swap2", "swap4", "swapfloat"}},
    {"math", engine::register_math, {"abs",   "fabs", "sqrt", "pow",   "exp",  "log",     "log10",
                                     "sin",   "cos",  "tan",  "asin",  "acos", "atan",    "atan2",
                                     "floor", "ceil", "rand", "srand", "PI",   "RAND_MAX"}},
    {"string",
     engine::register_string,
     {"format", "printf", "strip", "lstrip", "rstrip", "split", "escape", "startswith", "endswith",
      "regexp"}},
    {"system without shell", add_system_restricted, {"getenv", "clock", "time", "date", "remove", "rename"}},
    {"system with shell", add_system_full, {"getenv", "clock", "time", "date", "remove", "rename", "system"}},
};

// Each library adds its own globals and none of another's.
TEST_F(libs_test, each_library_registers_only_its_own_globals)
{
    std::vector<const char*> every;
    for (const auto& r : registrations) every.insert(every.end(), r.adds.begin(), r.adds.end());
    for (const auto& r : registrations) {
        output sink;
        engine::vm* vm = open_vm(&sink);
        ASSERT_EQ(r.add(vm), status::ok) << r.library;
        for (const char* name : every) {
            bool own = false;
            for (const char* a : r.adds) own = own || std::string(a) == name;
            EXPECT_EQ(has_global(vm, name), own) << r.library << ": " << name;
        }
        engine::close(vm);
    }
}

// io alone still makes working blobs for readblob, without a `blob` global.
TEST_F(libs_test, io_alone_reads_blobs)
{
    ASSERT_EQ(engine::register_io(v), status::ok);
    std::string path = scratch("engine_libs_io_alone.bin");
    std::string src = "local f = file(\"" + path +
                      "\", \"wb+\");"
                      "foreach (x in [1, 2, 3]) f.writen(x, 'b');"
                      "f.seek(0); local b = f.readblob(8); f.close();"
                      "b.seek(0, 'e'); b.writen(4, 'b');"
                      "return typeof b + \" \" + b.len() + \" \" + b[0] + b[3];";
    EXPECT_EQ(eval(src), "blob 4 14");
    std::remove(path.c_str());
}

// rand's generator belongs to its VM: a seed in one VM does not move
// another's sequence, and VMs on separate threads get the same numbers as
// one after the other.
TEST_F(libs_test, rand_state_is_per_vm)
{
    const std::string draw = "local s = \"\"; for (local i = 0; i < 5; i++) s += rand() + \",\"; return s;";
    auto sequence = [&](engine::vm* vm, bool reseed) {
        std::string r;
        if (reseed) run(vm, "srand(42)");
        run(vm, draw, &r);
        return r;
    };
    output sink_a, sink_b;
    engine::vm* a = open_vm(&sink_a);
    engine::vm* b = open_vm(&sink_b);
    engine::register_math(a);
    engine::register_math(b);
    std::string seeded = sequence(a, true);
    run(b, "srand(7)");
    EXPECT_EQ(sequence(a, true), seeded);
    std::string b_first = sequence(b, false);

    output sink_c;
    engine::vm* c = open_vm(&sink_c);
    engine::register_math(c);
    run(c, "srand(7)");
    std::string c_threaded;
    std::string a_threaded;
    std::thread tc([&] { c_threaded = sequence(c, false); });
    std::thread ta([&] { a_threaded = sequence(a, true); });
    tc.join();
    ta.join();
    EXPECT_EQ(c_threaded, b_first);
    EXPECT_EQ(a_threaded, seeded);
    engine::close(a);
    engine::close(b);
    engine::close(c);
}

// A file the script drops, or leaves open when its VM closes, is closed
// (and so flushed); the standard streams stay open for the host.
TEST_F(libs_test, files_close_with_their_objects)
{
    ASSERT_EQ(engine::register_io(v), status::ok);
    std::string dropped = scratch("engine_libs_dropped.txt");
    std::string left = scratch("engine_libs_left.txt");
    ASSERT_EQ(run(v, "local f = file(\"" + dropped + "\", \"w\"); f.writen('d', 'b'); f = null;"),
              status::ok);
    engine::collect_garbage(v);
    EXPECT_EQ(slurp(dropped), "d");
    ASSERT_EQ(run(v, "::kept <- file(\"" + left + "\", \"w\"); kept.writen('k', 'b'); stdout.close();"),
              status::ok);
    engine::close(v);
    v = nullptr;
    EXPECT_EQ(slurp(left), "k");
    EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
    EXPECT_EQ(std::fflush(stdout), 0);
    std::remove(dropped.c_str());
    std::remove(left.c_str());
}

// printf and the reports of dofile go through the VM's print functions.
TEST_F(libs_test, output_goes_through_the_print_functions)
{
    ASSERT_EQ(engine::register_string(v), status::ok);
    ASSERT_EQ(engine::register_io(v), status::ok);
    std::string script = scratch("engine_libs_raises.nut");
    {
        std::ofstream f(script);
        f << "throw \"inner failure\";\n";
    }
    EXPECT_EQ(eval("printf(\"%03d|%s\\n\", 7, \"x\"); return 1;"), "1");
    EXPECT_EQ(io.out, "007|x\n");
    EXPECT_EQ(eval("try { dofile(\"" + script + "\"); } catch (e) { return e; }"), "inner failure");
    EXPECT_NE(io.err.find("AN ERROR HAS OCCURRED [inner failure]"), std::string::npos) << io.err;
    std::remove(script.c_str());
}

// A regexp search of many millions of steps runs inside one native call, so
// the VM's own checks cannot see the interrupt: the matcher polls the flag
// and stops with the interrupt, which the script's try cannot catch.
std::atomic<bool> search_armed{false};

int native_arm(engine::vm*)
{
    search_armed.store(true);
    return 0;
}

TEST_F(libs_test, a_long_regexp_search_stops_on_the_interrupt)
{
    ASSERT_EQ(engine::register_string(v), status::ok);
    engine::push_root(v);
    engine::push_string(v, "arm");
    engine::new_native(v, native_arm, 0);
    ASSERT_EQ(engine::new_slot(v, -3), status::ok);
    engine::pop(v, 1);
    std::atomic<bool> flag{false};
    engine::set_interrupt(v, &flag);
    // About twenty million steps (a fifth of a second or more); the flag
    // comes 20 ms after the script says the search is about to start, so a
    // slow build of the subject string cannot take the interrupt first.
    search_armed.store(false);
    const char* src = "local s = \"\"\n"
                      "for (local i = 0; i < 1000; i++) s += \"aaaaaaaaaa\"\n"
                      "local re = regexp(@\"(a*)*b\")\n"
                      "print(\"ready \")\n"
                      "arm()\n"
                      "try { re.search(s) } catch (e) { print(\"caught \" + e) }\n";
    std::thread setter([&] {
        // Bounded, so a script that never arms fails the test instead of
        // hanging it.
        for (int waited = 0; waited < 10000 && !search_armed.load(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag.store(true);
    });
    EXPECT_EQ(run(v, src), status::runtime);
    setter.join();
    EXPECT_STREQ(engine::last_error(v), "interrupted");
    EXPECT_EQ(io.out, "ready ");
    flag.store(false);
    EXPECT_EQ(eval("return regexp(@\"a.*b\").search(\"a1b2b3\").end"), "3");
}

} // namespace
