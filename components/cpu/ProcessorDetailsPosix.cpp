#include "cpu/ProcessorDetails.h"

#include "conditions/ProcessInfo.h"

namespace cpugauge {

// Linux tells it in /proc and /sys.
ProcessorDetails ReadProcessorDetails()
{
    return ReadProcessorDetails(KernelFilesRoot());
}

} // namespace cpugauge
