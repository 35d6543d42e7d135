// The text field of a file picker that names a file a job will write, and
// the question before a typed name replaces a file. A name chosen through
// Browse needs no question: the picker's own dialog asked already.
#pragma once

#include <string>

class wxFilePickerCtrl;
class wxWindow;

class file_field {
public:
    // GUI thread; `picker` outlives this object.
    explicit file_field(wxFilePickerCtrl* picker);

    // What the text field holds, UTF-8.
    std::string text() const;
    // True when the job may write `text()`: no file of that name exists, it
    // was chosen through Browse, or the user answered yes to replacing it.
    bool replace_allowed(wxWindow* parent) const;

private:
    wxFilePickerCtrl* m_picker;
    std::string m_browsed; // the last name Browse's dialog returned
};
