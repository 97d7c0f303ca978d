#pragma once

// A plain Whetstone whose globals are ordinary variables, kept from the optimiser only by a
// compiler barrier at the top of every loop iteration. Only here to be measured against the real
// benchmark.
double BarrierWhetstoneMilliseconds();
