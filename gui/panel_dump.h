// Layout of the dump page: widgets and sizers only. The handlers let the
// event pass on; romulet_panel_dump adds the behaviour.
#pragma once

#include <wx/panel.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxFilePickerCtrl;
class wxGauge;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

class panel_dump : public wxPanel {
public:
    explicit panel_dump(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxSize(-1, -1), long style = wxTAB_TRAVERSAL);
    ~panel_dump() override;

    wxStaticText* m_script_label;
    wxChoice* m_script;
    wxStaticText* m_romimage_label;
    wxFilePickerCtrl* m_romimage;
    wxStaticLine* m_line1;
    wxStaticText* m_cpu_label;
    wxGauge* m_cpu_gauge;
    wxChoice* m_cpu_increase;
    wxStaticText* m_cpu_counter;
    wxStaticLine* m_line2;
    wxStaticText* m_ppu_label;
    wxGauge* m_ppu_gauge;
    wxChoice* m_ppu_increase;
    wxStaticText* m_ppu_counter;
    wxStaticLine* m_line3;
    wxCheckBox* m_battery;
    wxCheckBox* m_change_mapper;
    wxTextCtrl* m_mapper;
    wxButton* m_button;

protected:
    virtual void on_change_mapper(wxCommandEvent& event) { event.Skip(); }
    virtual void on_button(wxCommandEvent& event) { event.Skip(); }
};
