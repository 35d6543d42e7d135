// Reporting records that keep what they are told, for the reader tests.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "base/report.h"

namespace recorders {

// A message sink whose object is a std::string that collects the text.
inline void text_print(void* object, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    static_cast<std::string*>(object)->append(vformat_text(format, args));
    va_end(args);
}

inline void text_vprint(void* object, const char* format, va_list args)
{
    static_cast<std::string*>(object)->append(vformat_text(format, args));
}

inline message_sink text_sink(std::string* text)
{
    return message_sink{text, text_print, text_vprint};
}

// A progress record whose gauge is a std::vector<int> of value_add deltas.
inline void no_range(void*, int) {}
inline void no_value(void*, void*, int) {}
inline void delta_add(void* gauge, void*, int delta)
{
    static_cast<std::vector<int>*>(gauge)->push_back(delta);
}
inline void no_label(void*, const char*, ...) {}

inline progress_control delta_progress(std::vector<int>* deltas)
{
    return progress_control{deltas, nullptr, no_range, no_value, delta_add, no_label};
}

// An error callback that returns, keeping every text, for the paths where a
// driver must go on after a failure that the jobs' callback would end.
inline std::vector<std::string>& kept_errors()
{
    static std::vector<std::string> texts;
    return texts;
}
inline void error_keep(const char* text)
{
    kept_errors().push_back(text ? text : "");
}

} // namespace recorders
