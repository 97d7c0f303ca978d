#pragma once

namespace cpugauge::SpeedHostContainment {

// Called first thing in the host. Where the parent started it as the first process of a PID
// namespace of its own, this process stays behind as that namespace's first process: it runs the
// host in a child, reaps whatever is orphaned in the namespace, and when the host ends, reports
// the host's wait status on descriptor 3 and ends, which ends everything left in the namespace.
// Only the child returns. Elsewhere it returns at once.
void SplitIfFirst();

// Outside a namespace of its own, the host adopts what the plug-in detaches from it (a child
// of a child that ended, a new session): such processes become the host's children instead of
// init's, and EndChildren, called right before the host ends, kills them with the rest. What
// the plug-in leaves behind when the host itself is killed still goes to init there.
void AdoptOrphans();
void EndChildren();

} // namespace cpugauge::SpeedHostContainment
