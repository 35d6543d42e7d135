// End-of-job sounds, played asynchronously through the desktop's sound
// server (libcanberra). A missing or unreadable file only silences that
// sound; nothing here ever reports an error to the user.
#pragma once

#include <memory>
#include <string>

// Where play requests go. The standard output hands them to libcanberra on a
// thread of its own, so a slow or absent sound server never holds up the
// caller; tests install their own to see the requests.
class sound_output {
public:
    virtual ~sound_output() = default;
    // `path` is absolute. Returns at once.
    virtual void play(const std::string& path) = 0;
};

// A new libcanberra output of its own (the standard output is one of these).
std::unique_ptr<sound_output> sound_output_canberra();

// The output in use (the standard one until replaced). GUI thread.
sound_output* sound_output_current();
// Installs `output` (null: the standard one again) and returns the previous.
sound_output* sound_output_install(sound_output* output);

// One sound of a job, checked when the job starts: ready when the named file
// (relative to the working directory of that moment) can be opened for
// reading.
class sound_clip {
public:
    sound_clip() = default;
    explicit sound_clip(const std::string& file);
    bool ready() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    // GUI thread. Does nothing when not ready.
    void play() const;

private:
    std::string m_path; // absolute; empty when not ready
};
