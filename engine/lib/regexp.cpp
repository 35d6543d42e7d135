#include "engine/lib/regexp.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace engine::stdlib {

namespace {

// Nesting of parentheses the parser accepts; keeps its recursion bounded.
constexpr int max_nesting = 200;
// Largest count in x{n,m}.
constexpr int max_count = 0xFFFF;
// Matching gives up (too_complex) past this many steps, so a pathological
// pattern cannot hang.
constexpr long max_steps = 20000000;

// Word bytes for \w and \b: letters, digits and the underscore, as the
// classic library's matcher takes them.
bool is_word(unsigned char c)
{
    return std::isalnum(c) != 0 || c == '_';
}

struct parse_error {
    const char* message;
};

struct too_complex {};
struct interrupted {};

} // namespace

// -------------------------------------------------------------------------
// Parsing: a recursive descent over the pattern building the node tree.

class regex_parser {
public:
    regex_parser(regex& re, const char* p, size_t n) : m_re(re), m_p(p), m_end(p + n) {}

    int parse_all()
    {
        int root = alternation();
        if (m_p != m_end) throw parse_error{"unexpected ')'"};
        return root;
    }

private:
    using kind = regex::kind;

    int add(kind k)
    {
        regex::node n;
        n.k = k;
        m_re.m_nodes.push_back(n);
        return static_cast<int>(m_re.m_nodes.size() - 1);
    }

    regex::node& at(int i) { return m_re.m_nodes[i]; }

    bool more() const { return m_p != m_end; }

    // alternation -> sequence ('|' sequence)*
    int alternation()
    {
        int first = sequence();
        if (!more() || *m_p != '|') return first;
        int alt = add(kind::alternation);
        at(alt).kids.push_back(first);
        while (more() && *m_p == '|') {
            m_p++;
            int next = sequence();
            at(alt).kids.push_back(next);
        }
        return alt;
    }

    // sequence -> (atom quantifier*)*
    int sequence()
    {
        int seq = add(kind::sequence);
        while (more() && *m_p != '|' && *m_p != ')') {
            int item = atom();
            while (more() && quantifier(&item)) {}
            at(seq).kids.push_back(item);
        }
        return seq;
    }

    // quantifier -> ('*' | '+' | '?' | '{' n [',' [m]] '}') ['?']
    bool quantifier(int* item)
    {
        int min = 0, max = -1;
        const char* save = m_p;
        switch (*m_p) {
        case '*':
            m_p++;
            break;
        case '+':
            m_p++;
            min = 1;
            break;
        case '?':
            m_p++;
            max = 1;
            break;
        case '{':
            if (!counts(&min, &max)) {
                m_p = save;
                return false; // not a repetition: '{' stands for itself
            }
            break;
        default:
            return false;
        }
        kind k = at(*item).k;
        if (k == kind::bol || k == kind::eol || k == kind::word_boundary || k == kind::not_word_boundary ||
            k == kind::repeat)
            throw parse_error{"nothing to repeat"};
        int rep = add(kind::repeat);
        at(rep).min = min;
        at(rep).max = max;
        at(rep).kids.push_back(*item);
        if (more() && *m_p == '?') {
            m_p++;
            at(rep).greedy = false;
        }
        *item = rep;
        return true;
    }

    // '{' n [',' [m]] '}' ; false (consuming nothing useful) when malformed.
    bool counts(int* min, int* max)
    {
        m_p++;
        if (!number(min)) return false;
        *max = *min;
        if (more() && *m_p == ',') {
            m_p++;
            *max = -1;
            if (more() && *m_p != '}' && !number(max)) return false;
        }
        if (!more() || *m_p != '}') return false;
        m_p++;
        if (*max >= 0 && *max < *min) throw parse_error{"invalid repetition count"};
        return true;
    }

    bool number(int* out)
    {
        if (!more() || !std::isdigit(static_cast<unsigned char>(*m_p))) return false;
        long n = 0;
        while (more() && std::isdigit(static_cast<unsigned char>(*m_p))) {
            n = n * 10 + (*m_p++ - '0');
            if (n > max_count) throw parse_error{"repetition count too large"};
        }
        *out = static_cast<int>(n);
        return true;
    }

    int atom()
    {
        unsigned char c = static_cast<unsigned char>(*m_p++);
        switch (c) {
        case '(':
            return group();
        case '[':
            return char_class();
        case '.':
            return add(kind::any);
        case '^':
            return add(kind::bol);
        case '$':
            return add(kind::eol);
        case '*':
        case '+':
        case '?':
            throw parse_error{"nothing to repeat"};
        case '\\':
            return escape();
        default:
            return literal(c);
        }
    }

