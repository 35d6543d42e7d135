#include "engine/lib/regexp.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace engine::stdlib {

namespace {

// Nesting of parentheses the parser accepts; keeps its recursion bounded.
constexpr int max_nesting = 200;
// Largest count in x{n,m}.
constexpr int max_count = 0xFFFF;
// Matching gives up (too_complex) past this many steps or choice points, so
// a pathological pattern can neither hang nor take the memory.
constexpr long max_steps = 20000000;
constexpr size_t max_backtrack = 1 << 20;
// Instructions of a compiled pattern (counted repetitions copy their body).
constexpr size_t max_program = 200000;

// Word bytes for \w and \b: letters and digits (no underscore, as the
// Squirrel regexp documents \w).
bool is_word(unsigned char c) { return std::isalnum(c) != 0; }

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

// -------------------------------------------------------------------------
// Code generation: the tree becomes a program for the backtracking machine.
//   a|b      split L1 L2; L1: a; jump end; L2: b; end:
//   x*       L: split body exit; body: [save m] x [check m exit]; jump L; exit:
//            (the mark and check only when x can match nothing)
//   x{2,4}   x x split c1 exit; c1: x split c2 exit; c2: x exit:
//   (x)      save 2g x save 2g+1

class regex_compiler {
public:
    explicit regex_compiler(regex& re) : m_re(re) {}

    void compile_all(int root) {
        emit(root);
        add(regex::op::match);
    }

private:
    using kind = regex::kind;
    using op = regex::op;

    int add(op o) {
        if (m_re.m_prog.size() >= max_program) throw parse_error{"regexp too large"};
        regex::instr in;
        in.o = o;
        m_re.m_prog.push_back(in);
        return static_cast<int>(m_re.m_prog.size() - 1);
    }

    regex::instr& at(int pc) { return m_re.m_prog[pc]; }
    int here() const { return static_cast<int>(m_re.m_prog.size()); }
    const regex::node& node(int i) const { return m_re.m_nodes[i]; }

    bool nullable(int i) const {
        const regex::node& n = node(i);
        switch (n.k) {
        case kind::literal: case kind::any: case kind::set: return false;
        case kind::bol: case kind::eol: case kind::word_boundary: case kind::not_word_boundary: return true;
        case kind::sequence:
            for (int k : n.kids) {
                if (!nullable(k)) return false;
            }
            return true;
        case kind::alternation:
            for (int k : n.kids) {
                if (nullable(k)) return true;
            }
            return false;
        case kind::group: return nullable(n.kids[0]);
        case kind::repeat: return n.min == 0 || nullable(n.kids[0]);
        }
        return true;
    }

    void emit(int i) {
        const regex::node& n = node(i);
        switch (n.k) {
        case kind::literal: at(add(op::byte)).ch = n.ch; break;
        case kind::any: add(op::any); break;
        case kind::set: at(add(op::set)).x = n.set; break;
        case kind::bol: add(op::bol); break;
        case kind::eol: add(op::eol); break;
        case kind::word_boundary: add(op::word_boundary); break;
        case kind::not_word_boundary: add(op::not_word_boundary); break;
        case kind::sequence:
            for (int k : n.kids) emit(k);
            break;
        case kind::alternation: alternation(n); break;
        case kind::group:
            if (n.group < 0) {
                emit(n.kids[0]);
                break;
            }
            at(add(op::save)).x = 2 * n.group;
            emit(n.kids[0]);
            at(add(op::save)).x = 2 * n.group + 1;
            break;
        case kind::repeat: repeat(n); break;
        }
    }

    void alternation(const regex::node& n) {
        std::vector<int> ends;
        for (size_t k = 0; k + 1 < n.kids.size(); k++) {
            int split = add(op::split);
            at(split).x = split + 1;
            emit(n.kids[k]);
            ends.push_back(add(op::jump));
            at(split).y = here();
        }
        emit(n.kids.back());
        for (int j : ends) at(j).x = here();
    }

    void branch(int split, int body, int exit, bool greedy) {
        at(split).x = greedy ? body : exit;
        at(split).y = greedy ? exit : body;
    }

