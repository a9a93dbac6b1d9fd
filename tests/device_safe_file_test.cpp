// The one safe save every kept file goes through: the new contents arrive whole or not at all,
// the old file survives a failed write, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "device/safe_file.h"
#include "support/ogg_fixture.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> folderNames(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

int save(const std::string& path, const std::string& text, mode_t mode = 0600)
{
    return saveFileSafely(path.c_str(), text.data(), text.size(), mode);
}

// Files may grow to limit bytes while it lives; a write past it fails with EFBIG (the signal
// that would otherwise end the process is ignored meanwhile). The same failure as a full disk,
// without needing one.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
    }

private:
    rlimit saved;
    void (*oldHandler)(int);
};

TEST(SafeFile, WritesAndReplacesWholeWithTheAskedModeAndNoLeftovers)
{
    TTempDir dir;
    mode_t mask = umask(022);
    struct TCase {
        const char* text;
        mode_t mode;
        mode_t expected;
    };
    const TCase cases[] = {
        {"first\n", 0600, 0600},           // a new private file
        {"second, longer\n", 0666, 0644},  // replaced; the umask applies
        {"", 0600, 0600},                  // an empty file is a file too
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(save(dir.file("kept.ini"), c.text, c.mode), 0) << c.text;
        EXPECT_EQ(readBytes(dir.file("kept.ini")), c.text);
        struct stat info;
        ASSERT_EQ(stat(dir.file("kept.ini").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.expected) << c.text;
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"kept.ini"});
    }
    umask(mask);
}

TEST(SafeFile, FailuresKeepTheOldFileAndSayWhy)
{
    TTempDir dir;
    ASSERT_TRUE(writeBytes(dir.file("kept.ini"), "old\n"));

    // A full disk: the write breaks off part way.
    {
        TFileSizeLimit limit(8);
        EXPECT_EQ(save(dir.file("kept.ini"), std::string(4096, 'x')), EFBIG);
    }
    EXPECT_EQ(readBytes(dir.file("kept.ini")), "old\n");
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"kept.ini"});

    // A folder that is not there.
    EXPECT_EQ(save(dir.file("missing/kept.ini"), "new\n"), ENOENT);
    EXPECT_EQ(saveFileSafely("", "x", 1, 0600), EINVAL);
    EXPECT_EQ(saveFileSafely(dir.file("kept.ini").c_str(), nullptr, 1, 0600), EINVAL);

    // A read-only folder (the superuser writes there anyway).
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    int result = save(dir.file("kept.ini"), "new\n");
    chmod(dir.path().c_str(), 0700);
    if (geteuid() != 0) {
        EXPECT_EQ(result, EACCES);
        EXPECT_EQ(readBytes(dir.file("kept.ini")), "old\n");
    }
    EXPECT_EQ(folderNames(dir.path()).size(), 1u);
}

}  // namespace
