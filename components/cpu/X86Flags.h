#pragma once

// For the processor probe and its tests: the flag bits it toggles, and the spelling of what
// differs between 32-bit and 64-bit x86 assembly (pushf and popf take the mode's own width, so
// the flags word is pointer-sized: unsigned long is 32 bits on 64-bit Windows).

#include <cstdint>

namespace cpugauge {
inline constexpr std::uintptr_t kAlignmentCheckFlag = 0x40000; // EFLAGS bit 18
inline constexpr std::uintptr_t kIdFlag = 0x200000;            // EFLAGS bit 21
} // namespace cpugauge

#if defined(__x86_64__)
#define CPUGAUGE_SP "%%rsp"
#define CPUGAUGE_BX "%%rbx"
// The 128 bytes below the stack pointer may hold the compiler's locals.
#define CPUGAUGE_SKIP_RED_ZONE "sub $128, %%rsp\n\t"
#elif defined(__i386__)
#define CPUGAUGE_SP "%%esp"
#define CPUGAUGE_BX "%%ebx"
#define CPUGAUGE_SKIP_RED_ZONE ""
#endif
