// File-system questions the song library asks of a path.
#pragma once

bool isDirectory(const char* path);
bool fileExists(const char* path);
