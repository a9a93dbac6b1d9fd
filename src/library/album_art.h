// Album art of a song folder: which file it is (song.ini's `cover`, else album.png, album.jpg
// or album.jpeg, names in any case), and a worker thread that finds and decodes the art of the
// highlighted song so the song list never waits for a disk or a decoder in a frame.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "render/art_image.h"

// Whether a file name from song.ini may name art: a path inside the song folder, so not empty,
// not absolute (no leading '/' or '\', no drive letter), and no ".." step in either kind of
// separator.
bool artNameAllowed(const char* name);

// The art file of songDir into out (songDir + '/' + name): cover when it is allowed and exists,
// else the first of album.png, album.jpg, album.jpeg found in any case. 0, or -1 when the song
// has no art (out then empty).
int findAlbumArt(const char* songDir, const char* cover, char* out, int size);

enum { ART_STATE_NONE = 0, ART_STATE_PENDING = 1, ART_STATE_READY = 2 };

// Finds and decodes the art of one song at a time on its own thread. The song list names the
// song it shows with want(); a newer wish replaces an older one not yet started, and a result
// for a song no longer wanted is dropped.
class TArtLoader {
public:
    TArtLoader();
    ~TArtLoader();
    TArtLoader(const TArtLoader&) = delete;
    TArtLoader& operator=(const TArtLoader&) = delete;

    // Asks for the art of songDir (cover as song.ini gives it, or null); an empty songDir asks
    // for none. Asking again for the same song keeps what is loaded.
    void want(const char* songDir, const char* cover);
    // ART_STATE_* of the song last wanted.
    int state();
    // Copies the picture of the song last wanted into out when it is ready: true then, once per
    // picture, so the caller uploads it once.
    bool takeImage(TArtImage& out);
    // Blocks until the song last wanted is no longer pending; its ART_STATE_*. For tools and
    // tests that need the result, never for the game's frames.
    int waitDone();

private:
    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::string wanted, wantedCover;
    int wantedState = ART_STATE_NONE;
    unsigned serial = 0;   // counts the wishes, so a late result is recognised
    unsigned started = 0;  // the wish the worker took last
    bool fresh = false;  // a ready picture not yet taken
    bool quit = false;
    TArtImage* image;
    std::thread worker;
};
