#pragma once

namespace cpugauge::SpeedHostContainment {

// Called first thing in the host. Where the parent started it as the first process of a PID
// namespace of its own, this process stays behind as that namespace's first process: it runs the
// host in a child, reaps whatever is orphaned in the namespace, and when the host ends, reports
// the host's wait status on descriptor 3 and ends, which ends everything left in the namespace.
// Only the child returns. Elsewhere it returns at once.
void SplitIfFirst();

} // namespace cpugauge::SpeedHostContainment
