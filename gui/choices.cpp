#include "choices.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/textctrl.h>

#include "log.h"
#include "text.h"

void script_list_fill(wxChoice* choice, const std::vector<std::string>& patterns, wxTextCtrl* log)
{
    wxDir dir(wxGetCwd());
    choice->Clear();
    if (!dir.IsOpened())
        return;

    std::vector<std::string> names;
    for (const std::string& pattern : patterns) {
        wxString name;
        bool more = dir.GetFirst(&name, wxString::FromUTF8(pattern), wxDIR_FILES);
        while (more) {
            names.push_back(name.utf8_string());
            more = dir.GetNext(&name);
        }
    }

    if (names.empty()) {
        std::string line = "warning: ";
        for (const std::string& pattern : patterns)
            line += pattern + " ";
        line += "script not found.\n";
        log_print(log, "%s", line.c_str());
        return;
    }

    // UTF-8 byte order is code point order: upper case before lower case.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        choice->Append(text_to_wx(name));
    choice->SetSelection(0);
}

void increase_choice_fill(wxChoice* choice)
{
    choice->Clear();
    choice->Append("x1");
    choice->Append("x2");
    choice->Append("x4");
    choice->SetSelection(0);
}

int increase_choice_value(const wxChoice* choice)
{
    switch (choice->GetSelection()) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 11;
    default: return 1;
    }
}

std::string choice_selected_text(const wxChoice* choice)
{
    int n = choice->GetSelection();
    if (n == wxNOT_FOUND)
        return std::string();
    return choice->GetString(static_cast<unsigned>(n)).utf8_string();
}

void choice_select_name(wxChoice* choice, const std::string& name)
{
    if (choice->IsEmpty())
        return;
    int found = choice->FindString(wxString::FromUTF8(name), false);
    choice->SetSelection(found == wxNOT_FOUND ? 0 : found);
}
