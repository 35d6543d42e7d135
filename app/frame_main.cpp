#include "frame_main.h"

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

frame_main::frame_main(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));

    auto* top = new wxBoxSizer(wxVERTICAL);
    m_notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    top->Add(m_notebook, 0, wxEXPAND, 0);

    m_log_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* log_sizer = new wxBoxSizer(wxVERTICAL);
    m_log = new wxTextCtrl(m_log_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY);
    m_log->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    log_sizer->Add(m_log, 1, wxEXPAND | wxALL, 5);
    m_log_panel->SetSizer(log_sizer);
    m_log_panel->Layout();
    log_sizer->Fit(m_log_panel);
    top->Add(m_log_panel, 1, wxEXPAND, 0);

    SetSizer(top);
    Layout();
}
