// An independent plain Whetstone, every global volatile, as a program of its own: the yardstick
// the shipped programs are compared with, each in a fresh process. Prints its rate in KWIPS.
#include "WhetstoneVolatile.h"

#include <cstdio>

int main()
{
    // 80 passes of one million Whetstone instructions each.
    const double milliseconds = VolatileWhetstoneMilliseconds();
    std::printf("%.2f\n", 80000.0 / (milliseconds / 1000.0));
}
