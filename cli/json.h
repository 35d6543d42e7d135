// The --json output: one JSON value per command on standard output, for
// scripts and other tools. Values are built as text, in the order added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `text` as a JSON string, quotes included. Bytes that are not valid UTF-8
// are written as U+FFFD, control characters as \u escapes.
std::string json_string(const std::string& text);

class json_object {
public:
    json_object& text(const std::string& key, const std::string& value);
    json_object& number(const std::string& key, long long value);
    json_object& boolean(const std::string& key, bool value);
    json_object& null(const std::string& key);
    // `value` is JSON already (an object, an array).
    json_object& raw(const std::string& key, const std::string& value);
    // "0x1234abcd": CRC-32s as the log shows them.
    json_object& crc(const std::string& key, uint32_t value);
    bool empty() const { return m_fields.empty(); }
    std::string str() const;

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

// "[a,b,...]" of values that are JSON already.
std::string json_array(const std::vector<std::string>& values);
