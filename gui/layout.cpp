#include "layout.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxSizer* min_width(wxWindow* window, int width)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(width, 0);
    box->Add(window, 1, wxEXPAND);
    return box;
}

wxStaticText* counter_new(wxWindow* parent)
{
    auto* counter = new wxStaticText(parent, wxID_ANY, counter_initial_text, wxDefaultPosition, wxDefaultSize,
                                     wxST_NO_AUTORESIZE | wxALIGN_RIGHT);
    counter->SetFont(counter_font());
    // The longest text the counter shows below 1 GiB and a day.
    wxSize widest = counter->GetTextExtent("100%  1023.9/1024.0 MiB  1023.9 KiB/s  0:00:00 left");
    counter->SetMinSize(wxSize(widest.x + 2, widest.y));
    return counter;
}

wxFont counter_font()
{
    return wxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(), wxFONTFAMILY_TELETYPE,
                  wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}
