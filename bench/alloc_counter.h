// Counts every C++ heap allocation, so a frame loop can prove it makes none. Include it in the
// one source file of a benchmark program: it replaces that program's operator new and delete.
#pragma once
#include <cstdlib>
#include <new>

static long allocations = 0;

void* operator new(size_t size)
{
    allocations++;
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
