// A small backtracking regular-expression engine for the string library's
// `regexp` class. It works on bytes and knows nothing about the VM.
//
// Syntax:
//   .          any byte                 ^  $     start / end of the subject
//   [abc] [a-z] [^...]  a class         \b \B    word boundary / not one
//   x* x+ x?   greedy repetition        x{n} x{n,} x{n,m}
//   x*? x+? x?? x{n,m}?  the same, as few as possible
//   a|b        alternatives, leftmost first
//   (x)        a capture; (?:x) a group that does not capture
//   \d \D digits   \w \W letters and digits   \s \S spaces
//   \x \X hex digits   \a \A letters   \l lowercase   \u uppercase
//   \c \C control bytes   \p \P punctuation
//   \t \n \r \f \v  the control characters; \ before any other byte quotes it
#pragma once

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

    enum class result { match, no_match, too_complex };

    // The first match that starts at or after `start`. `caps` receives
    // 2 * (group_count() + 1) offsets: begin and end of the whole match, then
    // of each group (-1 for a group that took no part).
    result search(const char* subject, size_t length, size_t start, std::vector<long>* caps) const;
    // A match of the whole subject.
    result match(const char* subject, size_t length, std::vector<long>* caps) const;

private:
    friend class regex_parser;
    friend class regex_compiler;
    friend class regex_vm;

    // The parse tree, kept only while compiling.
    enum class kind : uint8_t {
        literal, any, set, bol, eol, word_boundary, not_word_boundary,
        group, sequence, alternation, repeat,
    };
    struct node {
        kind k;
        bool greedy = true;
        unsigned char ch = 0;
        int set = -1;    // index into m_sets
        int group = -1;  // capture number, -1 for a group that does not capture
        int min = 0;
        int max = -1;    // -1: unbounded
        std::vector<int> kids;
    };
    struct byte_set {
        uint32_t bits[8] = {};
        bool has(unsigned char c) const { return (bits[c >> 5] >> (c & 31)) & 1; }
        void add(unsigned char c) { bits[c >> 5] |= 1u << (c & 31); }
    };

    // The compiled program, run by a backtracking machine whose choice
    // points live on a heap stack rather than the C stack.
    enum class op : uint8_t {
        byte,        // the byte `ch`
        any,         // any byte
        set,         // a byte of m_sets[x]
        run,         // `test` repeated min..max times (a repeated single byte)
        bol, eol, word_boundary, not_word_boundary,
        split,       // try x, and on failure y
        jump,        // go to x
        save,        // slot x := position (restored on backtracking)
        check,       // if slot x == position go to y (a loop body matched nothing)
        match,
    };
    enum class test : uint8_t { byte, any, set };
    struct instr {
        op o;
        test t = test::byte;
        bool greedy = true;
        unsigned char ch = 0;
        int x = 0;
        int y = 0;
        int min = 0;
        int max = -1;
    };

    result run(const char* subject, size_t length, size_t start, bool whole, std::vector<long>* caps) const;

    std::vector<node> m_nodes;
    std::vector<byte_set> m_sets;
    std::vector<instr> m_prog;
    int m_root = -1;
    int m_groups = 0;
    int m_loops = 0;  // loop marks, stored in the slots after the captures
};

}  // namespace engine::stdlib
