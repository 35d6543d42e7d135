// The parser: a single pass from tokens to bytecode through the emitter.
// Expressions are parsed into descriptors that stay unloaded while they may
// still become the target of an assignment, an increment, a call or a
// delete. Errors are recorded, the parser resynchronises at the next
// statement boundary and goes on, and the compile fails at the end.

#include <memory>

#include "engine/core/code.h"
#include "engine/core/lexer.h"

namespace engine::core {
namespace {

constexpr int max_nesting = 600;
// One report, as the classic compiler gives: what follows a first error is
// mostly its echo.
constexpr size_t max_errors = 1;

enum class ek { value, local, upval, global, field, fieldk };

// An expression not yet loaded. local/upval: index is the slot or upvalue;
// global and fieldk: index is the name's constant; field: object and key
// are on the stack; fieldk: the object is.
struct expr {
    ek kind = ek::value;
    int index = 0;
    bool base = false; // the object is `base`: calls pass the current `this`
};

class parser {
public:
    parser(vm* v, const char* src, size_t len, const char* name, compile_result& out)
        : m_vm(v), m_lex(src, len, name), m_out(out)
    {
        m_source = str_new(v, name);
    }

    proto_obj* parse_chunk();

private:
    // ---- tokens
    void advance()
    {
        if (m_tok.type == '{')
            m_braces++;
        else if (m_tok.type == '}')
            m_braces--;
        m_prev = m_tok;
        if (m_fs != nullptr) m_fs->m_line = m_prev.line;
        m_tok = m_lex.next();
    }
    bool check(int t) const { return m_tok.type == t; }
    bool accept(int t)
    {
        if (!check(t)) return false;
        advance();
        return true;
    }
    void expect(int t)
    {
        if (!check(t)) fail("expected '" + lexer::token_text(t) + "'");
        advance();
    }
    [[noreturn]] void fail(const std::string& msg) const
    {
        // at the token's last character, as the classic compiler reports it
        int last = m_tok.end_column > m_tok.column + 1 ? m_tok.end_column - 1 : m_tok.column;
        throw compile_error{msg, m_tok.line, reported_column(m_tok.line, last)};
    }
    string_obj* intern(const std::string& s) { return str_new(m_vm, s); }
    // `base` is a keyword of 3.x but a plain name in 2.2 scripts.
    string_obj* expect_name()
    {
        if (check(tk_base)) {
            advance();
            return intern("base");
        }
        if (!check(tk_identifier)) fail("expected 'IDENTIFIER'");
        string_obj* s = intern(m_tok.text);
        advance();
        return s;
    }
    // A method's name: a name, or `constructor` (function constructor(x) in
    // a class body, function T::constructor(x) outside it).
    string_obj* method_name()
    {
        if (accept(tk_constructor)) return intern("constructor");
        return expect_name();
    }
    // A member name after '.': identifiers, and keywords used as names.
    string_obj* member_name()
    {
        if (m_tok.type >= tk_while || check(tk_identifier)) {
            std::string s = check(tk_identifier) ? m_tok.text : lexer::token_text(m_tok.type);
            advance();
            return intern(s);
        }
        fail("expected 'IDENTIFIER'");
    }
    bool end_of_statement() const
    {
        return check(';') || check('}') || check(tk_eof) || m_tok.newline_before;
    }
    void record(const compile_error& e);
    void synchronize(int start_line, int start_column, int braces);

    // ---- statements
    void statement_list(int terminator);
    void statement();
    void block();
    void local_statement();
    void if_statement();
    void while_statement();
    void do_statement();
    void for_statement();
    void foreach_statement();
    void switch_statement();
    void try_statement();
    void return_statement();
    void jump_statement(bool is_break);
    void function_statement();
    void class_statement();
    void enum_statement();
    void const_statement();
    void loop_body(int continue_target);

    // ---- expressions
    void comma_expression();
    expr expression();
    expr binary(int min_prec);
    expr unary();
    expr postfix();
    expr primary();
    expr name_expression(string_obj* name);
    void discharge(expr& e);
    void load(expr e) { discharge(e); }
    void assignment(expr& e, int op);
    void increment(expr& e, int delta, bool prefix);
    void call(expr& e);
    void table_literal(int terminator);
    void array_literal();
    void function_literal(string_obj* name, bool lambda);
    void class_body();
    value constant_literal();
    void emit_constant(const value& v);
    void emit_key(string_obj* s)
    {
        m_fs->emit(op_const_, m_fs->string_constant(std::string(s->data, s->len)));
    }