    void repeat(const regex::node& n) {
        const regex::node& kid = node(n.kids[0]);
        if (kid.k == kind::literal || kid.k == kind::any || kid.k == kind::set) {
            regex::instr& in = at(add(op::run));
            in.t = kid.k == kind::literal ? regex::test::byte
                 : kid.k == kind::any     ? regex::test::any
                                          : regex::test::set;
            in.ch = kid.ch;
            in.x = kid.set;
            in.min = n.min;
            in.max = n.max;
            in.greedy = n.greedy;
            return;
        }
        for (int c = 0; c < n.min; c++) emit(n.kids[0]);
        if (n.max < 0) {
            int loop = add(op::split);
            int mark = -1, check = -1;
            if (nullable(n.kids[0])) {
                mark = 2 * (m_re.m_groups + 1) + m_re.m_loops++;
                at(add(op::save)).x = mark;
            }
            emit(n.kids[0]);
            if (mark >= 0) {
                check = add(op::check);
                at(check).x = mark;
            }
            at(add(op::jump)).x = loop;
            branch(loop, loop + 1, here(), n.greedy);
            if (check >= 0) at(check).y = here();
            return;
        }
        std::vector<int> splits;
        for (int c = n.min; c < n.max; c++) {
            splits.push_back(add(op::split));
            emit(n.kids[0]);
        }
        for (int s : splits) branch(s, s + 1, here(), n.greedy);
    }

    regex& m_re;
};

bool regex::compile(const char* pattern, size_t length, std::string* error) {
    m_nodes.clear();
    m_sets.clear();
    m_groups = 0;
    m_prog.clear();
    m_loops = 0;
    try {
        regex_parser parser(*this, pattern, length);
        m_root = parser.parse_all();
        regex_compiler(*this).compile_all(m_root);
    } catch (const parse_error& e) {
        *error = e.message;
        m_root = -1;
        m_prog.clear();
        return false;
    }
    m_nodes.clear();
    m_nodes.shrink_to_fit();
    return true;
}

// -------------------------------------------------------------------------
// Matching: the program runs with backtracking (leftmost alternative first,
// greedy or lazy repetition as written). Choice points and the slot values
// to restore go on a heap stack, so deep repetitions cost memory, bounded by
// max_backtrack, never C stack.

class regex_vm {
public:
    regex_vm(const regex& re, const char* s, size_t n, bool whole)
        : m_re(re), m_s(reinterpret_cast<const unsigned char*>(s)), m_len(n), m_whole(whole),
          m_slots(2 * (re.m_groups + 1) + re.m_loops, -1) {}

    // Tries a match that begins at `start`; fills `caps` when there is one.
    bool at(size_t start, std::vector<long>* caps) {
        std::fill(m_slots.begin(), m_slots.end(), -1);
        m_stack.clear();
        size_t pc = 0, pos = start;
        for (;;) {
            if (++m_steps > max_steps) throw too_complex{};
            if (step(&pc, &pos)) {
                if (m_re.m_prog[pc].o == op::match && (!m_whole || pos == m_len)) break;
                if (m_re.m_prog[pc].o != op::match) continue;
            }
            if (!backtrack(&pc, &pos)) return false;
        }
        caps->assign(m_slots.begin(), m_slots.begin() + 2 * (m_re.m_groups + 1));
        (*caps)[0] = static_cast<long>(start);
        (*caps)[1] = static_cast<long>(pos);
        return true;
    }

private:
    using op = regex::op;

    enum class entry_kind : uint8_t { branch, restore, run_down, run_up };
    // Subjects are script strings, shorter than 2^31 bytes.
    struct entry {
        entry_kind k;
        uint32_t pc;     // branch and runs: where to go on
        uint32_t pos;    // branch: the position; runs: the next end to try
        uint32_t bound;  // runs: the last end to try; restore: the slot
        int32_t value;   // restore: the old slot value
    };

    static uint32_t u32(size_t n) { return static_cast<uint32_t>(n); }

    void push(const entry& e) {
        if (m_stack.size() >= max_backtrack) throw too_complex{};
        m_stack.push_back(e);
    }

    bool test(const regex::instr& in, size_t i) const {
        if (i >= m_len) return false;
        switch (in.t) {
        case regex::test::byte: return m_s[i] == in.ch;
        case regex::test::any: return true;
        default: return m_re.m_sets[in.x].has(m_s[i]);
        }
    }

    bool word_at(size_t i) const { return i < m_len && is_word(m_s[i]); }

