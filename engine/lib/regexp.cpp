#include "engine/lib/regexp.h"

#include <cctype>
#include <cstring>

namespace engine::stdlib {

namespace {

// Nesting of parentheses the parser accepts; keeps its recursion bounded.
constexpr int max_nesting = 200;
// Largest count in x{n,m}.
constexpr int max_count = 0xFFFF;
// Matching gives up (too_complex) past this many steps or this recursion
// depth, so a pathological pattern cannot hang or overflow the C stack.
constexpr long max_steps = 20000000;
constexpr int max_depth = 4000;

bool is_word(unsigned char c) { return std::isalnum(c) || c == '_'; }

struct parse_error {
    const char* message;
};

struct too_complex {};

}  // namespace

// -------------------------------------------------------------------------
// Parsing: a recursive descent over the pattern building the node tree.

class regex_parser {
public:
    regex_parser(regex& re, const char* p, size_t n) : m_re(re), m_p(p), m_end(p + n) {}

    int parse_all() {
        int root = alternation();
        if (m_p != m_end) throw parse_error{"unexpected ')'"};
        return root;
    }

private:
    using kind = regex::kind;

    int add(kind k) {
        regex::node n;
        n.k = k;
        m_re.m_nodes.push_back(n);
        return static_cast<int>(m_re.m_nodes.size() - 1);
    }

    regex::node& at(int i) { return m_re.m_nodes[i]; }

    bool more() const { return m_p != m_end; }

