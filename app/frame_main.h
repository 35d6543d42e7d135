// Layout of the main window: the notebook of pages above the log pane.
#pragma once

#include <wx/frame.h>

class wxNotebook;
class wxPanel;
class wxTextCtrl;

class frame_main : public wxFrame {
public:
    explicit frame_main(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "romulet wx",
                        const wxPoint& pos = wxPoint(32, 32), const wxSize& size = wxSize(340, 460),
                        long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);

    wxNotebook* m_notebook;
    wxPanel* m_log_panel;
    wxTextCtrl* m_log;
};
