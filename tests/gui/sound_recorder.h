// A sound output that records the play requests instead of playing them;
// installed for its lifetime.
#pragma once

#include <string>
#include <vector>

#include "gui/sound.h"

namespace gui_test {

class sound_recorder : public sound_output {
public:
    sound_recorder() : m_previous(sound_output_install(this)) {}
    ~sound_recorder() override { sound_output_install(m_previous); }
    void play(const std::string& path) override { played.push_back(path); }

    std::vector<std::string> played;

private:
    sound_output* m_previous;
};

} // namespace gui_test
