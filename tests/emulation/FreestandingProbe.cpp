// The project's own DetectCPU with no C library around it, so that it runs on processor models
// older than the C library allows (the 80486, the Pentium). Prints the generation and exits.
#include "cpu/DetectCPU.h"

#if !defined(__i386__)
#error "The freestanding probe is an i386 program"
#endif

namespace {

long systemCall(long number, long a, long b, long c)
{
    asm volatile("int $0x80" : "+a"(number) : "b"(a), "c"(b), "d"(c) : "memory");
    return number;
}

constexpr long kExit = 1;
constexpr long kWrite = 4;

} // namespace

extern "C" [[noreturn]] void cpugauge_probe_main()
{
    char text[16];
    char *end = text + sizeof text;
    char *p = end;
    *--p = '\n';
    unsigned generation = static_cast<unsigned>(cpugauge::DetectCPU());
    do {
        *--p = static_cast<char>('0' + generation % 10);
        generation /= 10;
    } while (generation != 0);
    const long written = systemCall(kWrite, 1, reinterpret_cast<long>(p), end - p);
    systemCall(kExit, written == end - p ? 0 : 1, 0, 0);
    __builtin_unreachable();
}

// The kernel enters here with argc on the stack and no return address.
asm(".globl _start\n"
    "_start:\n\t"
    "xor %ebp, %ebp\n\t"
    "and $-16, %esp\n\t"
    "call cpugauge_probe_main\n\t"
    "hlt");
