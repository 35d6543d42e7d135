#include "base/sink_print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void sink_vprint(const message_sink* log, const char* format, va_list args)
{
    std::string text = vformat_text(format, args);
    if (log && log->print)
        log->print(log->object, "%s", text.c_str());
    else
        std::fputs(text.c_str(), stdout);
}

void sink_print(const message_sink* log, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    sink_vprint(log, format, args);
    va_end(args);
}
