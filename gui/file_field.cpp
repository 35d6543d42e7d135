#include "file_field.h"

#include <filesystem>
#include <system_error>

#include <wx/filepicker.h>

#include "ask.h"

file_field::file_field(wxFilePickerCtrl* picker) : m_picker(picker)
{
    // Only the dialog behind the button reports here; typing reaches the
    // picker itself.
    if (wxWindow* button = picker->GetPickerCtrl())
        button->Bind(wxEVT_FILEPICKER_CHANGED, [this](wxFileDirPickerEvent& event) {
            m_browsed = event.GetPath().utf8_string();
            event.Skip();
        });
}

std::string file_field::text() const
{
    return m_picker->GetTextCtrlValue().utf8_string();
}

bool file_field::replace_allowed(wxWindow* parent) const
{
    const std::string name = text();
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return true;
    if (!m_browsed.empty() && name == m_browsed) return true;
    return ask_yes_no(parent, name + " exists already. Replace it?");
}
