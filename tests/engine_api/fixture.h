// A VM per test, with print and error output captured as text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/api.h"

namespace engine_test {

struct captured {
    std::string out;
    std::string err;
};

inline void capture_out(engine::vm* v, const char* text)
{
    static_cast<captured*>(engine::foreign(v))->out += text;
}
inline void capture_err(engine::vm* v, const char* text)
{
    static_cast<captured*>(engine::foreign(v))->err += text;
}

class vm_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        v = engine::open(64);
        engine::set_foreign(v, &io);
        engine::set_print(v, capture_out, capture_err);
    }
    void TearDown() override { engine::close(v); }

    // Compiles and runs source as a main chunk with the root table as this.
    engine::status run(const std::string& src, bool report = true)
    {
        int base = engine::top(v);
        engine::status st = engine::compile(v, src.data(), src.size(), "test.nut", report);
        if (st != engine::status::ok) return st;
        engine::push_root(v);
        st = engine::call(v, 1, false, report);
        engine::set_top(v, base);
        return st;
    }

    engine::vm* v = nullptr;
    captured io;
};

} // namespace engine_test
