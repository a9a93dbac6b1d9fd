/*
 * Small in-place and bounded helpers for C strings and raw buffers; none of them allocates.
 */
#include "device/strfunc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void nprintf(char* buffer, unsigned int size, const char* format, ...)
{
    if (!buffer || size == 0)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, size, format, args);
    va_end(args);
    buffer[size - 1] = 0;
}

char* trim(char* text)
{
    // Unsigned, so UTF-8 bytes above 127 are not taken for values below 32 and trimmed.
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    while (*p >= 1 && *p <= 32)
        p++;
    size_t n = strlen(reinterpret_cast<char*>(p));
    while (n > 0 && p[n - 1] <= 32)
        p[--n] = 0;
    return reinterpret_cast<char*>(p);
}

char* memstr(char* buffer, int length, const char* needle)
{
    if (!buffer || !needle || length < 0)
        return nullptr;
    int n = (int)strlen(needle);
    if (n == 0)
        return buffer;
    // With length 5 and a 3-byte needle, starts 0 to 2 are tried; a needle longer than length
    // gives none.
    int positions = length - n + 1;
    for (int i = 0; i < positions; i++) {
        if (buffer[i] == needle[0] && memcmp(buffer + i, needle, n) == 0)
            return buffer + i;
    }
    return nullptr;
}

void makePathSafe(char* text)
{
    static const char unsafe[] = "/\\:*?\"<>|";
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; p++) {
        // Works per byte, so a two-byte UTF-8 letter becomes two underscores.
        if (*p <= 32 || *p > 126 || strchr(unsafe, *p))
            *p = '_';
    }
}
