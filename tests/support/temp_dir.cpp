/*
 * Creates a uniquely named temporary folder and removes it with its contents on destruction; a
 * second class switches the working directory and switches it back. Errors while removing are
 * ignored, and a failed chdir is only printed.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

TTempDir::TTempDir()
{
    std::string pattern = (fs::temp_directory_path() / "chordvolt-test-XXXXXX").string();
    // mkdtemp() writes the chosen name over the X's, so it needs a writable, terminated buffer. If
    // it fails, dir stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()))
        dir = buffer.data();
}

TTempDir::~TTempDir()
{
    if (dir.empty())
        return;
    // Tests may have made parts of the folder read-only; give them back before removing.
    std::error_code ignored;
    // Each entry gets its owner rights before the iterator steps into it; a locked sub-folder
    // could otherwise not be listed or emptied.
    for (auto it = fs::recursive_directory_iterator(dir, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
}

std::string TTempDir::mkdir(const std::string& relative) const
{
    std::string path = dir + "/" + relative;
    std::error_code ignored;
    fs::create_directories(path, ignored);
    return path;
}

TChdir::TChdir(const std::string& dir)
{
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
        previous = cwd;
    if (chdir(dir.c_str()) != 0)
        perror("chdir");
}

TChdir::~TChdir()
{
    if (!previous.empty() && chdir(previous.c_str()) != 0)
        perror("chdir");
}
