#include "settings.h"

#include <wx/fileconf.h>

#include "decimal.h"

namespace settings {

std::unique_ptr<wxFileConfig> open(const std::string& path)
{
    // Only the local file is named, and only it is ever written.
    auto config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString::FromUTF8(path),
                                                 wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config->SetRecordDefaults(false);
    config->SetExpandEnvVars(false);
    return config;
}

std::string read_text(wxFileConfig& config, const char* key, const char* fallback)
{
    wxString value;
    if (!config.Read(wxString::FromUTF8(key), &value)) return fallback;
    return value.utf8_string();
}

int read_int(wxFileConfig& config, const char* key, int fallback)
{
    wxString value;
    if (!config.Read(wxString::FromUTF8(key), &value)) return fallback;
    int n;
    return decimal_parse(value.utf8_string(), &n) ? n : fallback;
}

void write_text(wxFileConfig& config, const char* key, const std::string& value)
{
    config.Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
}

void write_int(wxFileConfig& config, const char* key, int value)
{
    config.Write(wxString::FromUTF8(key), static_cast<long>(value));
}

} // namespace settings
