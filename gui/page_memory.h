// What a page remembers of a job's inputs from one run to the next, in the
// settings file: the board script, the file and its folder, under the keys
// "<prefix>.script", "<prefix>.file" and "<prefix>.folder".
#pragma once

#include <string>

class wxChoice;
class wxFileConfig;
class wxFilePickerCtrl;

struct input_memory {
    const char* prefix; // "dump", "program", "workram.read", "workram.write"
    wxChoice* script;
    wxFilePickerCtrl* picker;
};

// GUI thread, at construction once the script list is filled: selects the
// remembered script when it is listed, puts the remembered file into the
// field and starts the picker's dialog in the remembered folder.
void input_memory_restore(wxFileConfig& config, const input_memory& memory);
// GUI thread, at close: the selected script, the field's text and the
// absolute folder of that file (kept when the field is empty).
void input_memory_save(wxFileConfig& config, const input_memory& memory);

// `name` with `extension` (".nes") added when it has none and no file of
// that very name exists; otherwise `name` unchanged.
std::string name_with_extension(const std::string& name, const char* extension);
