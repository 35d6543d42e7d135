#include "romulet_panel_version.h"

#include <wx/bitmap.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/versioninfo.h>

#include "job/script_host.h"
#include "log.h"

#include "assets/romulet_picture.xpm"

#ifndef ROMULET_VERSION
#define ROMULET_VERSION "0"
#endif

const char* release_name()
{
    return "romulet " ROMULET_VERSION;
}

romulet_panel_version::romulet_panel_version(wxWindow* parent)
    : panel_version(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

romulet_panel_version::~romulet_panel_version() = default;

void romulet_panel_version::fill()
{
    log_print(m_info, "romulet build at %s\n\n", __DATE__);

    const message_sink sink{m_info, log_print, log_vprint};
    script_print_banner(&sink);

    // The toolkit line: its name and version, then its copyright on a line
    // of its own so the two never run together.
    wxVersionInfo toolkit = wxGetLibraryVersionInfo();
    m_info->AppendText(toolkit.GetVersionString() + "\n" + toolkit.GetCopyright());

    m_info->ShowPosition(0);

    m_picture->SetBitmap(wxBitmap(romulet_picture_xpm));
    m_picture->SetToolTip(wxString::FromUTF8(release_name()));
}
