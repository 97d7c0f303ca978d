/*
 * Builds the group layout from the system's count of active groups and of active processors in
 * each, in group order.
 */
#include "cores/ProcessorGroupsWin.h"

#include <windows.h>

namespace cpugauge {

ProcessorGroups ActiveProcessorGroups()
{
    std::vector<int> active;
    for (WORD group = 0; group < GetActiveProcessorGroupCount(); ++group)
        active.push_back(static_cast<int>(GetActiveProcessorCount(group)));
    return ProcessorGroups(std::move(active));
}

} // namespace cpugauge
