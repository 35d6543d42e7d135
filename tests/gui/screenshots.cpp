// Takes a PNG of each of the window's four pages, as the window opens with
// the settings of the working directory (normally none: the default size).
//   gui_screenshots OUTPUT_DIR
// Runs in the working directory it is started in (the ready-to-run folder,
// for the real scripts); needs a display (tools/screenshot-pages uses Xvfb).
#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include "app/romulet_frame.h"
#include "reader/reader.h"

namespace {

void pump(int ms)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    }
}

class shot_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui_screenshots OUTPUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    wxApp::SetInstance(new shot_app);
    int fake_argc = 1;
    if (!wxEntryStart(fake_argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        auto* frame = new romulet_frame(nullptr, &dummy_reader);
        frame->Show();
        pump(400);
        const wxRect rect = frame->GetScreenRect();
        std::printf("window %dx%d at (%d, %d); notebook %dx%d, best size %dx%d\n", rect.width, rect.height, rect.x,
                    rect.y, frame->m_notebook->GetSize().x, frame->m_notebook->GetSize().y,
                    frame->GetBestSize().x, frame->GetBestSize().y);
        for (size_t i = 0; i < frame->m_notebook->GetPageCount(); ++i) {
            frame->m_notebook->SetSelection(i);
            frame->Raise();
            pump(300);
            wxWindow* page = frame->m_notebook->GetPage(i);
            wxSize need = page->GetBestSize(), have = page->GetSize();
            std::printf("page %s: size %dx%d, needs %dx%d%s\n", frame->m_notebook->GetPageText(i).utf8_str().data(),
                        have.x, have.y, need.x, need.y, (need.x > have.x || need.y > have.y) ? "  CLIPPED" : "");
            wxBitmap shot(rect.width, rect.height);
            {
                wxScreenDC screen;
                wxMemoryDC memory(shot);
                memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
            }
            std::string name = out + "/page-" + frame->m_notebook->GetPageText(i).utf8_string() + ".png";
            if (!shot.SaveFile(wxString::FromUTF8(name), wxBITMAP_TYPE_PNG)) {
                std::fprintf(stderr, "cannot write %s\n", name.c_str());
                result = 1;
            } else {
                std::printf("wrote %s\n", name.c_str());
            }
        }
        std::printf("log:\n%s\n", frame->m_log->GetValue().utf8_str().data());
        frame->Destroy();
        pump(100);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
