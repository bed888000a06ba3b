#pragma once

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
#endif

namespace nodeplayer
{
// One polite turn of a busy-wait: tells the core it may give the sibling
// hyper-thread the pipeline, without entering the kernel.
inline void spinPause() noexcept
{
   #if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
   #elif defined(__aarch64__)
    asm volatile ("yield");
   #endif
}
} // namespace nodeplayer
