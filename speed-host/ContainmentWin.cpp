#include "Containment.h"

namespace cpugauge::SpeedHostContainment {

// On Windows the parent holds the host in a job object that ends everything in it.
void Supervise() {}
void AdoptOrphans() {}
void EndChildren() {}

} // namespace cpugauge::SpeedHostContainment
