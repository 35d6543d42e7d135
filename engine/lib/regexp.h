// The regular-expression engine of the string library's `regexp` class. It
// works on bytes, knows nothing about the VM, and matches the way the
// classic Squirrel library does: without backtracking (see regexp.cpp).
//
// Syntax:
//   .          any byte                 ^  $     start / end of the subject
//   [abc] [a-z] [^...]  a class         \b \B    word boundary / not one
//   x* x+ x?   greedy repetition        x{n} x{n,} x{n,m}
//   x*? x+? x?? x{n,m}?  the same, as few as possible
//   a|b        alternatives, the first that matches
//   (x)        a capture; (?:x) a group that does not capture
//   \mXY       from an X to the Y that balances it, e.g. \m() or \m<>
//   \d \D digits   \w \W letters, digits and _   \s \S spaces
//   \x \X hex digits   \a \A letters   \l lowercase   \u uppercase
//   \c \C control bytes   \p \P punctuation
//   \t \n \r \f \v  the control characters; \ before any other byte quotes it
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::stdlib {

class regex {
public:
    // Compiles `pattern`; on failure returns false and sets *error.
    bool compile(const char* pattern, size_t length, std::string* error);

    // Number of capture groups, the whole match not included.
    int group_count() const { return m_groups; }

    // too_complex: the match gave up after too many steps; interrupted:
    // *interrupt became true while it ran.
    enum class result { match, no_match, too_complex, interrupted };

    // The first match that starts at or after `start`. `caps` receives
    // 2 * (group_count() + 1) offsets: begin and end of the whole match, then
    // of each group (-1 for a group that took no part). `interrupt` (may be
    // null) is polled while matching.
    result search(const char* subject, size_t length, size_t start, const std::atomic<bool>* interrupt,
                  std::vector<long>* caps) const;
    // A match of the whole subject.
    result match(const char* subject, size_t length, const std::atomic<bool>* interrupt,
                 std::vector<long>* caps) const;

private:
    friend class regex_parser;
    friend class regex_matcher;

    // The parse tree, which the matcher walks.
    enum class kind : uint8_t {
        literal,
        any,
        set,
        bol,
        eol,
        word_boundary,
        not_word_boundary,
        balanced,
        group,
        sequence,
        alternation,
        repeat,
    };
    struct node {
        kind k;
        bool greedy = true;
        unsigned char ch = 0;    // a literal, or the opening byte of \m
        unsigned char close = 0; // the closing byte of \m
        int set = -1;            // index into m_sets
        int group = -1;          // capture number, -1 for a group that does not capture
        int min = 0;
        int max = -1; // -1: unbounded
        std::vector<int> kids;
    };
    struct byte_set {
        uint32_t bits[8] = {};
        bool has(unsigned char c) const { return (bits[c >> 5] >> (c & 31)) & 1; }
        void add(unsigned char c) { bits[c >> 5] |= 1u << (c & 31); }
    };

    result run(const char* subject, size_t length, size_t start, bool whole,
               const std::atomic<bool>* interrupt, std::vector<long>* caps) const;

    std::vector<node> m_nodes;
    std::vector<byte_set> m_sets;
    int m_root = -1;
    int m_groups = 0;
};

} // namespace engine::stdlib
