// Text at the widget boundary: the program's UTF-8 into the toolkit's
// strings.
#pragma once

#include <string>

#include <wx/string.h>

// `text` as a wxString. Bytes that are not valid UTF-8 (a file name or a
// script's output in another encoding) become U+FFFD each, so a line is
// never lost for one bad byte.
wxString text_to_wx(const char* text, size_t length);
inline wxString text_to_wx(const std::string& text)
{
    return text_to_wx(text.data(), text.size());
}