    int literal(unsigned char c)
    {
        int n = add(kind::literal);
        at(n).ch = c;
        return n;
    }

    int group()
    {
        if (++m_depth > max_nesting) throw parse_error{"too many nested parentheses"};
        int g = add(kind::group);
        if (m_end - m_p >= 2 && m_p[0] == '?' && m_p[1] == ':') {
            m_p += 2;
        } else {
            at(g).group = ++m_re.m_groups;
        }
        int inner = alternation();
        if (!more() || *m_p != ')') throw parse_error{"expected ')'"};
        m_p++;
        at(g).kids.push_back(inner);
        m_depth--;
        return g;
    }

    // The class named by an escape letter, added to `set`; false when the
    // letter names none.
    static bool class_escape(unsigned char e, regex::byte_set* set)
    {
        int (*test)(int) = nullptr;
        switch (std::tolower(e)) {
        case 'd':
            test = [](int c) { return std::isdigit(c); };
            break;
        case 'w':
            test = [](int c) { return static_cast<int>(is_word(static_cast<unsigned char>(c))); };
            break;
        case 's':
            test = [](int c) { return std::isspace(c); };
            break;
        case 'x':
            test = [](int c) { return std::isxdigit(c); };
            break;
        case 'a':
            test = [](int c) { return std::isalpha(c); };
            break;
        case 'c':
            test = [](int c) { return std::iscntrl(c); };
            break;
        case 'p':
            test = [](int c) { return std::ispunct(c); };
            break;
        default:
            break;
        }
        if (e == 'l') test = [](int c) { return std::islower(c); };
        if (e == 'u') test = [](int c) { return std::isupper(c); };
        if (test == nullptr) return false;
        bool negate = std::isupper(e) && e != 'U' && e != 'L';
        for (int c = 0; c < 256; c++) {
            if ((test(c) != 0) != negate) set->add(static_cast<unsigned char>(c));
        }
        return true;
    }

    static unsigned char control_escape(unsigned char e)
    {
        switch (e) {
        case 't':
            return '\t';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 'f':
            return '\f';
        case 'v':
            return '\v';
        default:
            return e;
        }
    }

    int escape()
    {
        if (!more()) throw parse_error{"trailing backslash"};
        unsigned char e = static_cast<unsigned char>(*m_p++);
        if (e == 'b') return add(kind::word_boundary);
        if (e == 'm') return balanced();
        if (e == 'B') return add(kind::not_word_boundary);
        regex::byte_set set;
        if (class_escape(e, &set)) return add_set(set);
        return literal(control_escape(e));
    }

    // \mXY: the two bytes of a balanced pair.
    int balanced()
    {
        if (m_end - m_p < 2) throw parse_error{"balanced chars expected"};
        if (m_p[0] == m_p[1]) throw parse_error{"open/close char can't be the same"};
        int n = add(kind::balanced);
        at(n).ch = static_cast<unsigned char>(*m_p++);
        at(n).close = static_cast<unsigned char>(*m_p++);
        return n;
    }

    int add_set(const regex::byte_set& set)
    {
        int n = add(kind::set);
        at(n).set = static_cast<int>(m_re.m_sets.size());
        m_re.m_sets.push_back(set);
        return n;
    }

    // class -> '[' ['^'] (item | item '-' item)* ']' ; a ']' right after the
    // opening (or after '^') is a member.
    int char_class()
    {
        regex::byte_set set;
        bool negate = more() && *m_p == '^';
        if (negate) m_p++;
        bool first = true;
        for (;;) {
            if (!more()) throw parse_error{"unfinished character class"};
            unsigned char c = static_cast<unsigned char>(*m_p++);
            if (c == ']' && !first) break;
            first = false;
            if (c == '\\') {
                if (!more()) throw parse_error{"unfinished character class"};
                unsigned char e = static_cast<unsigned char>(*m_p++);
                if (class_escape(e, &set)) continue;
                c = control_escape(e);
            }
            if (m_end - m_p >= 2 && m_p[0] == '-' && m_p[1] != ']') {
                m_p++;
                unsigned char hi = static_cast<unsigned char>(*m_p++);
                if (hi == '\\') {
                    if (!more()) throw parse_error{"unfinished character class"};
                    hi = control_escape(static_cast<unsigned char>(*m_p++));
                }
                if (hi < c) throw parse_error{"invalid range in character class"};
                for (int x = c; x <= hi; x++) set.add(static_cast<unsigned char>(x));
            } else {
                set.add(c);
            }
        }
        if (negate) {
            for (auto& w : set.bits) w = ~w;
        }
        return add_set(set);
    }

