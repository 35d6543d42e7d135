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

    message_sink sink() { return message_sink{this, print, vprint}; }

    static void vprint(void* object, const char* format, va_list args)
    {
        auto* log = static_cast<captured_log*>(object);
        std::string text = vformat_text(format, args);
        log->text += text;
        if (log->events)
            log->events->push_back("print " + text);
    }
    static void print(void* object, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        vprint(object, format, args);
        va_end(args);
    }
};
