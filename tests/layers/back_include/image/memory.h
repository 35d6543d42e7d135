// A header of image/ that reaches up into reader/: the check must refuse it.
#pragma once

#include "base/report.h"
#include "reader/reader.h"