    regex& m_re;
    const char* m_p;
    const char* m_end;
    int m_depth = 0;
};

bool regex::compile(const char* pattern, size_t length, std::string* error)
{
    m_nodes.clear();
    m_sets.clear();
    m_groups = 0;
    try {
        regex_parser parser(*this, pattern, length);
        m_root = parser.parse_all();
    } catch (const parse_error& e) {
        *error = e.message;
        m_root = -1;
        m_nodes.clear();
        return false;
    }
    return true;
}

// -------------------------------------------------------------------------
// Matching, the way the classic Squirrel library's matcher goes: every node
// matches once, at the first way it can, and nothing is retried after a
// later node fails. A greedy repetition therefore stops as soon as the node
// after it could match (after its minimum count), so "a.*b" on "a1b2b3" is
// "a1b", and the first alternative that matches is kept. A capture group
// repeated as a whole keeps its first repetition; a group that matched
// nothing reports no range.
//
// Recursion follows the nesting of the pattern (bounded by the parser);
// repetitions loop. Every node visited is a step: past max_steps the match
// gives up, and the interrupt flag is polled as it goes.

class regex_matcher {
public:
    regex_matcher(const regex& re, const char* s, size_t n, const std::atomic<bool>* interrupt)
        : m_re(re), m_s(reinterpret_cast<const unsigned char*>(s)), m_len(n), m_interrupt(interrupt),
          m_caps(2 * (static_cast<size_t>(re.m_groups) + 1), -1)
    {
    }

    // Matches at `start`: the end of the match, or -1.
    long at(size_t start)
    {
        std::fill(m_caps.begin(), m_caps.end(), -1);
        return node(m_re.m_root, static_cast<long>(start), -1);
    }

    const std::vector<long>& captures() const { return m_caps; }

private:
    using kind = regex::kind;
    static constexpr long fail = -1;
    // Steps between two looks at the interrupt flag.
    static constexpr long poll_every = 4096;

    void step()
    {
        ++m_steps;
        if (m_steps > max_steps) throw too_complex{};
        if (m_interrupt != nullptr && m_steps % poll_every == 0 &&
            m_interrupt->load(std::memory_order_relaxed))
            throw interrupted{};
    }

    bool word_at(long i) const { return i >= 0 && static_cast<size_t>(i) < m_len && is_word(m_s[i]); }

    // Matches node `i` at `pos`; `next` is the node that follows it (-1 for
    // none), which a greedy repetition looks at to know where to stop.
    long node(int i, long pos, int next)
    {
        step();
        const regex::node& n = m_re.m_nodes[static_cast<size_t>(i)];
        bool in = static_cast<size_t>(pos) < m_len;
        switch (n.k) {
        case kind::literal:
            return in && m_s[pos] == n.ch ? pos + 1 : fail;
        case kind::any:
            return in ? pos + 1 : fail;
        case kind::set:
            return in && m_re.m_sets[static_cast<size_t>(n.set)].has(m_s[pos]) ? pos + 1 : fail;
        case kind::bol:
            return pos == 0 ? pos : fail;
        case kind::eol:
            return static_cast<size_t>(pos) == m_len ? pos : fail;
        case kind::word_boundary:
        case kind::not_word_boundary: {
            bool edge = word_at(pos - 1) != word_at(pos);
            return edge == (n.k == kind::word_boundary) ? pos : fail;
        }
        case kind::balanced:
            return balanced(n, pos);
        case kind::sequence:
            for (size_t k = 0; k < n.kids.size() && pos != fail; k++) {
                int after = k + 1 < n.kids.size() ? n.kids[k + 1] : next;
                pos = node(n.kids[k], pos, after);
            }
            return pos;
        case kind::alternation:
            for (int kid : n.kids) {
                long end = node(kid, pos, next);
                if (end != fail) return end;
            }
            return fail;
        case kind::group:
            return group(n, pos, next, true);
        case kind::repeat:
            return repeat(n, pos, next);
        }
        return fail;
    }

