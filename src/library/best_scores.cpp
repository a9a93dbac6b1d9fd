// The best-path searches of the chosen song on a worker thread. The worker owns a copy of the
// chart, so the game may load the next song meanwhile; its results are published under a lock
// and read by the main thread.
#include "library/best_scores.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "library/library_cache.h"
#include "library/songinfo.h"

namespace {

// One song's search: its own chart, its results, and whether it should stop.
struct TSearch {
    std::string songDir;
    TTrackInfo chart;
    std::atomic<bool> stop{false};
    std::mutex lock;
    bool done = false;
    int32_t scores[DIFFICULTY_COUNT][INSTRUMENT_COUNT];
    TBestPath paths[DIFFICULTY_COUNT][INSTRUMENT_COUNT];
    std::thread worker;

    ~TSearch()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }
};

std::unique_ptr<TSearch> current;

// What the search needs of a chart: the lists with their phrases and solos, and the beats.
void copyChart(const TTrackInfo& from, TTrackInfo& to)
{
    to.beats = from.beats;
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            TNote** tail = &to.difficulty[d].notes[i];
            for (const TNote* note = from.difficulty[d].notes[i]; note; note = note->next) {
                TNote* copy = new TNote(*note);
                copy->next = nullptr;
                *tail = copy;
                tail = &copy->next;
            }
            to.difficulty[d].starPower[i] = from.difficulty[d].starPower[i];
            to.difficulty[d].solos[i] = from.difficulty[d].solos[i];
        }
    }
}

// Puts the scores into the song's record of the game's library cache, when it has one; a
// cache that cannot be read or saved is left as it is (the scores are searched again).
void keepInCache(const TSearch& search, const int32_t scores[DIFFICULTY_COUNT][INSTRUMENT_COUNT])
{
    TLibraryCache cache(LIBRARY_CACHE_FILE);
    if (cache.load() != LIBRARY_CACHE_OK)
        return;
    if (cache.setBestScores(search.songDir.c_str(), scores))
        cache.save();
}

void run(TSearch* search)
{
    int32_t scores[DIFFICULTY_COUNT][INSTRUMENT_COUNT];
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            TBestPath path;
            scores[d][i] = -1;
            if (!search->stop && findBestPath(search->chart, d, i, path) == 0)
                scores[d][i] = path.score;
            std::lock_guard<std::mutex> hold(search->lock);
            search->paths[d][i] = std::move(path);
        }
    }
    if (search->stop)
        return;
    {
        std::lock_guard<std::mutex> hold(search->lock);
        for (int d = 0; d < DIFFICULTY_COUNT; d++)
            for (int i = 0; i < INSTRUMENT_COUNT; i++)
                search->scores[d][i] = scores[d][i];
        search->done = true;
    }
    keepInCache(*search, scores);
}

bool valid(int difficulty, int instrument)
{
    return difficulty >= 0 && difficulty < DIFFICULTY_COUNT && instrument >= 0 &&
           instrument < INSTRUMENT_COUNT;
}

}  // namespace

void startBestScores(const char* songDir, const TTrackInfo& chart)
{
    current.reset();  // a search still running stops after the list it is on
    current.reset(new TSearch());
    current->songDir = songDir;
    copyChart(chart, current->chart);
    current->worker = std::thread(run, current.get());
}

bool bestScoresDone(const char* songDir)
{
    if (!current || current->songDir != songDir)
        return false;
    std::lock_guard<std::mutex> hold(current->lock);
    return current->done;
}

int bestScoreOf(const char* songDir, int difficulty, int instrument)
{
    if (!valid(difficulty, instrument) || !bestScoresDone(songDir))
        return -1;
    std::lock_guard<std::mutex> hold(current->lock);
    return current->scores[difficulty][instrument];
}

bool bestPathFor(int difficulty, int instrument, TBestPath& out)
{
    if (!current || !valid(difficulty, instrument))
        return false;
    std::lock_guard<std::mutex> hold(current->lock);
    if (!current->done || current->scores[difficulty][instrument] < 0)
        return false;
    out = current->paths[difficulty][instrument];
    return true;
}

void waitBestScores()
{
    if (current && current->worker.joinable())
        current->worker.join();
}
