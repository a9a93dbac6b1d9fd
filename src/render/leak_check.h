// Leak-checked builds (address sanitizer) run on Mesa's software rasteriser, which keeps a few
// bytes of one-time state, made at the first draw and the first mipmap generation, that it
// never frees. TDriverAllocations hides what the driver allocates while one is alive from the
// leak checker, so a report always points at the game. Other builds compile it to nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define CHORDVOLT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHORDVOLT_LEAK_CHECKED 1
#endif
#endif

#ifdef CHORDVOLT_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
struct TDriverAllocations {
    TDriverAllocations() { __lsan_disable(); }
    ~TDriverAllocations() { __lsan_enable(); }
};
#else
struct TDriverAllocations {
    TDriverAllocations() {}
    ~TDriverAllocations() {}
};
#endif
