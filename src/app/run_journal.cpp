/*
 * Turns the command line into a choice between plain play, recording and replaying, and carries it
 * out by swapping the game's frame source. Parsing only stores a path; startRunJournal later acts
 * on it, so parsing must come first. A recording wraps the live source and is saved by an exit
 * handler, while a replay is loaded and checked before it takes over the input.
 */
#include "app/run_journal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device/journal_source.h"
#include "device/random_wiz.h"
#include "device/safe_file.h"
#include "game/replay.h"

namespace {

// At most one is non-empty, since parsing accepts a single option; both empty means normal play.
std::string recordPath, replayPath;
TRecordingSource* recorder = nullptr;
TReplayingSource* replayer = nullptr;

std::string absolutePath(const char* path)
{
    if (path[0] == '/')
        return path;
    char cwd[4096];
    // If the working directory cannot be read, the path stays relative as given.
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// Runs at exit, whichever way the game ends (Quit, the window closed, a fatal error).
void writeRecording()
{
    if (!recorder)
        return;
    // Detached first, so that the frame source does not keep pointing at the recorder deleted
    // below.
    setFrameSource(nullptr);
    const std::vector<uint8_t>& bytes = recorder->journal().finish();
    int error = saveFileSafely(recordPath.c_str(), bytes.data(), bytes.size(), 0644);
    if (error)
        fprintf(stderr, "chordvolt: cannot write the recording %s: %s\n", recordPath.c_str(),
                strerror(error));
    // Only after the save, as bytes may refer to memory inside the recorder.
    delete recorder;
    recorder = nullptr;
}

}  // namespace

int parseRunJournalArgs(int argc, char** argv)
{
    if (argc == 1)
        return 0;
    if (argc == 3 && strcmp(argv[1], "--record") == 0) {
        recordPath = absolutePath(argv[2]);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "--replay") == 0) {
        replayPath = absolutePath(argv[2]);
        return 0;
    }
    fputs("usage: chordvolt [--record FILE | --replay FILE]\n", stderr);
    return 2;
}

int startRunJournal()
{
    if (!recordPath.empty()) {
        newRandomSeeds();
        recorder = new TRecordingSource(playJournalHeader(JOURNAL_RUN, ""), liveFrameSource());
        setFrameSource(recorder);
        atexit(writeRecording);
        return 0;
    }
    if (replayPath.empty()) {
        newRandomSeeds();
        return 0;
    }
    std::vector<uint8_t> bytes;
    char message[512];
    if (loadJournalFile(replayPath.c_str(), bytes, message, sizeof message) != 0) {
        fprintf(stderr, "chordvolt: %s\n", message);
        return 1;
    }
    replayer = new TReplayingSource(std::move(bytes));
    if (replayer->header().kind != JOURNAL_RUN) {
        fprintf(stderr, "chordvolt: %s is a replay of one play, not of a run (watch it from the "
                        "song's results or set-up screen)\n", replayPath.c_str());
        // Not yet installed as the frame source, so it can be deleted here directly.
        delete replayer;
        replayer = nullptr;
        return 1;
    }
    applyJournalSettings(replayer->header());
    replayer->liveAfterEnd = true;
    setFrameSource(replayer);
    return 0;
}
