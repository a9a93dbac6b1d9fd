/*
 * Formats the reason straight to stderr and flushes it before exit runs the registered handlers.
 */
#include "device/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fatalError(const char* format, ...)
{
    if (format) {
        va_list args;
        va_start(args, format);
        vfprintf(stderr, format, args);
        va_end(args);
        fputc('\n', stderr);
    }
    fflush(stderr);
    exit(255);
}
