// fatalError needs nothing of the platform, so every part of the device layer can use it, the
// register window's start-up too.
#pragma once

// Ends the game after a failure it cannot go on from: prints the reason (a printf format) as
// one line on standard error, then leaves with status 255 through the exit handlers registered
// so far (GL, SDL, the device layer, in reverse order). A null reason prints nothing: the code
// that failed has already said why.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
