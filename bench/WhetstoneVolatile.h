#pragma once

// The plain way to keep a Whetstone's work from the optimiser: every shared variable volatile.
// Only here to be measured against the real benchmark.
double VolatileWhetstoneMilliseconds();
