// Shared pieces of the window tests: a toolkit started once per program, an
// event pump, clicks, and a private working directory per test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

class wxButton;
class wxCheckBox;
class wxTextCtrl;
class wxWindow;

namespace gui_test {

// Runs the event loop (toolkit events, queued calls, idle work) until `done`
// holds or `timeout_ms` has passed; returns `done()`.
bool pump_until(const std::function<bool()>& done, int timeout_ms = 10000);
// Runs the event loop for about `ms` milliseconds.
void pump_for(int ms);

// The questions the window asked since the test began, and the answer the
// next ones get (no, unless the test says otherwise). No dialog is shown.
extern std::vector<std::string> questions_asked;
extern bool question_answer;

// Sends a click to a button or a check box, as the toolkit would.
void click(wxButton* button);
void toggle(wxCheckBox* box, bool checked);

std::string text_of(const wxTextCtrl* ctrl);
std::string utf8(const wxString& s);

// Writes `text` to `path`.
void file_write(const std::string& path, const std::string& text);
std::string file_read(const std::string& path);

// Every test runs in a fresh empty working directory of its own, removed
// afterwards; the one the program started in is restored.
class workdir_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir() const { return m_dir; }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

private:
    std::string m_dir;
    std::string m_previous;
};

} // namespace gui_test