    long group(const regex::node& n, long pos, int next, bool record)
    {
        long end = node(n.kids[0], pos, next);
        if (n.group >= 0 && record) {
            size_t slot = 2 * static_cast<size_t>(n.group);
            m_caps[slot] = end == fail ? -1 : pos;
            m_caps[slot + 1] = end == fail ? -1 : end;
        }
        return end;
    }

    // \mXY: from an X to the Y that balances it, counting nested pairs.
    long balanced(const regex::node& n, long pos)
    {
        if (static_cast<size_t>(pos) >= m_len || m_s[pos] != n.ch) return fail;
        long depth = 0;
        for (size_t i = static_cast<size_t>(pos); i < m_len; i++) {
            if (m_s[i] == n.ch)
                depth++;
            else if (m_s[i] == n.close && --depth == 0)
                return static_cast<long>(i) + 1;
        }
        return fail;
    }

    // Would `next` match at `pos`? Asked without keeping what its groups
    // captured.
    bool next_matches(int next, long pos)
    {
        if (next < 0 || m_re.m_nodes[static_cast<size_t>(next)].k == kind::repeat) return false;
        std::vector<long> saved;
        if (m_re.m_groups > 0) saved = m_caps;
        bool yes = node(next, pos, -1) != fail;
        if (m_re.m_groups > 0) m_caps.swap(saved);
        return yes;
    }

    long repeat(const regex::node& n, long pos, int next)
    {
        const regex::node& kid = m_re.m_nodes[static_cast<size_t>(n.kids[0])];
        long count = 0;
        long max = n.max < 0 ? std::numeric_limits<long>::max() : n.max;
        std::vector<long> saved; // the captures before the current repetition
        bool stalled = false;
        while (count < max) {
            // Lazy: past the minimum, take one more only while what follows
            // does not match yet.
            if (!n.greedy && count >= n.min && (next < 0 || next_matches(next, pos))) break;
            // A repetition that fails leaves the captures of the last one
            // that matched. A group repeated as a whole captures its first
            // repetition.
            if (m_re.m_groups > 0) saved = m_caps;
            long end =
                count > 0 && kid.k == kind::group ? group(kid, pos, next, false) : node(n.kids[0], pos, next);
            if (end == fail) {
                if (m_re.m_groups > 0) m_caps.swap(saved);
                break;
            }
            bool moved = end != pos;
            pos = end;
            count++;
            if (!moved) {
                // An empty repetition would repeat forever, and as many
                // more would match as the minimum asks.
                stalled = true;
                break;
            }
            if (n.greedy && count >= n.min && next_matches(next, pos)) break;
        }
        return count >= n.min || stalled ? pos : fail;
    }

    const regex& m_re;
    const unsigned char* m_s;
    size_t m_len;
    const std::atomic<bool>* m_interrupt;
    std::vector<long> m_caps;
    long m_steps = 0;
};

regex::result regex::run(const char* subject, size_t length, size_t start, bool whole,
                         const std::atomic<bool>* interrupt, std::vector<long>* caps) const
{
    if (m_root < 0 || start > length) return result::no_match;
    // A pattern that opens with a byte can only match where that byte is.
    const node& root = m_nodes[static_cast<size_t>(m_root)];
    int first = -1;
    if (root.k == kind::sequence && !root.kids.empty()) {
        const node& n = m_nodes[static_cast<size_t>(root.kids[0])];
        if (n.k == kind::literal || n.k == kind::balanced) first = n.ch;
    }
    try {
        regex_matcher m(*this, subject, length, interrupt);
        size_t last = whole ? start : length;
        for (size_t i = start; i <= last; i++) {
            if (first >= 0 && (i >= length || static_cast<unsigned char>(subject[i]) != first)) continue;
            long end = m.at(i);
            if (end < 0 || (whole && static_cast<size_t>(end) != length)) continue;
            caps->assign(m.captures().begin(), m.captures().end());
            (*caps)[0] = static_cast<long>(i);
            (*caps)[1] = end;
            return result::match;
        }
    } catch (const too_complex&) {
        return result::too_complex;
    } catch (const interrupted&) {
        return result::interrupted;
    }
    return result::no_match;
}

regex::result regex::search(const char* subject, size_t length, size_t start,
                            const std::atomic<bool>* interrupt, std::vector<long>* caps) const
{
    return run(subject, length, start, false, interrupt, caps);
}

regex::result regex::match(const char* subject, size_t length, const std::atomic<bool>* interrupt,
                           std::vector<long>* caps) const
{
    return run(subject, length, 0, true, interrupt, caps);
}
} // namespace engine::stdlib
