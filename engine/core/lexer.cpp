// The lexer. Numbers follow the classic rules: decimal, 0x hex (at most 8
// digits), octal after a leading 0, character constants; 32-bit integers
// wrap. Strings take the 3.x escapes; @"..." strings are verbatim.

#include "engine/core/lexer.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace engine::core {
namespace {

const std::unordered_map<std::string, int>& keywords()
{
    static const std::unordered_map<std::string, int> k = {
        {"while", tk_while},
        {"do", tk_do},
        {"if", tk_if},
        {"else", tk_else},
        {"break", tk_break},
        {"continue", tk_continue},
        {"return", tk_return},
        {"null", tk_null},
        {"function", tk_function},
        {"local", tk_local},
        {"for", tk_for},
        {"foreach", tk_foreach},
        {"in", tk_in},
        {"typeof", tk_typeof},
        {"base", tk_base},
        {"delete", tk_delete},
        {"try", tk_try},
        {"catch", tk_catch},
        {"throw", tk_throw},
        {"clone", tk_clone},
        {"yield", tk_yield},
        {"resume", tk_resume},
        {"switch", tk_switch},
        {"case", tk_case},
        {"default", tk_default},
        {"this", tk_this},
        {"class", tk_class},
        {"extends", tk_extends},
        {"constructor", tk_constructor},
        {"instanceof", tk_instanceof},
        {"true", tk_true},
        {"false", tk_false},
        {"static", tk_static},
        {"enum", tk_enum},
        {"const", tk_const},
    };
    return k;
}

bool is_ident_start(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}
bool is_hex(int c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hex_value(int c)
{
    return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

void put_utf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

lexer::lexer(const char* src, size_t len, std::string source_name)
    : m_src(src), m_len(len), m_source(std::move(source_name))
{
}

int lexer::advance()
{
    int c = peek();
    if (c < 0) return c;
    m_pos++;
    if (c == '\n') {
        m_line++;
        m_column = 1;
    } else {
        m_column++;
    }
    return c;
}

void lexer::fail(const std::string& msg) const
{
    throw compile_error{msg, m_line, reported_column(m_line, m_column > 1 ? m_column - 1 : 1)};
}

void lexer::skip_space(bool& newline)
{
    for (;;) {
        int c = peek();
        if (c == '\n') {
            newline = true;
            advance();
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            advance();
        } else if (c == '#' || (c == '/' && peek(1) == '/')) {
            while (peek() >= 0 && peek() != '\n') advance();
        } else if (c == '/' && peek(1) == '*') {
            advance();
            advance();
            for (;;) {
                if (peek() < 0) fail("missing \"*/\" in comment");
                if (peek() == '*' && peek(1) == '/') {
                    advance();
                    advance();
                    break;
                }
                if (peek() == '\n') newline = true;
                advance();
            }
        } else {
            return;
        }
    }
}

token lexer::next()
{
    token t;
    skip_space(t.newline_before);
    t.line = m_line;
    t.column = m_column;
    int c = peek();
    if (c < 0) {
        t.type = tk_eof;
    } else if (is_digit(c)) {
        read_number(t);
    } else if (is_ident_start(c)) {
        read_word(t);
    } else if (c == '"') {
        advance();
        read_string(t, '"', false);
    } else if (c == '@' && peek(1) == '"') {
        advance();
        advance();
        read_string(t, '"', true);
    } else if (c == '\'') {
        advance();
        read_string(t, '\'', false);
    } else {
        advance();
        int n = peek();
        auto take = [&](int type) {
            advance();
            return type;
        };
        switch (c) {
        case '=':
            t.type = n == '=' ? take(tk_eq) : '=';
            break;
        case '!':
            t.type = n == '=' ? take(tk_ne) : '!';
            break;
        case '<':
            if (n == '=') {
                advance();
                t.type = peek() == '>' ? take(tk_3way) : tk_le;
            } else if (n == '-') {
                t.type = take(tk_newslot);
            } else if (n == '<') {
                t.type = take(tk_shl);
            } else if (n == '/') {
                t.type = take(tk_attr_open);
            } else {
                t.type = '<';
            }
            break;
        case '>':
            if (n == '=') {
                t.type = take(tk_ge);
            } else if (n == '>') {
                advance();
                t.type = peek() == '>' ? take(tk_ushr) : tk_shr;
            } else {
                t.type = '>';
            }
            break;
        case '&':
            t.type = n == '&' ? take(tk_and) : '&';
            break;
        case '|':
            t.type = n == '|' ? take(tk_or) : '|';
            break;
        case '+':
            t.type = n == '+' ? take(tk_plusplus) : n == '=' ? take(tk_pluseq) : '+';
            break;
        case '-':
            t.type = n == '-' ? take(tk_minusminus) : n == '=' ? take(tk_minuseq) : '-';
            break;
        case '*':
            t.type = n == '=' ? take(tk_muleq) : '*';
            break;
        case '/':
            t.type = n == '=' ? take(tk_diveq) : n == '>' ? take(tk_attr_close) : '/';
            break;
        case '%':
            t.type = n == '=' ? take(tk_modeq) : '%';
            break;
        case ':':
            t.type = n == ':' ? take(tk_doublecolon) : ':';
            break;
        case '.':
            if (n == '.' && peek(1) == '.') {
                advance();
                advance();
                t.type = tk_varparams;
            } else {
                t.type = '.';
            }
            break;
        case '^':
        case '~':
        case ',':
        case ';':
        case '?':
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
        case '@':
            t.type = c;
            break;
        default:
            fail("unexpected character");
        }
    }
    t.end_column = m_column;
    return t;
}

void lexer::read_word(token& t)
{
    size_t start = m_pos;
    while (is_ident_start(peek()) || is_digit(peek())) advance();
    t.text.assign(m_src + start, m_pos - start);
    if (t.text == "__LINE__") {
        t.type = tk_integer;
        t.i = t.line;
        return;
    }
    if (t.text == "__FILE__") {
        t.type = tk_string;
        t.text = m_source;
        return;
    }
    auto it = keywords().find(t.text);
    t.type = it == keywords().end() ? tk_identifier : it->second;
}

void lexer::read_number(token& t)
{
    size_t start = m_pos;
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
        advance();
        advance();
        uint32_t n = 0;
        int digits = 0;
        while (is_hex(peek())) {
            n = n * 16 + static_cast<uint32_t>(hex_value(advance()));
            if (++digits > 8) fail("too many digits for an Hex number");
        }
        t.type = tk_integer;
        t.i = static_cast<integer>(n);
        return;
    }
    bool is_float = false;
    while (is_digit(peek())) advance();
    if (peek() == '.') {
        is_float = true;
        advance();
        while (is_digit(peek())) advance();
    }
    if (peek() == 'e' || peek() == 'E') {
        int sign = peek(1) == '+' || peek(1) == '-';
        if (!is_digit(peek(1 + sign))) fail("exponent expected");
        is_float = true;
        advance();
        if (sign) advance();
        while (is_digit(peek())) advance();
    }
    if (is_ident_start(peek())) fail("invalid numeric format");
    std::string text(m_src + start, m_pos - start);
    if (is_float) {
        t.type = tk_float;
        t.f = static_cast<real>(std::strtod(text.c_str(), nullptr));
        return;
    }
    t.type = tk_integer;
    bool octal = text.size() > 1 && text[0] == '0' && text.find_first_of("89") == std::string::npos;
    uint64_t n = 0;
    for (char d : text) n = n * (octal ? 8 : 10) + static_cast<uint64_t>(d - '0');
    t.i = static_cast<integer>(static_cast<uint32_t>(n));
}

void lexer::read_escape(std::string& out)
{
    advance(); // the backslash
    int c = advance();
    switch (c) {
    case 't':
        out += '\t';
        break;
    case 'a':
        out += '\a';
        break;
    case 'b':
        out += '\b';
        break;
    case 'n':
        out += '\n';
        break;
    case 'r':
        out += '\r';
        break;
    case 'v':
        out += '\v';
        break;
    case 'f':
        out += '\f';
        break;
    case '0':
        out += '\0';
        break;
    case '\\':
        out += '\\';
        break;
    case '"':
        out += '"';
        break;
    case '\'':
        out += '\'';
        break;
    case 'x': {
        if (!is_hex(peek())) fail("hexadecimal number expected");
        int n = 0;
        for (int i = 0; i < 2 && is_hex(peek()); i++) n = n * 16 + hex_value(advance());
        out += static_cast<char>(n);
        break;
    }
    case 'u':
    case 'U': {
        int max = c == 'u' ? 4 : 8;
        if (!is_hex(peek())) fail("hexadecimal number expected");
        uint32_t n = 0;
        for (int i = 0; i < max && is_hex(peek()); i++)
            n = n * 16 + static_cast<uint32_t>(hex_value(advance()));
        put_utf8(out, n);
        break;
    }
    default:
        fail("unrecognised escaper char");
    }
}

void lexer::read_string(token& t, int quote, bool verbatim)
{
    std::string s;
    for (;;) {
        int c = peek();
        if (c < 0) fail("unfinished string");
        if (c == '\n' && !verbatim) fail("newline in a constant");
        if (c == quote) {
            advance();
            if (verbatim && peek() == quote) {
                advance();
                s += static_cast<char>(quote);
                continue;
            }
            break;
        }
        if (c == '\\' && !verbatim) {
            read_escape(s);
            continue;
        }
        s += static_cast<char>(advance());
    }
    if (quote == '\'') {
        if (s.empty()) fail("empty constant");
        if (s.size() > 1) fail("constant too long");
        t.type = tk_integer;
        t.i = static_cast<integer>(static_cast<signed char>(s[0])); // '\xff' is -1, as s[i] reads it
        return;
    }
    t.type = tk_string;
    t.text = std::move(s);
}

std::string lexer::token_text(int type)
{
    if (type < 256) return std::string(1, static_cast<char>(type));
    switch (type) {
    case tk_eof:
        return "end of file";
    case tk_identifier:
        return "IDENTIFIER";
    case tk_integer:
        return "INTEGER";
    case tk_float:
        return "FLOAT";
    case tk_string:
        return "STRING_LITERAL";
    case tk_eq:
        return "==";
    case tk_ne:
        return "!=";
    case tk_le:
        return "<=";
    case tk_ge:
        return ">=";
    case tk_and:
        return "&&";
    case tk_or:
        return "||";
    case tk_newslot:
        return "<-";
    case tk_shl:
        return "<<";
    case tk_shr:
        return ">>";
    case tk_ushr:
        return ">>>";
    case tk_plusplus:
        return "++";
    case tk_minusminus:
        return "--";
    case tk_pluseq:
        return "+=";
    case tk_minuseq:
        return "-=";
    case tk_muleq:
        return "*=";
    case tk_diveq:
        return "/=";
    case tk_modeq:
        return "%=";
    case tk_3way:
        return "<=>";
    case tk_doublecolon:
        return "::";
    case tk_varparams:
        return "...";
    case tk_attr_open:
        return "</";
    case tk_attr_close:
        return "/>";
    default:
        break;
    }
    for (const auto& k : keywords()) {
        if (k.second == type) return k.first;
    }
    return "?";
}

} // namespace engine::core
