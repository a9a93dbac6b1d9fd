#include "audio/song_stems.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <strings.h>

#include "device/strfunc.h"

const char* const stemExtensions[4] = {".ogg", ".opus", ".mp3", ".wav"};

// A regular file's identity (device and inode): two names of one file, a symbolic link among
// them, give the same.
static bool regularFile(const char* path, struct stat* info)
{
    return stat(path, info) == 0 && S_ISREG(info->st_mode);
}

// The role and extension rank of a file name such as "Drums_2.OGG"; false for other names.
static bool stemName(const char* name, int* role, int* rank)
{
    const char* dot = strrchr(name, '.');
    if (!dot || dot == name || dot - name >= 32)
        return false;
    *rank = -1;
    for (int e = 0; e < 4; e++)
        if (strcasecmp(dot, stemExtensions[e]) == 0)
            *rank = e;
    char base[32];
    memcpy(base, name, (size_t)(dot - name));
    base[dot - name] = 0;
    *role = stemRoleByName(base);
    return *rank >= 0 && *role >= 0;
}

static bool anyOf(const bool* found, int first, int last)
{
    for (int role = first; role <= last; role++)
        if (found[role])
            return true;
    return false;
}

// A relative path that stays inside the folder it is relative to: not absolute and without a
// ".." component ("audio/song.ogg" is fine, "../other/song.ogg" and "/music/x.ogg" are not).
static bool insideSongFolder(const char* path)
{
    if (path[0] == '/' || path[0] == '\\')
        return false;
    for (const char* p = path; *p;) {
        const char* end = p + strcspn(p, "/\\");
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

int findSongStems(const char* songDir, const TStemFallbacks& fallbacks, TSongStem* stems)
{
    char paths[ROLE_COUNT][1024];
    struct stat files[ROLE_COUNT];
    int ranks[ROLE_COUNT];
    bool found[ROLE_COUNT] = {};
    if (DIR* dir = opendir(songDir)) {
        while (dirent* entry = readdir(dir)) {
            int role, rank;
            char path[1024];
            struct stat file;
            if (!stemName(entry->d_name, &role, &rank))
                continue;
            nprintf(path, sizeof path, "%s/%s", songDir, entry->d_name);
            if ((found[role] && rank >= ranks[role]) || !regularFile(path, &file))
                continue;
            found[role] = true;
            files[role] = file;
            ranks[role] = rank;
            memcpy(paths[role], path, sizeof path);
        }
        closedir(dir);
    }
    for (const auto& fallback : fallbacks) {
        int role = stemRoleByName(fallback.first.c_str());
        if (role < 0 || found[role] || fallback.second.empty())
            continue;
        // The chart is outside input: only a file inside the song folder is opened. Absolute
        // paths in shared charts name the charter's own machine anyway.
        if (!insideSongFolder(fallback.second.c_str()))
            continue;
        char path[1024];
        nprintf(path, sizeof path, "%s/%s", songDir, fallback.second.c_str());
        if (!regularFile(path, &files[role]))
            continue;
        found[role] = true;
        memcpy(paths[role], path, sizeof path);
    }
    if (anyOf(found, ROLE_DRUMS_1, ROLE_DRUMS_4))
        found[ROLE_DRUMS] = false;
    if (anyOf(found, ROLE_VOCALS_1, ROLE_VOCALS_2))
        found[ROLE_VOCALS] = false;
    int count = 0;
    int roleAt[ROLE_COUNT];
    for (int role = 0; role < ROLE_COUNT; role++)
        if (found[role]) {
            stems[count].role = role;
            memcpy(stems[count].path, paths[role], sizeof paths[role]);
            stems[count].sameFileAs = -1;
            for (int k = 0; k < count && stems[count].sameFileAs < 0; k++) {
                const struct stat& earlier = files[roleAt[k]];
                if (earlier.st_dev == files[role].st_dev && earlier.st_ino == files[role].st_ino)
                    stems[count].sameFileAs = k;
            }
            roleAt[count++] = role;
        }
    return count;
}

TMixedAudioProvider* openSongAudio(const char* songDir, const TStemFallbacks& fallbacks)
{
    TSongStem found[ROLE_COUNT];
    int count = findSongStems(songDir, fallbacks, found);
    int roles[ROLE_COUNT];
    TAudioProvider* stems[ROLE_COUNT];
    TAudioProvider* opened[ROLE_COUNT] = {};
    int given = 0;
    for (int k = 0; k < count; k++) {
        if (found[k].role == ROLE_PREVIEW)
            continue;  // only for the song list
        // A file that stands for several roles is opened once and given to the mix under each.
        int same = found[k].sameFileAs;
        opened[k] = same >= 0 && opened[same] ? opened[same] : openStemFile(found[k].path);
        roles[given] = found[k].role;
        stems[given] = opened[k];
        given++;
    }
    return new TMixedAudioProvider(roles, stems, given);
}
