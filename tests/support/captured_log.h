// A job's log kept in a string, for the tests of the jobs.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "base/report.h"

struct captured_log {
    std::string text;
    // When set, every print is also recorded there as "print <text>", so a
    // test sees the log and a fake reader's calls in one order.
    std::vector<std::string>* events = nullptr;

    int calls = 0; // prints, one per call whatever it holds

    message_sink sink() { return message_sink{this, print, vprint}; }
    // A sink that lives as long as the log (the log must not be copied).
    const message_sink* get() const { return &m_sink; }

    static void vprint(void* object, const char* format, va_list args)
    {
        auto* log = static_cast<captured_log*>(object);
        std::string text = vformat_text(format, args);
        log->text += text;
        ++log->calls;
        if (log->events) log->events->push_back("print " + text);
    }
    static void print(void* object, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        vprint(object, format, args);
        va_end(args);
    }

private:
    message_sink m_sink{this, print, vprint};
};
