// Jobs through the real window and the dummy reader: the page's button
// starts the worker, the gauges run to the end, the page comes back; cancel
// and closing the window in the middle of a job.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filepicker.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "gui/romulet_panel_dump.h"
#include "gui/romulet_panel_workram.h"
#include "sound_recorder.h"
#include "window_fixture.h"

using namespace gui_test;

namespace {

class gui_jobs : public window_test {
protected:
    void SetUp() override
    {
        window_test::SetUp();
        for (const char* name : {"dumpcore.nut", "nrom.ad", "txrom.ad", "snrom.ae", "tinkalink2.wav", "doggrowl.wav"}) {
            std::string from = std::string(ROMULET_RUN_DIR) + "/" + name;
            if (!wxCopyFile(wxString::FromUTF8(from), wxString::FromUTF8(path(name))))
                GTEST_SKIP() << "the ready-to-run folder lacks " << name;
        }
        open(&dummy_reader);
    }
    romulet_panel_dump* dump() const { return frame->dump_page(); }
    romulet_panel_workram* workram() const { return frame->workram_page(); }

    void dump_start(const char* script, const char* image)
    {
        dump()->m_script->SetStringSelection(script);
        dump()->m_romimage->GetTextCtrl()->SetValue(image);
        click(dump()->m_button);
    }

    sound_recorder sounds;
};

TEST_F(gui_jobs, dump_runs_to_the_end_and_gives_the_page_back)
{
    dump_start("nrom.ad", "game.nes");
    EXPECT_EQ(frame->job_state, 1);
    EXPECT_EQ(utf8(dump()->m_button->GetLabel()), "cancel");
    EXPECT_FALSE(dump()->m_script->IsEnabled());

    // One job at a time, across pages.
    size_t mark = log().size();
    click(workram()->m_read_button);
    EXPECT_EQ(frame->job_state, 1);
    EXPECT_EQ(log().substr(mark).find("Enter filename"), std::string::npos);

    ASSERT_TRUE(pump_until([&]() { return frame->job_state == 0; }, 30000)) << log();
    EXPECT_EQ(utf8(dump()->m_button->GetLabel()), "&dump");
    EXPECT_TRUE(dump()->m_script->IsEnabled());
    EXPECT_TRUE(wxFileExists("game.nes")) << log();
    // Both gauges reached the end of what the script declared.
    EXPECT_EQ(utf8(dump()->m_cpu_counter->GetLabel()), "0x008000/0x008000");
    EXPECT_EQ(dump()->m_cpu_gauge->GetValue(), dump()->m_cpu_gauge->GetRange());
    EXPECT_EQ(utf8(dump()->m_ppu_counter->GetLabel()), "0x002000/0x002000");
    EXPECT_EQ(dump()->m_ppu_gauge->GetValue(), dump()->m_ppu_gauge->GetRange());
    ASSERT_EQ(sounds.played.size(), 1u) << log();
    EXPECT_EQ(sounds.played[0], path("tinkalink2.wav"));
}

TEST_F(gui_jobs, a_dump_refused_before_writing_ends_silently)
{
    dump_start("nrom.ad", "game.nes");
    // A second start while it runs is a cancel; here let the first end,
    // then start one whose core script is missing.
    ASSERT_TRUE(pump_until([&]() { return frame->job_state == 0; }, 30000));
    sounds.played.clear();
    wxRemoveFile("dumpcore.nut");
    dump_start("nrom.ad", "other.nes");
    ASSERT_TRUE(pump_until([&]() { return frame->job_state == 0; }, 30000));
    EXPECT_TRUE(sounds.played.empty()) << log();
    EXPECT_FALSE(wxFileExists("other.nes"));
}

TEST_F(gui_jobs, cancel_in_the_middle_of_a_dump)
{
    dump_start("txrom.ad", "big.nes");
    ASSERT_TRUE(pump_until([&]() { return dump()->m_cpu_gauge->GetValue() > 0; }, 20000)) << log();
    click(dump()->m_button);
    // Idle at once.
    EXPECT_EQ(frame->job_state, 0);
    EXPECT_EQ(utf8(dump()->m_button->GetLabel()), "&dump");
    EXPECT_TRUE(dump()->m_script->IsEnabled());
    const std::string at_cancel = log();
    const wxString counter = dump()->m_cpu_counter->GetLabel();
    pump_for(1500);
    EXPECT_EQ(log(), at_cancel) << "the worker wrote after the cancel";
    EXPECT_EQ(dump()->m_cpu_counter->GetLabel(), counter);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_FALSE(wxFileExists("big.nes"));

    // The reader is free again: the next dump runs to its end.
    dump_start("nrom.ad", "after.nes");
    ASSERT_TRUE(pump_until([&]() { return frame->job_state == 0; }, 30000)) << log();
    EXPECT_TRUE(wxFileExists("after.nes")) << log();
}

TEST_F(gui_jobs, cancel_in_the_middle_of_each_work_ram_job)
{
    file_write(path("save.sav"), std::string(0x2000, '\x5a'));
    struct side {
        const char* name;
        wxButton* button;
        wxFilePickerCtrl* picker;
        wxGauge* gauge;
        int job;
        const char* idle_label;
    };
    const side sides[] = {
        {"read", workram()->m_read_button, workram()->m_read_image, workram()->m_read_gauge, 3, "&read"},
        {"write", workram()->m_write_button, workram()->m_write_image, workram()->m_write_gauge, 4, "&write"},
    };
    for (const side& s : sides) {
        s.picker->GetTextCtrl()->SetValue(s.job == 3 ? "read.sav" : "save.sav");
        click(s.button);
        EXPECT_EQ(frame->job_state, s.job) << s.name;
        EXPECT_EQ(utf8(s.button->GetLabel()), "&cancel") << s.name;
        // Cancel as soon as the writing pass has set up its gauge.
        ASSERT_TRUE(pump_until([&]() { return s.gauge->GetRange() != 100 || frame->job_state == 0; }, 20000));
        ASSERT_NE(frame->job_state, 0) << s.name << ": ended before it could be cancelled\n" << log();
        click(s.button);
        EXPECT_EQ(frame->job_state, 0) << s.name;
        EXPECT_EQ(utf8(s.button->GetLabel()), s.idle_label) << s.name;
        EXPECT_TRUE(workram()->m_read_button->IsEnabled() && workram()->m_write_button->IsEnabled());
        const std::string at_cancel = log();
        pump_for(800);
        EXPECT_EQ(log(), at_cancel) << s.name << ": the worker wrote after the cancel";
    }
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(gui_jobs, closing_the_window_during_a_dump)
{
    file_write(path("romulet.cfg"), "my.key=stays\n");
    dump_start("txrom.ad", "big.nes");
    ASSERT_TRUE(pump_until([&]() { return dump()->m_cpu_gauge->GetValue() > 0; }, 20000)) << log();
    close();
    // The worker has let go of everything before the window went; the
    // settings were still written.
    std::string cfg = file_read(path("romulet.cfg"));
    EXPECT_NE(cfg.find("my.key=stays"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("size.x="), std::string::npos) << cfg;
    EXPECT_FALSE(wxFileExists("big.nes"));
    EXPECT_TRUE(sounds.played.empty());
    pump_for(300);
}

}  // namespace
