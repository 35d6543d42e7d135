// The standard gauge functions of a job's progress_control. They run on the
// worker; `gauge` and `label` of the record point at the job's
// job_link::gauge_slot (label null: the gauge has no counter label), which
// keeps the range and position on the worker side and hands the newest state
// to the GUI thread (job_link.h).
#pragma once

#include "base/report.h"

// Fills range_set, value_set, value_add and label_print; the caller sets
// gauge and label (job_link::gauge_bind does both).
void progress_control_init(progress_control* progress);
