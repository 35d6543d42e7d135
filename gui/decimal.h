#pragma once

#include <string>

// Reads `text` as a decimal integer: an optional sign, then digits only, in
// the int range. False for anything else (empty text included).
bool decimal_parse(const std::string& text, int* value);
