/*
 * Finds a song folder's cover picture and decodes it on a worker thread, so that asking for one
 * does not wait for the disk. A request is stored under the lock with a raised serial; the worker
 * copies it, searches and decodes unlocked, and publishes only if the serial has not moved. The
 * caller polls the state or blocks on it, then copies the picture out.
 */
#include "library/album_art.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "library/files.h"

bool artNameAllowed(const char* name)
{
    if (!name || !*name || name[0] == '/' || name[0] == '\\')
        return false;
    // "C:\art.png" and "C:art.png" name another drive on Windows-made charts.
    if (strchr(name, ':'))
        return false;
    // No ".." step, whatever the separator.
    const char* step = name;
    for (;;) {
        size_t length = strcspn(step, "/\\");
        // Only a whole step of two dots is refused: "a/../b.png" fails at its second step, while
        // "..b.png" passes as one step of seven characters.
        if (length == 2 && step[0] == '.' && step[1] == '.')
            return false;
        if (!step[length])
            return true;
        step += length + 1;
    }
}

namespace {

// The entry of songDir whose name matches one of the art names in any case, in their order;
// true with its name in out.
bool findArtByName(const char* songDir, char* out, int size)
{
    static const char* const names[] = {"album.png", "album.jpg", "album.jpeg"};
    DIR* dir = opendir(songDir);
    if (!dir)
        return false;
    // Both the rank found so far and the search bound: once album.jpg (1) is found only album.png
    // (0) can replace it, so directory order does not matter. 3 means no match.
    int best = 3;
    std::string found;
    while (struct dirent* entry = readdir(dir)) {
        for (int k = 0; k < best; k++)
            if (strcasecmp(entry->d_name, names[k]) == 0) {
                best = k;
                found = entry->d_name;
            }
    }
    closedir(dir);
    if (best == 3)
        return false;
    int length = snprintf(out, size, "%s/%s", songDir, found.c_str());
    // snprintf returns the length the whole path needs, so a length of size or more means it was
    // cut.
    return length > 0 && length < size && !isDirectory(out);
}

}  // namespace

int findAlbumArt(const char* songDir, const char* cover, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    if (!songDir || size <= 0)
        return -1;
    if (artNameAllowed(cover)) {
        int length = snprintf(out, size, "%s/%s", songDir, cover);
        if (length > 0 && length < size && fileExists(out) && !isDirectory(out))
            return 0;
    }
    if (findArtByName(songDir, out, size))
        return 0;
    // A failed attempt may have left its path in out.
    out[0] = 0;
    return -1;
}

TArtLoader::TArtLoader() : image(new TArtImage()), worker(&TArtLoader::run, this) {}

TArtLoader::~TArtLoader()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        quit = true;
    }
    changed.notify_all();
    // The worker writes to image, so it must have ended before the delete; a decode under way is
    // waited for.
    worker.join();
    delete image;
}

void TArtLoader::want(const char* songDir, const char* cover)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!songDir)
        songDir = "";
    // Only the folder is compared, so repeating a request restarts nothing.
    if (wanted == songDir)
        return;
    wanted = songDir;
    wantedCover = cover ? cover : "";
    serial++;
    wantedState = *songDir ? ART_STATE_PENDING : ART_STATE_NONE;
    fresh = false;
    changed.notify_all();
}

int TArtLoader::state()
{
    std::lock_guard<std::mutex> hold(lock);
    return wantedState;
}

bool TArtLoader::takeImage(TArtImage& out)
{
    std::lock_guard<std::mutex> hold(lock);
    if (wantedState != ART_STATE_READY || !fresh)
        return false;
    memcpy(out.pixels, image->pixels, sizeof out.pixels);
    fresh = false;
    return true;
}

int TArtLoader::waitDone()
{
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return wantedState != ART_STATE_PENDING; });
    return wantedState;
}

void TArtLoader::run()
{
    // The worker's own picture: decoded without the lock, copied under it.
    TArtImage* decoded = new TArtImage();
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        changed.wait(hold, [this] {
            return quit || (wantedState == ART_STATE_PENDING && started != serial);
        });
        if (quit)
            break;
        started = serial;
        std::string songDir = wanted, cover = wantedCover;
        hold.unlock();
        char path[1024];
        bool ok = findAlbumArt(songDir.c_str(), cover.empty() ? nullptr : cover.c_str(), path,
                               sizeof path) == 0 &&
                  loadArtImage(path, *decoded) == ART_OK;
        hold.lock();
        // If serial went from 4 to 5 during the decode, result 4 is dropped; the lock is held
        // again, so the wait sees request 5 at once.
        if (started != serial)
            continue;  // the list moved on meanwhile
        if (ok) {
            memcpy(image->pixels, decoded->pixels, sizeof image->pixels);
            fresh = true;
        }
        wantedState = ok ? ART_STATE_READY : ART_STATE_NONE;
        // Callers in waitDone share this condition with the worker, hence waking all.
        changed.notify_all();
    }
    delete decoded;
}
