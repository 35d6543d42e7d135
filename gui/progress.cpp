#include "progress.h"

#include <cstdarg>

#include "job_link.h"

namespace {

job_link::gauge_slot* slot_of(void* p)
{
    return static_cast<job_link::gauge_slot*>(p);
}

void standard_range_set(void* gauge, int count)
{
    if (job_link::gauge_slot* s = slot_of(gauge)) s->link->gauge_range(s, count);
}

void standard_value_set(void* gauge, void* label, int value)
{
    if (job_link::gauge_slot* s = slot_of(gauge)) s->link->gauge_value(s, label != nullptr, value);
}

void standard_value_add(void* gauge, void* label, int delta)
{
    if (job_link::gauge_slot* s = slot_of(gauge)) s->link->gauge_value(s, label != nullptr, s->value + delta);
}

void standard_label_print(void* label, const char* format, ...)
{
    job_link::gauge_slot* s = slot_of(label);
    if (!s) return;
    va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    s->link->gauge_label(s, std::move(text));
}

} // namespace

void progress_control_init(progress_control* progress)
{
    progress->range_set = standard_range_set;
    progress->value_set = standard_value_set;
    progress->value_add = standard_value_add;
    progress->label_print = standard_label_print;
}