    vm* m_vm;
    lexer m_lex;
    compile_result& m_out;
    string_obj* m_source;
    func_state* m_fs = nullptr;
    token m_tok;
    token m_prev;
    int m_nesting = 0;
    bool m_panic = false; // an error was reported; quiet until a statement parses
    int m_braces = 0;     // '{' consumed minus '}' consumed
};

struct nesting_guard {
    int& n;
    nesting_guard(int& counter, int line) : n(counter)
    {
        if (++n > max_nesting) {
            --n;
            throw compile_error{"expression too complex", line, 0, true};
        }
    }
    ~nesting_guard() { --n; }
};

void parser::record(const compile_error& e)
{
    if (m_panic || m_out.reports.size() >= max_errors) return;
    m_panic = true;
    if (m_out.message.empty()) m_out.message = e.message;
    std::string src(m_source->data, m_source->len);
    m_out.reports.push_back(src + " line = (" + std::to_string(e.line) + ") column = (" +
                            std::to_string(e.column) + ") : error " + e.message);
}

// Skips to the start of the next statement at the brace depth where the
// failed one began: past a ';', or to a token that begins a line, a '}' or
// the end. Always moves past the failing token.
void parser::synchronize(int start_line, int start_column, int braces)
{
    bool moved = m_tok.line != start_line || m_tok.column != start_column;
    for (;;) {
        try {
            if (check(tk_eof)) return;
            bool level = m_braces <= braces;
            if (moved && level && (check('}') || m_tok.newline_before)) return;
            if (level && check(';')) {
                advance();
                return;
            }
            advance();
            moved = true;
        } catch (const compile_error&) {
            moved = true; // a bad token while skipping: keep skipping
        }
    }
}

proto_obj* parser::parse_chunk()
{
    proto_obj* p = proto_new(m_vm);
    p->source = m_source;
    p->name = intern("main");
    p->varargs = 1;
    p->params = 1;
    p->debug = m_vm->g->debug_info;
    func_state fs(m_vm, nullptr, p);
    m_fs = &fs;
    fs.adjust(1);
    fs.declare_local(intern("this"));
    fs.adjust(1);
    fs.declare_local(intern("vargv"));
    try {
        advance();
    } catch (const compile_error& e) {
        record(e);
        synchronize(0, 0, 0);
    }
    try {
        statement_list(tk_eof);
    } catch (const compile_error& e) { // fatal: nothing more is parsed
        m_panic = false;
        record(e);
        m_fs = nullptr;
        return nullptr;
    }
    fs.emit(op_returnnull);
    fs.finish();
    m_fs = nullptr;
    return m_out.reports.empty() ? p : nullptr;
}

// ==== statements

// statements -> { statement [';' | newline] }
void parser::statement_list(int terminator)
{
    while (!check(terminator) && !check(tk_eof)) {
        func_state* fs = m_fs;
        size_t locals = fs->m_actives.size();
        size_t breakables = fs->m_breakables.size();
        int depth = fs->m_depth;
        int traps = fs->m_traps;
        int line = m_tok.line;
        int column = m_tok.column;
        int braces = m_braces;
        try {
            statement();
            if (m_prev.type != '}' && m_prev.type != ';') {
                if (check(';'))
                    advance();
                else if (!end_of_statement())
                    fail("end of statement expected (; or lf)");
            }
            m_panic = false;
        } catch (const compile_error& e) {
            if (e.fatal) throw;
            record(e);
            m_fs = fs;
            while (fs->m_actives.size() > locals) fs->m_actives.pop_back();
            fs->m_breakables.resize(breakables);
            fs->m_depth = depth;
            fs->m_traps = traps;
            synchronize(line, column, braces);
        }
    }
}

// statement -> one of the forms below, or an expression
void parser::statement()
{
    nesting_guard guard(m_nesting, m_tok.line);
    if (m_fs->m_proto->debug && m_tok.line != m_fs->m_hook_line) {
        m_fs->m_hook_line = m_tok.line;
        m_fs->m_line = m_tok.line;
        m_fs->emit(op_line, m_tok.line);
    }
    switch (m_tok.type) {
    case ';':
        advance();
        break;
    case '{':
        block();
        break;
    case tk_local:
        local_statement();
        break;
    case tk_if:
        if_statement();
        break;
    case tk_while:
        while_statement();
        break;
    case tk_do:
        do_statement();
        break;
    case tk_for:
        for_statement();
        break;
    case tk_foreach:
        foreach_statement();
        break;
    case tk_switch:
        switch_statement();
        break;
    case tk_try:
        try_statement();
        break;
    case tk_return:
        return_statement();
        break;
    case tk_break:
        jump_statement(true);
        break;
    case tk_continue:
        jump_statement(false);
        break;
    case tk_function:
        function_statement();
        break;
    case tk_class:
        class_statement();
        break;
    case tk_enum:
        enum_statement();
        break;
    case tk_const:
        const_statement();
        break;
    case tk_yield: {
        advance();
        m_fs->m_proto->generator = 1;
        if (end_of_statement())
            m_fs->emit(op_null);
        else
            load(expression());
        m_fs->emit(op_yield);
        break;
    }
    case tk_throw:
        advance();
        load(expression());
        m_fs->emit(op_throw_);
        break;
    default:
        comma_expression();
        m_fs->emit_pop();
        break;
    }
}

// block -> '{' statements '}'
void parser::block()
{
    expect('{');
    size_t locals = m_fs->m_actives.size();
    statement_list('}');
    expect('}');
    m_fs->close_locals(locals);
}

// local_statement -> 'local' NAME ['=' expr] {',' NAME ['=' expr]}
//                  | 'local' 'function' NAME funcbody
void parser::local_statement()
{
    advance();
    if (accept(tk_function)) {
        string_obj* name = expect_name();
        function_literal(name, false);
        m_fs->declare_local(name);
        return;
    }
    do {
        string_obj* name = expect_name();
        if (accept('='))
            load(expression());
        else
            m_fs->emit(op_null);
        m_fs->declare_local(name);
    } while (accept(','));
}

// if_statement -> 'if' '(' expr ')' statement ['else' statement]
void parser::if_statement()
{
    advance();
    expect('(');
    load(expression());
    expect(')');
    int jf = m_fs->emit_jump(op_jmpf);
    size_t locals = m_fs->m_actives.size();
    statement();
    m_fs->close_locals(locals);
    // `if (c) x = 1; else ...`: the ';' belongs to the statement
    if (check(';') && m_prev.type != '}') {
        token save = m_tok;
        advance();
        if (!check(tk_else)) {
            m_prev = save; // the ';' ends the if; statement_list sees it consumed
            m_fs->patch_here(jf);
            return;
        }
    }
    if (accept(tk_else)) {
        int je = m_fs->emit_jump(op_jmp);
        m_fs->patch_here(jf);
        statement();
        m_fs->close_locals(locals);
        m_fs->patch_here(je);
    } else {
        m_fs->patch_here(jf);
    }
}

// Compiles a loop body as a breakable; continue jumps to continue_target
// (-1: patched by the caller through the returned breakable).
void parser::loop_body(int continue_target)
{
    func_state* fs = m_fs;
    fs->m_breakables.push_back({true, fs->m_depth, fs->m_traps, fs->m_actives.size(), {}, {}});
    size_t locals = fs->m_actives.size();
    statement();
    if (check(';') && m_prev.type != '}') advance();
    fs->close_locals(locals);
    if (continue_target >= 0) {
        for (int j : fs->m_breakables.back().continues) fs->patch_to(j, continue_target);
        fs->m_breakables.back().continues.clear();
    }
}

// while_statement -> 'while' '(' expr ')' statement
void parser::while_statement()
{
    advance();
    func_state* fs = m_fs;
    fs->mark_target();
    int start = fs->here();
    expect('(');
    load(expression());
    expect(')');
    int exit = fs->emit_jump(op_jmpf);
    loop_body(start);
    fs->emit_loop(start);
    fs->patch_here(exit);
    for (int j : fs->m_breakables.back().breaks) fs->patch_here(j);
    fs->m_breakables.pop_back();
}

// do_statement -> 'do' statement 'while' '(' expr ')'
void parser::do_statement()
{
    advance();
    func_state* fs = m_fs;
    fs->mark_target();
    int start = fs->here();
    loop_body(-1);
    fs->mark_target();
    for (int j : fs->m_breakables.back().continues) fs->patch_here(j);
    expect(tk_while);
    expect('(');
    load(expression());
    expect(')');
    int exit = fs->emit_jump(op_jmpf);
    fs->emit_loop(start);
    fs->patch_here(exit);
    for (int j : fs->m_breakables.back().breaks) fs->patch_here(j);
    fs->m_breakables.pop_back();
}

// for_statement -> 'for' '(' [local_statement | comma_expr] ';' [expr] ';'
//                  [comma_expr] ')' statement
void parser::for_statement()
{
    advance();
    func_state* fs = m_fs;
    size_t outer = fs->m_actives.size();
    expect('(');
    if (check(tk_local)) {
        local_statement();
    } else if (!check(';')) {
        comma_expression();
        fs->emit_pop();
    }
    expect(';');
    fs->mark_target();
    int cond = fs->here();
    int exit = -1;
    if (!check(';')) {
        load(expression());
        exit = fs->emit_jump(op_jmpf);
    }
    expect(';');
    int step = cond;
    int to_body = -1;
    if (!check(')')) {
        to_body = fs->emit_jump(op_jmp);
        fs->mark_target();
        step = fs->here();
        comma_expression();
        fs->emit_pop();
        fs->emit_loop(cond);
        fs->patch_here(to_body);
    }
    expect(')');
    loop_body(step);
    fs->emit_loop(step);
    if (exit >= 0) fs->patch_here(exit);
    fs->mark_target();
    for (int j : fs->m_breakables.back().breaks) fs->patch_here(j);
    fs->m_breakables.pop_back();
    fs->close_locals(outer);
}

// foreach_statement -> 'foreach' '(' [NAME ','] NAME 'in' expr ')' statement
void parser::foreach_statement()
{
    advance();
    func_state* fs = m_fs;
    size_t outer = fs->m_actives.size();
    expect('(');
    string_obj* first = expect_name();
    string_obj* key = nullptr;
    string_obj* val = first;
    if (accept(',')) {
        key = first;
        val = expect_name();
    }
    expect(tk_in);
    load(expression());
    expect(')');
    uint32_t slot = fs->declare_local(intern("@container"));
    if (slot > 250) fail("too many local variables");
    fs->emit(op_null);
    fs->declare_local(intern("@iterator"));
    fs->emit(op_null);
    fs->declare_local(key != nullptr ? key : intern("@index"));
    fs->emit(op_null);
    fs->declare_local(val);
    fs->mark_target();
    int start = fs->here();
    int step = fs->emit2(op_foreach, slot, 0, 0);
    int gen = fs->emit2(op_foreachgen, slot, 0, 0);
    loop_body(start);
    fs->emit_loop(start);
    fs->patch_here(step);
    fs->patch_here(gen);
    for (int j : fs->m_breakables.back().breaks) fs->patch_here(j);
    fs->m_breakables.pop_back();
    fs->close_locals(outer);
}

// switch_statement -> 'switch' '(' expr ')' '{' {'case' expr ':' statements}
//                     ['default' ':' statements] '}'
void parser::switch_statement()
{
    advance();
    func_state* fs = m_fs;
    size_t outer = fs->m_actives.size();
    expect('(');
    load(expression());
    expect(')');
    uint32_t subject = fs->declare_local(intern("@switch"));
    expect('{');
    fs->m_breakables.push_back({false, fs->m_depth, fs->m_traps, fs->m_actives.size(), {}, {}});
    int fail_jump = -1;
    int body_jump = -1;
    auto case_body = [&] {
        size_t locals = fs->m_actives.size();
        while (!check(tk_case) && !check(tk_default) && !check('}') && !check(tk_eof)) {
            statement();
            if (m_prev.type != '}' && m_prev.type != ';') {
                if (check(';'))
                    advance();
                else if (!end_of_statement())
                    fail("end of statement expected (; or lf)");
            }
        }
        fs->close_locals(locals);
    };
    while (accept(tk_case)) {
        if (fail_jump >= 0) fs->patch_here(fail_jump);
        fs->emit(op_getlocal, static_cast<int32_t>(subject));
        load(expression());
        expect(':');
        fs->emit(op_eq);
        fail_jump = fs->emit_jump(op_jmpf);
        if (body_jump >= 0) fs->patch_here(body_jump);
        case_body();
        body_jump = fs->emit_jump(op_jmp);
    }
    if (accept(tk_default)) {
        expect(':');
        if (fail_jump >= 0) fs->patch_here(fail_jump);
        fail_jump = -1;
        if (body_jump >= 0) fs->patch_here(body_jump);
        body_jump = -1;
        case_body();
    }
    if (!check('}')) fail("expected '}'");
    advance();
    if (fail_jump >= 0) fs->patch_here(fail_jump);
    if (body_jump >= 0) fs->patch_here(body_jump);
    fs->mark_target();
    for (int j : fs->m_breakables.back().breaks) fs->patch_here(j);
    fs->m_breakables.pop_back();
    fs->close_locals(outer);
}

// try_statement -> 'try' statement 'catch' '(' NAME ')' statement
void parser::try_statement()
{
    advance();
    func_state* fs = m_fs;
    int trap = fs->emit_jump(op_pushtrap);
    fs->m_traps++;
    size_t locals = fs->m_actives.size();
    statement();
    fs->close_locals(locals);
    fs->m_traps--;
    fs->emit(op_poptrap, 1);
    int done = fs->emit_jump(op_jmp);
    fs->patch_here(trap);
    expect(tk_catch);
    expect('(');
    string_obj* name = expect_name();
    expect(')');
    fs->adjust(1); // the error value the VM pushes
    fs->declare_local(name);
    statement();
    fs->close_locals(locals);
    fs->patch_here(done);
}

// return_statement -> 'return' [expr]
void parser::return_statement()
{
    advance();
    func_state* fs = m_fs;
    if (end_of_statement()) {
        fs->emit(op_returnnull);
        return;
    }
    load(expression());
    // the last instruction, even when a jump lands after it: the op_return
    // that follows still serves the jumps
    if (op_of(fs->m_proto->code.back()) == op_call && fs->m_traps == 0 && !fs->m_proto->generator) {
        uint32_t& last = fs->m_proto->code.back();
        last = encode(op_tailcall, static_cast<int32_t>(arg_a(last)));
    }
    fs->emit(op_return_);
}

// jump_statement -> 'break' | 'continue'
void parser::jump_statement(bool is_break)
{
    advance();
    func_state* fs = m_fs;
    breakable* target = nullptr;
    for (size_t i = fs->m_breakables.size(); i-- > 0;) {
        if (is_break || fs->m_breakables[i].is_loop) {
            target = &fs->m_breakables[i];
            break;
        }
    }
    if (target == nullptr)
        fail(is_break ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
    if (fs->any_captured(target->locals))
        fs->emit(op_closeupv, static_cast<int32_t>(fs->m_actives[target->locals].slot));
    if (fs->m_traps > target->traps) fs->emit(op_poptrap, fs->m_traps - target->traps);
    int depth = fs->m_depth;
    int drop = depth - target->depth;
    if (drop > 0) fs->emit_effect(op_popn, drop, 0);
    int j = fs->emit_jump(op_jmp);
    (is_break ? target->breaks : target->continues).push_back(j);
}

// function_statement -> 'function' NAME {'::' NAME} funcbody
void parser::function_statement()
{
    advance();
    func_state* fs = m_fs;
    string_obj* name = expect_name();
    if (!check(tk_doublecolon)) {
        fs->emit(op_getlocal, 0);
        emit_key(name);
    } else {
        expr e = name_expression(name);
        while (accept(tk_doublecolon)) {
            string_obj* part = method_name();
            if (check(tk_doublecolon)) {
                discharge(e);
                e.kind = ek::fieldk;
                e.index = fs->string_constant(std::string(part->data, part->len));
                continue;
            }
            discharge(e);
            emit_key(part);
            name = part;
        }
    }
    function_literal(name, false);
    fs->emit(op_newslot);
    fs->emit_pop();
}

// class_statement -> 'class' NAME {'.' NAME} class_body
void parser::class_statement()
{
    advance();
    func_state* fs = m_fs;
    string_obj* name = expect_name();
    if (!check('.')) {
        fs->emit(op_getlocal, 0);
        emit_key(name);
    } else {
        expr e = name_expression(name);
        while (accept('.')) {
            string_obj* part = expect_name();
            discharge(e);
            if (check('.')) {
                e.kind = ek::fieldk;
                e.index = fs->string_constant(std::string(part->data, part->len));
                continue;
            }
            emit_key(part);
        }
    }
    class_body();
    fs->emit(op_newslot);
    fs->emit_pop();
}

// A literal usable as a constant: number, string, bool or null, with '-'.
value parser::constant_literal()
{
    bool negative = accept('-');
    value v;
    switch (m_tok.type) {
    case tk_integer:
        v = value::make_int(negative ? static_cast<integer>(0u - static_cast<uint32_t>(m_tok.i)) : m_tok.i);
        break;
    case tk_float:
        v = value::make_real(negative ? -m_tok.f : m_tok.f);
        break;
    case tk_string:
        if (negative) fail("scalar expected : integer, float or string");
        v = value::make_obj(intern(m_tok.text));
        break;
    case tk_true:
        v = value::make_bool(true);
        break;
    case tk_false:
        v = value::make_bool(false);
        break;
    case tk_null:
        break;
    default:
        fail("scalar expected : integer, float or string");
    }
    advance();
    return v;
}

// enum_statement -> 'enum' NAME '{' {NAME ['=' constant] [',']} '}'
void parser::enum_statement()
{
    advance();
    string_obj* name = expect_name();
    expect('{');
    table_obj* t = table_new(m_vm);
    table_set(m_vm, m_vm->g->consts, value::make_obj(name), value::make_obj(t));
    // members without a value count from 0 on their own, whatever the
    // valued ones hold: enum { A = 0x8000, B, C } gives B = 0 and C = 1
    integer next = 0;
    while (!check('}')) {
        string_obj* key = expect_name();
        value v;
        if (accept('='))
            v = constant_literal();
        else
            v = value::make_int(next++);
        table_set(m_vm, t, value::make_obj(key), v);
        accept(',');
    }
    expect('}');
}

// const_statement -> 'const' NAME '=' constant
void parser::const_statement()
{
    advance();
    string_obj* name = expect_name();
    expect('=');
    value v = constant_literal();
    table_set(m_vm, m_vm->g->consts, value::make_obj(name), v);
}

// ==== expressions

void parser::discharge(expr& e)
{
    func_state* fs = m_fs;
    switch (e.kind) {
    case ek::value:
        break;
    case ek::local:
        fs->emit(op_getlocal, e.index);
        break;
    case ek::upval:
        fs->emit(op_getupv, e.index);
        break;
    case ek::global:
        fs->emit(op_getglobal, e.index);
        break;
    case ek::field:
        fs->emit(op_get);
        break;
    case ek::fieldk:
        fs->emit(op_getk, e.index);
        break;
    }
    e.kind = ek::value;
    e.base = false;
}

void parser::emit_constant(const value& v)
{
    func_state* fs = m_fs;
    switch (v.type) {
    case vt::null:
        fs->emit(op_null);
        break;
    case vt::boolean:
        fs->emit(v.b ? op_true_ : op_false_);
        break;
    case vt::integer:
        if (v.i >= -max_sa - 1 && v.i <= max_sa)
            fs->emit(op_int_, v.i);
        else
            fs->emit(op_const_, fs->constant(v));
        break;
    default:
        fs->emit(op_const_, fs->constant(v));
        break;
    }
}

// comma_expr -> expr {',' expr}; the last value stays
void parser::comma_expression()
{
    load(expression());
    while (accept(',')) {
        m_fs->emit_pop();
        load(expression());
    }
}

// expr -> binary [assign_op expr] | binary '?' expr ':' expr
expr parser::expression()
{
    nesting_guard guard(m_nesting, m_tok.line);
    expr e = binary(1);
    switch (m_tok.type) {
    case '=':
    case tk_newslot:
    case tk_pluseq:
    case tk_minuseq:
    case tk_muleq:
    case tk_diveq:
    case tk_modeq: {
        int op = m_tok.type;
        if (e.kind == ek::value) fail("can't assign expression");
        if (e.base) fail("can't assign expression");
        advance();
        assignment(e, op);
        return e;
    }
    case '?': {
        discharge(e);
        func_state* fs = m_fs;
        advance();
        int jf = fs->emit_jump(op_jmpf);
        load(expression());
        int je = fs->emit_jump(op_jmp);
        fs->adjust(-1);
        fs->patch_here(jf);
        expect(':');
        load(expression());
        fs->patch_here(je);
        return expr{};
    }
    default:
        return e;
    }
}

void parser::assignment(expr& e, int op)
{
    func_state* fs = m_fs;
    opcode arith = op_nop;
    switch (op) {
    case tk_pluseq:
        arith = op_add;
        break;
    case tk_minuseq:
        arith = op_sub;
        break;
    case tk_muleq:
        arith = op_mul;
        break;
    case tk_diveq:
        arith = op_div;
        break;
    case tk_modeq:
        arith = op_mod;
        break;
    default:
        break;
    }
    if (op == tk_newslot) {
        switch (e.kind) {
        case ek::global:
            fs->emit(op_getlocal, 0);
            fs->emit(op_const_, e.index);
            break;
        case ek::fieldk:
            fs->emit(op_const_, e.index);
            break;
        case ek::field:
            break;
        default:
            fail("can't 'create' a local slot");
        }
        load(expression());
        fs->emit(op_newslot);
        e = expr{};
        return;
    }
    switch (e.kind) {
    case ek::local:
        if (arith != op_nop) fs->emit(op_getlocal, e.index);
        load(expression());
        if (arith != op_nop) fs->emit(arith);
        fs->emit(op_setlocal, e.index);
        break;
    case ek::upval:
        if (arith != op_nop) fs->emit(op_getupv, e.index);
        load(expression());
        if (arith != op_nop) fs->emit(arith);
        fs->emit(op_setupv, e.index);
        break;
    case ek::global:
        if (arith != op_nop) fs->emit(op_getglobal, e.index);
        load(expression());
        if (arith != op_nop) fs->emit(arith);
        fs->emit(op_setglobal, e.index);
        break;
    case ek::field:
        if (arith != op_nop) {
            fs->emit(op_dup2);
            fs->emit(op_get);
        }
        load(expression());
        if (arith != op_nop) fs->emit(arith);
        fs->emit(op_set);
        break;
    case ek::fieldk:
        if (arith != op_nop) {
            fs->emit(op_dup);
            fs->emit(op_getk, e.index);
        }
        load(expression());
        if (arith != op_nop) fs->emit(arith);
        fs->emit(op_setk, e.index);
        break;
    case ek::value:
        fail("can't assign expression");
    }
    e = expr{};
}

void parser::increment(expr& e, int delta, bool prefix)
{
    func_state* fs = m_fs;
    switch (e.kind) {
    case ek::local:
        if (e.index < 256) {
            fs->emit2(prefix ? op_incl : op_pincl, static_cast<uint32_t>(e.index), delta, 1);
            break;
        }
        [[fallthrough]];
    case ek::upval:
    case ek::global: {
        opcode get = e.kind == ek::local ? op_getlocal : e.kind == ek::upval ? op_getupv : op_getglobal;
        opcode put = e.kind == ek::local ? op_setlocal : e.kind == ek::upval ? op_setupv : op_setglobal;
        fs->emit(get, e.index);
        if (!prefix) fs->emit(op_dup);
        fs->emit(op_int_, delta);
        fs->emit(op_add);
        fs->emit(put, e.index);
        if (!prefix) fs->emit(op_pop);
        break;
    }
    case ek::fieldk:
        fs->emit(op_const_, e.index);
        [[fallthrough]];
    case ek::field:
        fs->emit(prefix ? op_incf : op_pincf, delta);
        break;
    case ek::value:
        fail("can't assign expression");
    }
    e = expr{};
}

int binary_precedence(int t)
{
    switch (t) {
    case tk_or:
        return 1;
    case tk_and:
        return 2;
    case '|':
        return 3;
    case '^':
        return 4;
    case '&':
        return 5;
    case tk_eq:
    case tk_ne:
    case tk_3way:
        return 6;
    case '<':
    case '>':
    case tk_le:
    case tk_ge:
    case tk_in:
    case tk_instanceof:
        return 7;
    case tk_shl:
    case tk_shr:
    case tk_ushr:
        return 8;
    case '+':
    case '-':
        return 9;
    case '*':
    case '/':
    case '%':
        return 10;
    default:
        return 0;
    }
}

opcode binary_opcode(int t)
{
    switch (t) {
    case '|':
        return op_bor;
    case '^':
        return op_bxor;
    case '&':
        return op_band;
    case tk_eq:
        return op_eq;
    case tk_ne:
        return op_ne;
    case tk_3way:
        return op_cmp3;
    case '<':
        return op_lt;
    case '>':
        return op_gt;
    case tk_le:
        return op_le;
    case tk_ge:
        return op_ge;
    case tk_in:
        return op_in;
    case tk_instanceof:
        return op_instanceof;
    case tk_shl:
        return op_shl;
    case tk_shr:
        return op_shr;
    case tk_ushr:
        return op_ushr;
    case '+':
        return op_add;
    case '-':
        return op_sub;
    case '*':
        return op_mul;
    case '/':
        return op_div;
    default:
        return op_mod;
    }
}

// binary -> unary {binop unary}, by precedence:
//   || < && < | < ^ < & < (== != <=>) < (< > <= >= in instanceof)
//   < (<< >> >>>) < (+ -) < (* / %)
expr parser::binary(int min_prec)
{
    expr left = unary();
    for (;;) {
        int t = m_tok.type;
        int prec = binary_precedence(t);
        if (prec == 0 || prec < min_prec) return left;
        func_state* fs = m_fs;
        discharge(left);
        advance();
        if (t == tk_or || t == tk_and) {
            int j = fs->emit_effect(t == tk_or ? op_orjmp : op_andjmp, 0, -1);
            expr right = binary(prec + 1);
            discharge(right);
            fs->patch_here(j);
        } else {
            expr right = binary(prec + 1);
            discharge(right);
            fs->emit(binary_opcode(t));
        }
        left = expr{};
    }
}

// unary -> ('-' | '!' | '~' | 'typeof' | 'clone' | 'resume') unary
//        | ('++' | '--') postfix | 'delete' postfix | postfix
expr parser::unary()
{
    nesting_guard guard(m_nesting, m_tok.line);
    func_state* fs = m_fs;
    int t = m_tok.type;
    switch (t) {
    case '-': {
        advance();
        expr e = unary();
        discharge(e);
        uint32_t& last = fs->m_proto->code.back();
        if (fs->last_op() == op_int_ && arg_sa(last) != -max_sa - 1) {
            last = encode(op_int_, -arg_sa(last));
        } else {
            fs->emit(op_neg);
        }
        return expr{};
    }
    case '!':
    case '~':
    case tk_typeof:
    case tk_clone:
    case tk_resume: {
        advance();
        expr e = unary();
        discharge(e);
        fs->emit(t == '!'         ? op_not_
                 : t == '~'       ? op_bnot
                 : t == tk_typeof ? op_typeof_
                 : t == tk_clone  ? op_clone
                                  : op_resume);
        return expr{};
    }
    case tk_plusplus:
    case tk_minusminus: {
        advance();
        expr e = postfix();
        if (e.kind == ek::value || e.base) fail("can't assign expression");
        increment(e, t == tk_plusplus ? 1 : -1, true);
        return e;
    }
    case tk_delete: {
        advance();
        expr e = postfix();
        if (e.kind == ek::fieldk)
            fs->emit(op_const_, e.index);
        else if (e.kind != ek::field)
            fail("can't delete an expression");
        fs->emit(op_delete_);
        return expr{};
    }
    default:
        return postfix();
    }
}

// postfix -> primary {'.' NAME | '[' expr ']' | '(' args ')' | '++' | '--'}
expr parser::postfix()
{
    expr e = primary();
    func_state* fs = m_fs;
    for (;;) {
        switch (m_tok.type) {
        case '.': {
            advance();
            bool base = e.base;
            discharge(e);
            string_obj* name = member_name();
            e.kind = ek::fieldk;
            e.index = fs->string_constant(std::string(name->data, name->len));
            e.base = base;
            break;
        }
        case '[': {
            if (m_tok.newline_before && e.kind == ek::value) return e;
            advance();
            discharge(e);
            load(expression());
            expect(']');
            e.kind = ek::field;
            break;
        }
        case '(':
            advance();
            call(e);
            break;
        case tk_plusplus:
        case tk_minusminus:
            if (m_tok.newline_before) return e;
            if (e.kind == ek::value || e.base) fail("can't assign expression");
            {
                int delta = check(tk_plusplus) ? 1 : -1;
                advance();
                increment(e, delta, false);
            }
            return e;
        default:
            return e;
        }
    }
}

// args -> [expr {',' expr}] ')'
void parser::call(expr& e)
{
    func_state* fs = m_fs;
    if (e.base && e.kind == ek::fieldk) {
        fs->emit(op_getk, e.index);
        fs->emit(op_getlocal, 0);
    } else if (e.kind == ek::fieldk) {
        fs->emit(op_prepcallk, e.index);
    } else if (e.kind == ek::field) {
        fs->emit(op_prepcall);
    } else {
        discharge(e);
        fs->emit(op_getlocal, 0);
    }
    int count = 1;
    while (!check(')')) {
        load(expression());
        count++;
        if (!accept(',')) break;
    }
    expect(')');
    fs->emit_effect(op_call, count, -count);
    e = expr{};
}

expr parser::name_expression(string_obj* name)
{
    func_state* fs = m_fs;
    int local = fs->resolve_local(name);
    if (local >= 0)
        return expr{ek::local, static_cast<int>(fs->m_actives[static_cast<size_t>(local)].slot), false};
    int up = fs->resolve_upval(name);
    if (up >= 0) return expr{ek::upval, up, false};
    if (value* c = table_find_str(m_vm->g->consts, name)) {
        value v = *c;
        if (v.type == vt::table && check('.')) {
            advance();
            string_obj* key = member_name();
            value* item = table_find_str(v.t, key);
            if (item == nullptr) fail("invalid enum member '" + std::string(key->data, key->len) + "'");
            v = *item;
        }
        emit_constant(v);
        return expr{};
    }
    return expr{ek::global, fs->string_constant(std::string(name->data, name->len)), false};
}

// primary -> literal | NAME | 'this' | 'base' | '::' NAME | '(' expr ')'
//          | array | table | function | lambda | class | 'delegate' expr ':' expr
expr parser::primary()
{
    func_state* fs = m_fs;
    switch (m_tok.type) {
    case tk_integer:
        emit_constant(value::make_int(m_tok.i));
        advance();
        return expr{};
    case tk_float:
        emit_constant(value::make_real(m_tok.f));
        advance();
        return expr{};
    case tk_string:
        fs->emit(op_const_, fs->string_constant(m_tok.text));
        advance();
        return expr{};
    case tk_null:
        fs->emit(op_null);
        advance();
        return expr{};
    case tk_true:
        fs->emit(op_true_);
        advance();
        return expr{};
    case tk_false:
        fs->emit(op_false_);
        advance();
        return expr{};
    case tk_this:
        advance();
        return expr{ek::local, 0, false};
    case tk_base: {
        advance();
        string_obj* name = intern("base");
        if (fs->resolve_local(name) >= 0 || fs->resolve_upval(name) >= 0) return name_expression(name);
        // 2.2 scripts use `base` as a plain name: assigned to, where 3.x
        // refuses it, it is one (and reading it outside a method finds it)
        if (check(tk_newslot) || check('=')) return name_expression(name);
        fs->emit(op_getbase);
        return expr{ek::value, 0, true};
    }
    case tk_doublecolon: {
        advance();
        fs->emit(op_root);
        string_obj* name = expect_name();
        return expr{ek::fieldk, fs->string_constant(std::string(name->data, name->len)), false};
    }
    case '(': {
        advance();
        comma_expression(); // (a = 5, a + 1): the last one's value
        expect(')');
        return expr{};
    }
    case '[':
        array_literal();
        return expr{};
    case '{':
        table_literal('}');
        return expr{};
    case tk_function:
        advance();
        function_literal(nullptr, false);
        return expr{};
    case '@':
        advance();
        function_literal(nullptr, true);
        return expr{};
    case tk_class:
        advance();
        class_body();
        return expr{};
    case tk_identifier: {
        string_obj* name = intern(m_tok.text);
        advance();
        bool known = fs->resolve_local(name) >= 0;
        if (!known && m_prev.text == "vargc") {
            int slot = fs->resolve_local(intern("vargv"));
            if (slot < 0) fail("vargc is only valid in a function with '...'");
            fs->emit(op_vargc, static_cast<int32_t>(fs->m_actives[static_cast<size_t>(slot)].slot));
            return expr{};
        }
        if (!known && m_prev.text == "delegate" &&
            (check(tk_identifier) || check('{') || check('(') || check(tk_doublecolon) || check(tk_this))) {
            load(binary(1));
            expect(':');
            load(expression());
            fs->emit(op_delegate);
            return expr{};
        }
        return name_expression(name);
    }
    default:
        fail("expression expected");
    }
}

// array -> '[' [expr {[','] expr}] ']'
void parser::array_literal()
{
    func_state* fs = m_fs;
    advance();
    int at = fs->emit(op_newarray, 0);
    int n = 0;
    while (!check(']')) {
        load(expression());
        fs->emit(op_apush);
        n++;
        accept(',');
    }
    expect(']');
    fs->m_proto->code[static_cast<size_t>(at)] = encode(op_newarray, n);
}

// table -> '{' {field [',']} '}'
// field -> NAME '=' expr | '[' expr ']' '=' expr | STRING ':' expr
//        | 'function' NAME funcbody
void parser::table_literal(int terminator)
{
    func_state* fs = m_fs;
    advance();
    int at = fs->emit(op_newtable, 0);
    int n = 0;
    while (!check(terminator)) {
        if (check(tk_function)) {
            advance();
            string_obj* name = expect_name();
            emit_key(name);
            function_literal(name, false);
        } else if (accept('[')) {
            load(expression());
            expect(']');
            expect('=');
            load(expression());
        } else if (check(tk_string)) {
            fs->emit(op_const_, fs->string_constant(m_tok.text));
            advance();
            if (!accept(':')) expect('=');
            load(expression());
        } else {
            string_obj* name = member_name();
            emit_key(name);
            expect('=');
            load(expression());
        }
        fs->emit(op_tslot);
        n++;
        accept(',');
    }
    expect(terminator);
    fs->m_proto->code[static_cast<size_t>(at)] = encode(op_newtable, n);
}

// funcbody -> '(' [param {',' param}] [',' '...'] ')' [':' '(' NAME {',' NAME} ')']
//             ('{' statements '}' | statement | expr for a lambda)
// param -> NAME ['=' expr]
void parser::function_literal(string_obj* name, bool lambda)
{
    nesting_guard guard(m_nesting, m_tok.line);
    func_state* parent = m_fs;
    expect('(');
    std::vector<string_obj*> params;
    int defaults = 0;
    bool varargs = false;
    while (!check(')')) {
        if (accept(tk_varparams)) {
            varargs = true;
            break;
        }
        params.push_back(expect_name());
        if (accept('=')) {
            load(expression());
            defaults++;
        } else if (defaults > 0) {
            fail("expected '='");
        }
        if (!accept(',')) break;
    }
    expect(')');
    std::vector<string_obj*> free_names;
    bool free_list = !lambda && check(':');
    if (!lambda && accept(':')) {
        expect('(');
        while (!check(')')) {
            string_obj* fv = expect_name();
            expr e = name_expression(fv);
            discharge(e);
            free_names.push_back(fv);
            if (!accept(',')) break;
        }
        expect(')');
    }
    proto_obj* p = proto_new(m_vm);
    p->source = m_source;
    p->name = name;
    p->line = m_prev.line;
    p->params = static_cast<uint16_t>(params.size() + 1);
    p->defaults = static_cast<uint16_t>(defaults);
    p->varargs = varargs;
    p->debug = parent->m_proto->debug;
    parent->m_proto->protos.push_back(p);
    int index = static_cast<int>(parent->m_proto->protos.size() - 1);
    {
        func_state fs(m_vm, parent, p);
        fs.m_line = m_prev.line;
        m_fs = &fs;
        fs.adjust(1);
        fs.declare_local(intern("this"));
        for (string_obj* s : params) {
            fs.adjust(1);
            fs.declare_local(s);
        }
        if (varargs) {
            fs.adjust(1);
            fs.declare_local(intern("vargv"));
        }
        for (string_obj* s : free_names) fs.add_free_upval(s);
        fs.m_free_only = free_list || parent->m_free_only; // functions inside one are 2.2 too
        if (lambda) {
            load(expression());
            fs.emit(op_return_);
        } else if (check('{')) {
            advance();
            statement_list('}');
            expect('}');
            fs.emit(op_returnnull);
        } else {
            statement(); // a body of one statement: function min(x, y) return x < y ? x : y;
            fs.emit(op_returnnull);
        }
        fs.finish();
        m_fs = parent;
    }
    parent->emit_effect(op_closure, index, 1 - defaults - static_cast<int>(free_names.size()));
}

// class_body -> ['extends' expr] [attributes] '{' {member [';']} '}'
// member -> [attributes] ['static'] (NAME '=' expr | '[' expr ']' '=' expr
//           | 'function' NAME funcbody | 'constructor' funcbody)
// attributes -> '</' {field [',']} '/>'
void parser::class_body()
{
    func_state* fs = m_fs;
    int flags = 0;
    if (accept(tk_extends)) {
        load(binary(1));
        flags |= 1;
    }
    if (check(tk_attr_open)) {
        table_literal(tk_attr_close);
        flags |= 2;
    }
    fs->emit_effect(op_newclass, flags, 1 - (flags & 1) - (flags >> 1));
    expect('{');
    while (!check('}')) {
        int member = 0;
        if (check(tk_attr_open)) {
            table_literal(tk_attr_close);
            member |= 2;
        }
        if (accept(tk_static)) member |= 1;
        if (accept(tk_function)) {
            string_obj* name = method_name();
            emit_key(name);
            function_literal(name, false);
        } else if (accept(tk_constructor)) {
            string_obj* name = intern("constructor");
            emit_key(name);
            function_literal(name, false);
        } else if (accept('[')) {
            load(expression());
            expect(']');
            expect('=');
            load(expression());
        } else {
            string_obj* name = expect_name();
            emit_key(name);
            expect('=');
            load(expression());
        }
        fs->emit_effect(op_classmember, member, -2 - (member >> 1));
        accept(';');
    }
    expect('}');
}

} // namespace

compile_result compile_source(vm* v, const char* src, size_t len, const char* name)
{
    compile_result out;
    parser p(v, src, len, name, out);
    out.proto = p.parse_chunk();
    return out;
}

} // namespace engine::core
