// Temporary folders for tests: everything a test writes goes below one, removed afterwards.
// ctest runs every test case in a process of its own, several at once, so fixtures shared by
// the cases of a file live in a function-static TTempDir (one per process) rather than at a
// fixed path that another process could be rewriting while this one reads it.
#pragma once
#include <string>

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    // Creates a sub-folder (and its parents) and returns its path.
    std::string mkdir(const std::string& relative) const;

private:
    std::string dir;
};

// Makes a folder the working directory for the lifetime of the object (the game reads and
// writes its files relative to the working directory).
class TChdir {
public:
    explicit TChdir(const std::string& dir);
    ~TChdir();
    TChdir(const TChdir&) = delete;
    TChdir& operator=(const TChdir&) = delete;

private:
    std::string previous;
};
