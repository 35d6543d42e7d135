// The lexer: source bytes to tokens, one token of lookahead kept by the
// parser. It records whether a line break preceded each token, since a line
// break ends a statement.
#pragma once

#include <string>

#include "engine/core/vm.h"

namespace engine::core {

enum token_type : int {
    tk_eof = 256,
    tk_identifier,
    tk_integer,
    tk_float,
    tk_string,
    // operators of more than one character
    tk_eq,
    tk_ne,
    tk_le,
    tk_ge,
    tk_and,
    tk_or,
    tk_newslot,
    tk_shl,
    tk_shr,
    tk_ushr,
    tk_plusplus,
    tk_minusminus,
    tk_pluseq,
    tk_minuseq,
    tk_muleq,
    tk_diveq,
    tk_modeq,
    tk_3way,
    tk_doublecolon,
    tk_varparams,
    tk_attr_open,
    tk_attr_close,
    // keywords
    tk_while,
    tk_do,
    tk_if,
    tk_else,
    tk_break,
    tk_continue,
    tk_return,
    tk_null,
    tk_function,
    tk_local,
    tk_for,
    tk_foreach,
    tk_in,
    tk_typeof,
    tk_base,
    tk_delete,
    tk_try,
    tk_catch,
    tk_throw,
    tk_clone,
    tk_yield,
    tk_resume,
    tk_switch,
    tk_case,
    tk_default,
    tk_this,
    tk_class,
    tk_extends,
    tk_constructor,
    tk_instanceof,
    tk_true,
    tk_false,
    tk_static,
    tk_enum,
    tk_const,
};

// Compile errors report columns as the classic compiler does: on every line
// after the first one more than the character's place, since it counts the
// line feed as the next line's first column.
inline int reported_column(int line, int column)
{
    return line > 1 ? column + 1 : column;
}

// A compile error: message, and the line and column where it was noticed.
// `fatal` ones (nesting too deep) end the compile at once.
struct compile_error {
    std::string message;
    int line;
    int column;
    bool fatal = false;
};

struct token {
    int type = tk_eof;
    int line = 1;
    int column = 1;     // where the token starts
    int end_column = 1; // just past its end
    bool newline_before = false;
    integer i = 0;
    real f = 0;
    std::string text; // identifier name or string contents
};

class lexer {
public:
    lexer(const char* src, size_t len, std::string source_name);
    // Reads the next token. Errors throw compile_error.
    token next();
    int line() const { return m_line; }
    int column() const { return m_column; }
    static std::string token_text(int type);

private:
    int peek(size_t ahead = 0) const
    {
        return m_pos + ahead < m_len ? static_cast<unsigned char>(m_src[m_pos + ahead]) : -1;
    }
    int advance();
    [[noreturn]] void fail(const std::string& msg) const;
    void skip_space(bool& newline);
    void read_number(token& t);
    void read_string(token& t, int quote, bool verbatim);
    void read_escape(std::string& out);
    void read_word(token& t);

    const char* m_src;
    size_t m_len;
    size_t m_pos = 0;
    int m_line = 1;
    int m_column = 1;
    std::string m_source;
};

} // namespace engine::core
