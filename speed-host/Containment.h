#pragma once

namespace cpugauge::SpeedHostContainment {

// Called first thing in the host, when the parent gave it descriptor 3 to report on. This process
// stays behind as the plug-in's supervisor: it runs the host in a child, adopts whatever is
// orphaned below it, and when the host ends, kills everything left below it, reports the host's
// wait status on descriptor 3 and ends. Where the parent started it as the first process of a PID
// namespace of its own, its end also ends everything left in the namespace; elsewhere it is a
// child subreaper and, should the parent die first, kills everything below it and ends. Only the
// child returns; without descriptor 3 (the host started by hand), or when it cannot fork, this
// process returns to do the host's work itself. On Windows, where the parent's job object ends
// everything below the host, it only has a crash end the host at once by its exception code.
void Supervise();

// Outside a namespace of its own, the host adopts what the plug-in detaches from it (a child
// of a child that ended, a new session): such processes become the host's children instead of
// the supervisor's, and EndChildren, called right before the host ends, kills them with the rest.
void AdoptOrphans();
void EndChildren();

} // namespace cpugauge::SpeedHostContainment
