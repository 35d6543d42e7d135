// A message_sink that keeps everything printed through it, for tests.
#pragma once

#include <cstdarg>
#include <string>

#include "base/report.h"

struct capture_sink {
    std::string text;
    int calls = 0;
    message_sink sink{this, &capture_sink::print, &capture_sink::vprint};

    const message_sink* get() const { return &sink; }

    static void vprint(void* object, const char* format, va_list args)
    {
        auto* self = static_cast<capture_sink*>(object);
        self->text += vformat_text(format, args);
        ++self->calls;
    }
    static void print(void* object, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        vprint(object, format, args);
        va_end(args);
    }
};
