// The wildcard rules the reader's string search relies on.
#include <gtest/gtest.h>

#include "reader/usb_discovery.h"

namespace {

struct match_case {
    const char* text;
    const char* pattern;
    int result;
};

TEST(pattern_match, wildcard_rules)
{
    const match_case cases[] = {
        // plain text: exact equality of the whole string
        {"zelko", "zelko", 1},
        {"zelko2", "zelko", 0},
        {"Zelko", "zelko", 0},
        {"zelk", "zelko", -1},
        {"", "", 1},
        {"a", "", 0},
        {"", "a", -1},
        // *
        {"", "*", 1},
        {"anything", "*", 1},
        {"zelko", "z*", 1},
        {"zelko", "*o", 1},
        {"zelko", "z*l*o", 1},
        {"zelko", "z***o", 1},
        {"zelko", "*x", -1},
        {"zelko", "*e*x", -1},
        {"abcbd", "*b?", 1},
        {"abc", "a*c*", 1},
        {"ab", "a*b*c", -1},
        // ?
        {"zelko", "z?lko", 1},
        {"zelko", "?????", 1},
        {"zelko", "??????", -1},
        {"zelko", "????", 0},
        // sets
        {"b", "[abc]", 1},
        {"d", "[abc]", 0},
        {"d", "[^abc]", 1},
        {"a", "[^abc]", 0},
        {"]", "[]a]", 1},
        {"a", "[]a]", 1},
        {"-", "[-a]", 1},
        {"]", "[^]a]", 0},
        {"x", "[^]a]", 1},
        {"m", "[a-z]", 1},
        {"M", "[a-z]", 0},
        {"z", "[a-z]", 1},
        {"-", "[a-]", 1},
        {"b", "[a-]", 0},
        {"5", "[0-9a-f]", 1},
        {"e", "[0-9a-f]", 1},
        {"g", "[0-9a-f]", 0},
        {"b", "[z-a]", 0},
        {"z", "[z-a]", 1},
        {"\xe9", "[\xe0-\xef]", 1},
        {"ab", "[a]b", 1},
        {"a", "[ab", 1},
        {"c", "[ab", 0},
        {"ab", "[ab", 0},
        {"", "[a]", -1},
        // backslash
        {"*", "\\*", 1},
        {"a", "\\*", 0},
        {"?x", "\\?x", 1},
        {"[", "\\[", 1},
        {"a", "\\a", 1},
        {"\\", "\\", 1},
        {"a\\", "a\\", 1},
    };
    for (const match_case& c : cases)
        EXPECT_EQ(pattern_match(c.text, c.pattern), c.result)
            << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
}

TEST(pattern_match, null_pattern_matches_anything_and_null_text_is_empty)
{
    EXPECT_EQ(pattern_match("zelko", nullptr), 1);
    EXPECT_EQ(pattern_match(nullptr, nullptr), 1);
    EXPECT_EQ(pattern_match(nullptr, ""), 1);
    EXPECT_EQ(pattern_match(nullptr, "*"), 1);
    EXPECT_EQ(pattern_match(nullptr, "a"), -1);
}

// The simulated reader answers a search made with a user's pattern by
// reporting one of the texts the pattern accepts.
TEST(pattern_example, is_a_text_the_pattern_accepts)
{
    const char* const patterns[] = {
        "Maker",  "Maker*",  "*Maker", "M*r",    "x?",  "rom*", "*",   "",
        "[abc]d", "[^a-z]x", "[]a]",   "\\*lit", "a\\", "ab[c", "*?*", "[\xe0-\xef]z",
    };
    for (const char* p : patterns) {
        std::string text = pattern_example(p);
        EXPECT_EQ(pattern_match(text.c_str(), p), 1) << "pattern \"" << p << "\" gave \"" << text << "\"";
    }
    EXPECT_EQ(pattern_example("Maker"), "Maker");
    EXPECT_EQ(pattern_example("M*r"), "Mr");
    EXPECT_EQ(pattern_example("x?"), "xx");
    // A set that holds nothing accepts no text at all.
    EXPECT_EQ(pattern_example("a[^\x01-\xff]"), "");
}

} // namespace
