#include "app/replays.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "device/journal.h"
#include "device/safe_file.h"
#include "device/strfunc.h"

const char* const REPLAY_FOLDER = "replays";

namespace {

struct TKept {
    unsigned number;
    int score;
    std::string path;
    TJournalHeader header;
};

// The journal header of a kept file, read from its first bytes only.
bool readHeader(const std::string& path, TJournalHeader* header)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    uint8_t head[1024];
    size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    TJournalReader reader;
    if (reader.open(head, got) != 0)
        return false;
    *header = reader.header();
    return true;
}

// Every kept replay: the files named "play-NUMBER-SCORE.cvr" whose header reads.
std::vector<TKept> listKept()
{
    std::vector<TKept> kept;
    DIR* dir = opendir(REPLAY_FOLDER);
    if (!dir)
        return kept;
    while (dirent* entry = readdir(dir)) {
        unsigned number;
        int score, used = 0;
        if (sscanf(entry->d_name, "play-%u-%d.cvr%n", &number, &score, &used) != 2 ||
            entry->d_name[used] != 0)
            continue;
        TKept k;
        k.number = number;
        k.score = score;
        k.path = std::string(REPLAY_FOLDER) + "/" + entry->d_name;
        if (readHeader(k.path, &k.header))
            kept.push_back(k);
    }
    closedir(dir);
    std::sort(kept.begin(), kept.end(),
              [](const TKept& a, const TKept& b) { return a.number > b.number; });
    return kept;
}

// The song and the first player's instrument and difficulty: what a kept replay is a play of.
std::tuple<std::string, int, int> partOf(const TJournalHeader& header)
{
    return std::make_tuple(header.song, header.players[0].instrument,
                           header.players[0].difficulty);
}

// Deletes what the keep rule lets go: not among the newest REPLAYS_KEPT_RECENT and not the best
// score (the newest of equal ones) of its song, instrument and difficulty.
void applyKeepRule(const std::vector<TKept>& kept)
{
    std::map<std::tuple<std::string, int, int>, size_t> best;
    for (size_t k = 0; k < kept.size(); k++) {
        auto key = partOf(kept[k].header);
        auto it = best.find(key);
        if (it == best.end() || kept[k].score > kept[it->second].score)
            best[key] = k;
    }
    for (size_t k = REPLAYS_KEPT_RECENT; k < kept.size(); k++) {
        auto key = partOf(kept[k].header);
        if (best[key] != k)
            remove(kept[k].path.c_str());
    }
}

}  // namespace

int keepQuickPlayReplay(const std::vector<uint8_t>& journal, int score)
{
    if (mkdir(REPLAY_FOLDER, 0755) != 0 && errno != EEXIST)
        return errno;
    std::vector<TKept> kept = listKept();
    unsigned number = kept.empty() ? 1 : kept[0].number + 1;
    char path[256];
    nprintf(path, sizeof path, "%s/play-%08u-%d.cvr", REPLAY_FOLDER, number, score);
    int error = saveFileSafely(path, journal.data(), journal.size(), 0644);
    if (error)
        return error;
    applyKeepRule(listKept());
    return 0;
}

std::vector<std::string> replaysOf(const std::string& song, int instrument, int difficulty)
{
    std::vector<std::string> paths;
    for (const TKept& k : listKept())
        if (partOf(k.header) == std::make_tuple(song, instrument, difficulty))
            paths.push_back(k.path);
    return paths;
}
