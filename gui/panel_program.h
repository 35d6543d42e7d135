// Layout of the program page: widgets and sizers only. The handler lets the
// event pass on; romulet_panel_program adds the behaviour.
#pragma once

#include <wx/panel.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxFilePickerCtrl;
class wxGauge;
class wxStaticLine;
class wxStaticText;

class panel_program : public wxPanel {
public:
    explicit panel_program(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                           const wxSize& size = wxSize(-1, -1), long style = wxTAB_TRAVERSAL);
    ~panel_program() override;

    wxStaticText* m_script_label;
    wxChoice* m_script;
    wxStaticText* m_romimage_label;
    wxFilePickerCtrl* m_romimage;
    wxStaticText* m_cpu_label;
    wxGauge* m_cpu_gauge;
    wxChoice* m_cpu_device;
    wxChoice* m_cpu_mode;
    wxStaticText* m_cpu_counter;
    wxStaticText* m_ppu_label;
    wxGauge* m_ppu_gauge;
    wxChoice* m_ppu_device;
    wxChoice* m_ppu_mode;
    wxStaticText* m_ppu_counter;
    wxCheckBox* m_compare;
    wxButton* m_button;

protected:
    virtual void on_button(wxCommandEvent& event) { event.Skip(); }
};