    // alternation -> sequence ('|' sequence)*
    int alternation() {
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
    int sequence() {
        int seq = add(kind::sequence);
        while (more() && *m_p != '|' && *m_p != ')') {
            int item = atom();
            while (more() && quantifier(&item)) {
            }
            at(seq).kids.push_back(item);
        }
        return seq;
    }

    // quantifier -> ('*' | '+' | '?' | '{' n [',' [m]] '}') ['?']
    bool quantifier(int* item) {
        int min = 0, max = -1;
        const char* save = m_p;
        switch (*m_p) {
        case '*': m_p++; break;
        case '+': m_p++; min = 1; break;
        case '?': m_p++; max = 1; break;
        case '{':
            if (!counts(&min, &max)) {
                m_p = save;
                return false;  // not a repetition: '{' stands for itself
            }
            break;
        default: return false;
        }
        kind k = at(*item).k;
        if (k == kind::bol || k == kind::eol || k == kind::word_boundary ||
            k == kind::not_word_boundary || k == kind::repeat)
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
    bool counts(int* min, int* max) {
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

    bool number(int* out) {
        if (!more() || !std::isdigit(static_cast<unsigned char>(*m_p))) return false;
        long n = 0;
        while (more() && std::isdigit(static_cast<unsigned char>(*m_p))) {
            n = n * 10 + (*m_p++ - '0');
            if (n > max_count) throw parse_error{"repetition count too large"};
        }
        *out = static_cast<int>(n);
        return true;
    }

    int atom() {
        unsigned char c = static_cast<unsigned char>(*m_p++);
        switch (c) {
        case '(': return group();
        case '[': return char_class();
        case '.': return add(kind::any);
        case '^': return add(kind::bol);
        case '$': return add(kind::eol);
        case '*': case '+': case '?': throw parse_error{"nothing to repeat"};
        case '\\': return escape();
        default: return literal(c);
        }
    }

    int literal(unsigned char c) {
        int n = add(kind::literal);
        at(n).ch = c;
        return n;
    }

    int group() {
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
    static bool class_escape(unsigned char e, regex::byte_set* set) {
        int (*test)(int) = nullptr;
        switch (std::tolower(e)) {
        case 'd': test = [](int c) { return std::isdigit(c); }; break;
        case 'w': test = [](int c) { return static_cast<int>(is_word(static_cast<unsigned char>(c))); }; break;
        case 's': test = [](int c) { return std::isspace(c); }; break;
        case 'x': test = [](int c) { return std::isxdigit(c); }; break;
        case 'a': test = [](int c) { return std::isalpha(c); }; break;
        case 'c': test = [](int c) { return std::iscntrl(c); }; break;
        case 'p': test = [](int c) { return std::ispunct(c); }; break;
        default: break;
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

    static unsigned char control_escape(unsigned char e) {
        switch (e) {
        case 't': return '\t';
        case 'n': return '\n';
        case 'r': return '\r';
        case 'f': return '\f';
        case 'v': return '\v';
        default: return e;
        }
    }

    int escape() {
        if (!more()) throw parse_error{"trailing backslash"};
        unsigned char e = static_cast<unsigned char>(*m_p++);
        if (e == 'b') return add(kind::word_boundary);
        if (e == 'B') return add(kind::not_word_boundary);
        regex::byte_set set;
        if (class_escape(e, &set)) return add_set(set);
        return literal(control_escape(e));
    }

    int add_set(const regex::byte_set& set) {
        int n = add(kind::set);
        at(n).set = static_cast<int>(m_re.m_sets.size());
        m_re.m_sets.push_back(set);
        return n;
    }

    // class -> '[' ['^'] (item | item '-' item)* ']' ; a ']' right after the
    // opening (or after '^') is a member.
    int char_class() {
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

bool regex::compile(const char* pattern, size_t length, std::string* error) {
    m_nodes.clear();
    m_sets.clear();
    m_groups = 0;
    try {
        regex_parser parser(*this, pattern, length);
        m_root = parser.parse_all();
    } catch (const parse_error& e) {
        *error = e.message;
        m_root = -1;
        return false;
    }
    return true;
}

// -------------------------------------------------------------------------
// Matching: depth-first with backtracking. Each node is matched with a
// continuation - what must match after it - so that alternatives and
// repetitions can retry with the rest of the pattern.

class regex_matcher {
public:
    regex_matcher(const regex& re, const char* s, size_t n, bool whole, std::vector<long>* caps)
        : m_re(re), m_s(reinterpret_cast<const unsigned char*>(s)), m_len(n), m_whole(whole),
          m_caps(*caps) {}

    bool at(size_t start) {
        m_caps.assign(2 * (m_re.m_groups + 1), -1);
        if (!match(m_re.m_root, start, nullptr)) return false;
        m_caps[0] = static_cast<long>(start);
        m_caps[1] = static_cast<long>(m_end);
        return true;
    }

private:
    using kind = regex::kind;
    using node = regex::node;

    struct cont {
        enum { in_sequence, group_end, repetition } k;
        const node* n;
        size_t next;   // sequence: the next kid; repetition: iterations done
        size_t start;  // group and repetition: where this piece began
        const cont* up;
    };

    struct depth_guard {
        explicit depth_guard(int& d) : m_d(d) {
            if (++m_d > max_depth) throw too_complex{};
        }
        ~depth_guard() { m_d--; }
        int& m_d;
    };

    bool single(const node& n, size_t i) const {
        if (i >= m_len) return false;
        switch (n.k) {
        case kind::literal: return m_s[i] == n.ch;
        case kind::any: return true;
        default: return m_re.m_sets[n.set].has(m_s[i]);
        }
    }

    static bool is_single(const node& n) {
        return n.k == kind::literal || n.k == kind::any || n.k == kind::set;
    }

    bool word_at(size_t i) const { return i < m_len && is_word(m_s[i]); }

    bool match(int index, size_t i, const cont* k) {
        if (++m_steps > max_steps) throw too_complex{};
        depth_guard guard(m_depth);
        const node& n = m_re.m_nodes[index];
        switch (n.k) {
        case kind::literal:
        case kind::any:
        case kind::set: return single(n, i) && resume(k, i + 1);
        case kind::bol: return i == 0 && resume(k, i);
        case kind::eol: return i == m_len && resume(k, i);
        case kind::word_boundary:
        case kind::not_word_boundary: {
            bool edge = (i > 0 && word_at(i - 1)) != word_at(i);
            return edge == (n.k == kind::word_boundary) && resume(k, i);
        }
        case kind::sequence: return sequence(n, 0, i, k);
        case kind::alternation:
            for (int kid : n.kids) {
                if (match(kid, i, k)) return true;
            }
            return false;
        case kind::group: {
            if (n.group < 0) return match(n.kids[0], i, k);
            cont c{cont::group_end, &n, 0, i, k};
            return match(n.kids[0], i, &c);
        }
        case kind::repeat: {
            const node& kid = m_re.m_nodes[n.kids[0]];
            if (is_single(kid)) return repeat_single(n, kid, i, k);
            return repeat(n, 0, i, k);
        }
        }
        return false;
    }

    bool sequence(const node& n, size_t j, size_t i, const cont* k) {
        if (j == n.kids.size()) return resume(k, i);
        if (j + 1 == n.kids.size()) return match(n.kids[j], i, k);
        cont c{cont::in_sequence, &n, j + 1, 0, k};
        return match(n.kids[j], i, &c);
    }

    // A repeated single byte: count the run once, then try the lengths.
    bool repeat_single(const node& n, const node& kid, size_t i, const cont* k) {
        size_t limit = n.max < 0 ? m_len - i : static_cast<size_t>(n.max);
        size_t run = 0;
        while (run < limit && single(kid, i + run)) run++;
        size_t min = static_cast<size_t>(n.min);
        if (run < min) return false;
        if (n.greedy) {
            for (size_t c = run + 1; c-- > min;) {
                if (resume(k, i + c)) return true;
            }
        } else {
            for (size_t c = min; c <= run; c++) {
                if (resume(k, i + c)) return true;
            }
        }
        return false;
    }

    bool repeat(const node& n, size_t done, size_t i, const cont* k) {
        bool can_more = n.max < 0 || done < static_cast<size_t>(n.max);
        bool enough = done >= static_cast<size_t>(n.min);
        cont c{cont::repetition, &n, done + 1, i, k};
        if (n.greedy) {
            if (can_more && match(n.kids[0], i, &c)) return true;
            return enough && resume(k, i);
        }
        if (enough && resume(k, i)) return true;
        return can_more && match(n.kids[0], i, &c);
    }

    bool resume(const cont* k, size_t i) {
        if (k == nullptr) {
            if (m_whole && i != m_len) return false;
            m_end = i;
            return true;
        }
        switch (k->k) {
        case cont::in_sequence: return sequence(*k->n, k->next, i, k->up);
        case cont::group_end: {
            size_t slot = 2 * static_cast<size_t>(k->n->group);
            long old_begin = m_caps[slot], old_end = m_caps[slot + 1];
            m_caps[slot] = static_cast<long>(k->start);
            m_caps[slot + 1] = static_cast<long>(i);
            if (resume(k->up, i)) return true;
            m_caps[slot] = old_begin;
            m_caps[slot + 1] = old_end;
            return false;
        }
        case cont::repetition:
            // An iteration that matched nothing would repeat forever: the
            // repetition is complete.
            if (i == k->start) return resume(k->up, i);
            return repeat(*k->n, k->next, i, k->up);
        }
        return false;
    }

    const regex& m_re;
    const unsigned char* m_s;
    size_t m_len;
    bool m_whole;
    std::vector<long>& m_caps;
    size_t m_end = 0;
    long m_steps = 0;
    int m_depth = 0;
};

regex::result regex::run(const char* subject, size_t length, size_t start, bool whole,
                         std::vector<long>* caps) const {
    if (m_root < 0 || start > length) return result::no_match;
    try {
        regex_matcher m(*this, subject, length, whole, caps);
        size_t last = whole ? start : length;
        for (size_t i = start; i <= last; i++) {
            if (m.at(i)) return result::match;
        }
    } catch (const too_complex&) {
        return result::too_complex;
    }
    return result::no_match;
}

regex::result regex::search(const char* subject, size_t length, size_t start,
                            std::vector<long>* caps) const {
    return run(subject, length, start, false, caps);
}

regex::result regex::match(const char* subject, size_t length, std::vector<long>* caps) const {
    return run(subject, length, 0, true, caps);
}

}  // namespace engine::stdlib
