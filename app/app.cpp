#include "app.h"

#include <string>

#include <wx/filefn.h>
#include <wx/textctrl.h>

#include "gui/log.h"
#include "gui/settings.h"
#include "reader/reader.h"
#include "reader/usb_settings.h"
#include "romulet_frame.h"

const reader_driver* reader_for_arguments(int argc)
{
    return argc > 1 ? &dummy_reader : &usb_reader;
}

bool MyApp::OnInit()
{
    // The USB reader's firmware values come from the same settings file.
    std::string error;
    std::string config = wxGetCwd().utf8_string() + "/" + settings::file_name;
    bool configured = usb_reader_configure_from_file(config.c_str(), &error);

    m_frame = new romulet_frame(nullptr, reader_for_arguments(argc));
    if (!configured) log_print(m_frame->m_log, "%s: %s\n", settings::file_name, error.c_str());
    m_frame->Show(true);
    return true;
}
