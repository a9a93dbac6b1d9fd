// What a replay needs of the game beside the frame samples: the chart's signature, the journal
// header of a play, and putting a journal's settings back in force before it is played.
#pragma once
#include <cstdint>

#include "device/journal.h"
// Every journal keeps the rules version (PLAY_RULES_VERSION): a replay made under other rules
// may come out differently, and says so.
#include "play/play_rules.h"

// A 64-bit FNV-1a hash of every note (time, frets, length, type) and every star-power phrase and
// solo of every list of the loaded chart: a replay plays only on the chart it was recorded on.
uint64_t chartSignature();

// The header of a journal of a play on the loaded song (song: its folder below the songs folder,
// may be empty) by every joined player record (record 0 when none has joined), with the seeds
// in force now.
TJournalHeader playJournalHeader(int kind, const char* song);

// Puts the journal's settings in force: each of its players' instrument, difficulty, hyperspeed,
// precision and lefty in their player record, the calibration offset and the random seeds. The
// journal of a play (not of a run) also sets who plays: its players join, every other record
// leaves.
void applyJournalSettings(const TJournalHeader& header);
