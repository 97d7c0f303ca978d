#include "cpu/CPU32.h"

#include <sys/utsname.h>

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__)
#error "CPU32Other.cpp is for processors other than x86 and ARM"
#endif

namespace cpugauge {

// No generation is known for other processors: only the kind of machine, as the kernel names it.
int TCPU32::Generation() const
{
    return 0;
}

std::string TCPU32::Text(int)
{
    utsname name{};
    return MachineText(uname(&name) == 0 ? name.machine : "");
}

} // namespace cpugauge
