#include "window_fixture.h"

namespace gui_test {

const reader_driver named_dummy = {"dummy", nullptr, nullptr, nullptr, nullptr, nullptr, {}, {}};
const reader_driver named_usb = {"zelko", nullptr, nullptr, nullptr, nullptr, nullptr, {}, {}};

} // namespace gui_test
