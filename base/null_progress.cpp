// The progress record that shows nothing.
#include "report.h"

namespace {

void null_range_set(void*, int) {}
void null_value_set(void*, void*, int) {}
void null_value_add(void*, void*, int) {}
void null_label_print(void*, const char*, ...) {}

} // namespace

const progress_control null_progress = {
    nullptr, nullptr, null_range_set, null_value_set, null_value_add, null_label_print,
};
