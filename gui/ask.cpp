#include "ask.h"

#include <wx/msgdlg.h>

#include "text.h"

namespace {

bool ask_dialog(wxWindow* parent, const std::string& text)
{
    wxMessageDialog dialog(parent, text_to_wx(text), "romulet", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    return dialog.ShowModal() == wxID_YES;
}

ask_fn current = ask_dialog;

} // namespace

bool ask_yes_no(wxWindow* parent, const std::string& text)
{
    return current(parent, text);
}

ask_fn ask_install(ask_fn answer)
{
    ask_fn previous = current;
    current = answer ? answer : ask_dialog;
    return previous;
}
