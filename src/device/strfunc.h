// Bounded text helpers used everywhere text lives in fixed-size buffers.
#pragma once

// Formats like snprintf and always terminates the buffer at size - 1, cutting what does not fit.
void nprintf(char* buffer, unsigned int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Skips leading bytes 1..32 and zeroes trailing bytes 0..32; returns the first kept byte.
char* trim(char* text);

// First occurrence of needle in the first length bytes of buffer (which may hold zero bytes).
char* memstr(char* buffer, int length, const char* needle);

// Replaces bytes that are unsafe in a file name with '_', in place.
void makePathSafe(char* text);
