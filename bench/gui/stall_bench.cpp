// The GUI thread's longest stall while a job streams progress and log lines
// into the window. Two runs on the real main window:
//   dump   a dump with the dummy reader through the dump page's button
//          (needs dumpcore.nut and nrom.ad from the ready-to-run folder);
//   flood  a worker that reports as fast as it can: log lines and gauge
//          steps without pause, the worst a fast reader or a chatty script
//          can do.
// A 2 ms probe timer runs in the real event loop; the longest gap between
// its ticks is the longest time the window could not react.
//   gui_stall_bench [RUN_DIR]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/filepicker.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/romulet_frame.h"
#include "gui/job_link.h"
#include "gui/romulet_panel_dump.h"
#include "reader/reader.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct stall_figures {
    double seconds = 0;
    long ticks = 0;
    double longest_ms = 0; // longest gap between two probe ticks, less the period
    double p99_ms = 0;
};

// Runs the real event loop until `done` holds, with a probe timer of 2 ms.
// Timers are dispatched like input events, so the longest gap between two
// ticks (less the period) is the longest time the window could not have
// answered a click or a key.
template <typename Done> stall_figures measure(Done done, double timeout_s)
{
    constexpr int period_ms = 2;
    std::vector<double> gaps;
    wxGUIEventLoop loop;
    wxTimer probe;
    auto start = clock_type::now();
    auto last = start;
    probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto now = clock_type::now();
        gaps.push_back(
            std::max(0.0, std::chrono::duration<double, std::milli>(now - last).count() - period_ms));
        last = now;
        if (done() || std::chrono::duration<double>(now - start).count() > timeout_s) loop.Exit();
    });
    probe.Start(period_ms);
    loop.Run();
    probe.Stop();
    stall_figures f;
    f.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    f.ticks = static_cast<long>(gaps.size());
    if (!gaps.empty()) {
        std::sort(gaps.begin(), gaps.end());
        f.longest_ms = gaps.back();
        f.p99_ms = gaps[gaps.size() * 99 / 100];
    }
    return f;
}

void print(const char* name, const stall_figures& f, const std::string& note)
{
    std::printf("%-6s %7.2f s  %7ld ticks  longest stall %7.2f ms  p99 %6.2f ms  (target < 50 ms: %s)  %s\n",
                name, f.seconds, f.ticks, f.longest_ms, f.p99_ms, f.longest_ms < 50 ? "met" : "MISSED",
                note.c_str());
}

bool copy_file(const std::string& from, const std::string& to)
{
    return wxCopyFile(wxString::FromUTF8(from), wxString::FromUTF8(to));
}

class bench_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    const std::string run_dir = argc > 1 ? argv[1] : ROMULET_RUN_DIR;
    char pattern[] = "/tmp/romulet-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string work = pattern;
    const bool have_scripts = copy_file(run_dir + "/dumpcore.nut", work + "/dumpcore.nut") &&
                              copy_file(run_dir + "/nrom.ad", work + "/nrom.ad");
    wxSetWorkingDirectory(wxString::FromUTF8(work));

    wxApp::SetInstance(new bench_app);
    int fake_argc = 1;
    if (!wxEntryStart(fake_argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    {
        auto* frame = new romulet_frame(nullptr, &dummy_reader);
        frame->Show();
        measure([]() { return false; }, 0.3);
        romulet_panel_dump* page = frame->dump_page();

        if (have_scripts) {
            page->m_romimage->GetTextCtrl()->SetValue("bench.nes");
            wxCommandEvent click(wxEVT_BUTTON, page->m_button->GetId());
            click.SetEventObject(page->m_button);
            page->m_button->GetEventHandler()->ProcessEvent(click);
            stall_figures f = measure([&]() { return frame->job_state.idle(); }, 120);
            print("dump", f, wxFileExists("bench.nes") ? "image written" : "NO IMAGE");
        } else {
            std::printf("dump   skipped: no dumpcore.nut / nrom.ad in %s\n", run_dir.c_str());
        }

        // The flood: a worker reporting without pause into the same log and
        // the dump page's gauges.
        constexpr int lines = 100000;
        constexpr int steps = 2000000;
        std::shared_ptr<job_link> link = job_link::create(frame->m_log);
        progress_control cpu{}, ppu{};
        link->gauge_bind(0, page->m_cpu_gauge, page->m_cpu_counter, &cpu);
        link->gauge_bind(1, page->m_ppu_gauge, page->m_ppu_counter, &ppu);
        message_sink sink = link->worker_sink();
        std::atomic<bool> worker_done{false};
        std::thread worker([&]() {
            cpu.range_set(cpu.gauge, steps);
            ppu.range_set(ppu.gauge, steps);
            for (int i = 0; i < steps; ++i) {
                cpu.value_add(cpu.gauge, cpu.label, 1);
                ppu.value_add(ppu.gauge, ppu.label, 1);
                if (i % (steps / lines) == 0)
                    sink.print(sink.object, "block 0x%06x read, crc so far 0x%08x\n", i, i * 2654435761u);
            }
            link->post([&worker_done]() { worker_done = true; });
        });
        size_t before = frame->m_log->GetLastPosition();
        stall_figures f = measure([&]() { return worker_done.load(); }, 300);
        worker.join();
        size_t after = frame->m_log->GetLastPosition();
        print("flood", f,
              std::to_string(lines) + " lines, " + std::to_string(2 * steps) + " gauge steps; " +
                  std::to_string(after - before) + " characters arrived");
        link->cut_now();
        frame->Destroy();
        measure([]() { return wxTopLevelWindows.IsEmpty(); }, 5);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::string cmd = "rm -rf '" + work + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
