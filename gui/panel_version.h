// Layout of the version page: widgets and sizers only; no handlers.
#pragma once

#include <wx/panel.h>

class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

class panel_version : public wxPanel {
public:
    explicit panel_version(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                           const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    wxStaticText* m_title;
    wxStaticText* m_maker;
    wxStaticBitmap* m_picture;
    wxStaticText* m_credits;
    wxTextCtrl* m_info;
};
