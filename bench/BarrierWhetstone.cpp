// An independent plain Whetstone kept by compiler barriers, as a program of its own: the
// efficient yardstick the shipped programs are compared with, each in a fresh process. Prints its
// rate in KWIPS.
#include "WhetstoneBarrier.h"

#include <cstdio>

int main()
{
    // 80 passes of one million Whetstone instructions each.
    const double milliseconds = BarrierWhetstoneMilliseconds();
    std::printf("%.2f\n", 80000.0 / (milliseconds / 1000.0));
}
