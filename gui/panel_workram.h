// Layout of the work-RAM page: a "RAM read" half above a "RAM write" half,
// widgets and sizers only. The handlers let the event pass on;
// romulet_panel_workram adds the behaviour.
#pragma once

#include <wx/panel.h>

class wxButton;
class wxChoice;
class wxFilePickerCtrl;
class wxGauge;
class wxStaticLine;
class wxStaticText;

class panel_workram : public wxPanel {
public:
    explicit panel_workram(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                           const wxSize& size = wxSize(-1, -1), long style = wxTAB_TRAVERSAL);
    ~panel_workram() override;

    wxStaticLine* m_read_line1;
    wxStaticText* m_read_title;
    wxStaticLine* m_read_line2;
    wxStaticText* m_read_script_label;
    wxChoice* m_read_script;
    wxStaticText* m_read_image_label;
    wxFilePickerCtrl* m_read_image;
    wxGauge* m_read_gauge;
    wxStaticText* m_read_counter;
    wxChoice* m_read_increase;
    wxButton* m_read_button;
    wxStaticLine* m_write_line1;
    wxStaticText* m_write_title;
    wxStaticLine* m_write_line2;
    wxStaticText* m_write_script_label;
    wxChoice* m_write_script;
    wxStaticText* m_write_image_label;
    wxFilePickerCtrl* m_write_image;
    wxGauge* m_write_gauge;
    wxStaticText* m_write_counter;
    wxChoice* m_write_increase;
    wxButton* m_write_button;

protected:
    virtual void on_read_button(wxCommandEvent& event) { event.Skip(); }
    virtual void on_write_button(wxCommandEvent& event) { event.Skip(); }
};