    // Runs one instruction; false when it fails. Stops on `match` (true).
    bool step(size_t* pc, size_t* pos) {
        const regex::instr& in = m_re.m_prog[*pc];
        size_t i = *pos;
        switch (in.o) {
        case op::byte:
            if (i >= m_len || m_s[i] != in.ch) return false;
            ++*pos, ++*pc;
            return true;
        case op::any:
            if (i >= m_len) return false;
            ++*pos, ++*pc;
            return true;
        case op::set:
            if (i >= m_len || !m_re.m_sets[in.x].has(m_s[i])) return false;
            ++*pos, ++*pc;
            return true;
        case op::run: return run(in, pc, pos);
        case op::bol: return i == 0 && (++*pc, true);
        case op::eol: return i == m_len && (++*pc, true);
        case op::word_boundary:
        case op::not_word_boundary: {
            bool edge = (i > 0 && word_at(i - 1)) != word_at(i);
            if (edge != (in.o == op::word_boundary)) return false;
            ++*pc;
            return true;
        }
        case op::split:
            push({entry_kind::branch, u32(static_cast<size_t>(in.y)), u32(i), 0, 0});
            *pc = static_cast<size_t>(in.x);
            return true;
        case op::jump: *pc = static_cast<size_t>(in.x); return true;
        case op::save:
            push({entry_kind::restore, 0, 0, u32(static_cast<size_t>(in.x)), static_cast<int32_t>(m_slots[in.x])});
            m_slots[in.x] = static_cast<long>(i);
            ++*pc;
            return true;
        case op::check:
            *pc = m_slots[in.x] == static_cast<long>(i) ? static_cast<size_t>(in.y) : *pc + 1;
            return true;
        case op::match: return true;
        }
        return false;
    }

    // A repeated single byte: measures the run once, takes the longest (or
    // shortest) length and leaves one choice point for the other lengths.
    bool run(const regex::instr& in, size_t* pc, size_t* pos) {
        size_t i = *pos;
        size_t limit = m_len - i;
        if (in.max >= 0 && static_cast<size_t>(in.max) < limit) limit = static_cast<size_t>(in.max);
        size_t n = 0;
        while (n < limit && test(in, i + n)) n++;
        size_t min = static_cast<size_t>(in.min);
        if (n < min) return false;
        ++*pc;
        if (in.greedy) {
            if (n > min) push({entry_kind::run_down, u32(*pc), u32(i + n - 1), u32(i + min), 0});
            *pos = i + n;
        } else {
            if (n > min) push({entry_kind::run_up, u32(*pc), u32(i + min + 1), u32(i + n), 0});
            *pos = i + min;
        }
        return true;
    }

    // Resumes at the latest choice point; false when none is left.
    bool backtrack(size_t* pc, size_t* pos) {
        while (!m_stack.empty()) {
            entry& e = m_stack.back();
            switch (e.k) {
            case entry_kind::restore:
                m_slots[e.bound] = e.value;
                m_stack.pop_back();
                continue;
            case entry_kind::branch:
                *pc = e.pc;
                *pos = e.pos;
                m_stack.pop_back();
                return true;
            case entry_kind::run_down:
            case entry_kind::run_up:
                *pc = e.pc;
                *pos = e.pos;
                if (e.pos == e.bound) m_stack.pop_back();
                else if (e.k == entry_kind::run_down) e.pos--;
                else e.pos++;
                return true;
            }
        }
        return false;
    }

    const regex& m_re;
    const unsigned char* m_s;
    size_t m_len;
    bool m_whole;
    std::vector<long> m_slots;
    std::vector<entry> m_stack;
    long m_steps = 0;
};

regex::result regex::run(const char* subject, size_t length, size_t start, bool whole,
                         std::vector<long>* caps) const {
    if (m_prog.empty() || start > length) return result::no_match;
    // A pattern that opens with a byte can only match where that byte is.
    int first = m_prog[0].o == op::byte ? m_prog[0].ch : -1;
    try {
        regex_vm m(*this, subject, length, whole);
        size_t last = whole ? start : length;
        for (size_t i = start; i <= last; i++) {
            if (first >= 0 && (i >= length || static_cast<unsigned char>(subject[i]) != first)) continue;
            if (m.at(i, caps)) return result::match;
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
