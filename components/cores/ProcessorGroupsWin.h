#pragma once

#include "cores/ProcessorGroups.h"

namespace cpugauge {

// This machine's processor groups and the processors active in each.
ProcessorGroups ActiveProcessorGroups();

} // namespace cpugauge
