#include "args.h"

#include <algorithm>

namespace {

const option_def* by_name(const std::vector<option_def>& options, const std::string& name)
{
    for (const option_def& s : options)
        if (name == s.name) return &s;
    return nullptr;
}

const option_def* by_letter(const std::vector<option_def>& options, char letter)
{
    for (const option_def& s : options)
        if (s.letter != 0 && s.letter == letter) return &s;
    return nullptr;
}

void store(parsed_args* out, const option_def& s, const std::string& value)
{
    if (s.value)
        out->values[s.name] = value;
    else
        out->flags[s.name] = true;
}

} // namespace

bool args_parse(const std::vector<std::string>& args, const std::vector<option_def>& options,
                parsed_args* out, std::string* error)
{
    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_ended || a.size() < 2 || a[0] != '-') {
            out->positional.push_back(a);
            continue;
        }
        if (a == "--") {
            options_ended = true;
            continue;
        }
        if (a[1] == '-') {
            std::string name = a.substr(2);
            std::string value;
            bool inline_value = false;
            if (size_t eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                inline_value = true;
            }
            const option_def* s = by_name(options, name);
            if (!s) {
                *error = "unknown option '--" + name + "'";
                return false;
            }
            if (!s->value) {
                if (inline_value) {
                    *error = "option '--" + name + "' takes no value";
                    return false;
                }
                store(out, *s, "");
                continue;
            }
            if (!inline_value) {
                if (i + 1 >= args.size()) {
                    *error = "option '--" + name + "' needs a value (" + s->value + ")";
                    return false;
                }
                value = args[++i];
            }
            store(out, *s, value);
            continue;
        }
        // One or more short options; the first that takes a value takes the
        // rest of the word, or the next word.
        for (size_t k = 1; k < a.size(); ++k) {
            const option_def* s = by_letter(options, a[k]);
            if (!s) {
                *error = std::string("unknown option '-") + a[k] + "'";
                return false;
            }
            if (!s->value) {
                store(out, *s, "");
                continue;
            }
            std::string value = a.substr(k + 1);
            if (value.empty()) {
                if (i + 1 >= args.size()) {
                    *error = std::string("option '-") + a[k] + "' needs a value (" + s->value + ")";
                    return false;
                }
                value = args[++i];
            }
            store(out, *s, value);
            break;
        }
    }
    return true;
}

std::string args_help(const std::vector<option_def>& options)
{
    std::vector<std::string> left;
    size_t width = 0;
    for (const option_def& s : options) {
        std::string l = "  ";
        l += s.letter ? std::string("-") + s.letter + ", " : "    ";
        l += std::string("--") + s.name;
        if (s.value) l += std::string(" ") + s.value;
        width = std::max(width, l.size());
        left.push_back(l);
    }
    std::string text;
    for (size_t i = 0; i < options.size(); ++i)
        text += left[i] + std::string(width - left[i].size() + 2, ' ') + options[i].help + "\n";
    return text;
}
