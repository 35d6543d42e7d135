#include "layout.h"

#include <wx/settings.h>
#include <wx/sizer.h>

wxSizer* min_width(wxWindow* window, int width)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(width, 0);
    box->Add(window, 1, wxEXPAND);
    return box;
}

wxFont counter_font()
{
    return wxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(), wxFONTFAMILY_TELETYPE,
                  wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}
