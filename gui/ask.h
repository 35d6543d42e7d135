// Yes/no questions to the user, as a modal dialog. Tests install their own
// answer so that no dialog can ever wait for a click that does not come.
#pragma once

#include <string>

class wxWindow;

// The question `text` (UTF-8, one or two sentences) over `parent`; true for
// yes. The dialog's default answer is no. GUI thread.
bool ask_yes_no(wxWindow* parent, const std::string& text);

// Who answers: the standard one shows the dialog. Returns the previous;
// null installs the standard one again.
using ask_fn = bool (*)(wxWindow* parent, const std::string& text);
ask_fn ask_install(ask_fn answer);
