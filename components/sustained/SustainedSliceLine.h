#pragma once

#include "sustained/SustainedSlice.h"

#include <optional>
#include <string>
#include <string_view>

namespace cpugauge {

// A slice as one line of blank-separated key=value pairs in the C locale, to carry it from the
// worker that ran it to the program that shows it (CoreWorker.h): its own figures, then its
// conditions as ConditionsLine writes them. Its reasons are not carried: the reader names them
// (ReasonsOf), knowing which of the tasks beside it were its own.
std::string SliceToLine(const SustainedSlice &slice);
// What the line holds; nullopt for a line without a slice's figures or with a malformed value.
std::optional<SustainedSlice> SliceFromLine(std::string_view line);

} // namespace cpugauge
