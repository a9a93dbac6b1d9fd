// The result screen and the texts it shows.
#pragma once

#include <vector>

class TSongInfo;

// What the result screen shows of one player's play.
struct TPlayResult {
    int notes, hits;
    int rate;  // hundredths of a percent, the rule of the high-score table
    int score, stars, bestStreak;
    int starPhrases, starPhrasesHit;
    int timedHits;
    int meanOffset;    // ms, rounded to the nearest; negative = early on average
    int finished;      // 0: the player failed the song (only where players can fail)
    int newHighscore;  // the score went into the song's high-score table
    int musicEndedEarly;  // the music ended with notes of the chart still to come
    int bestPossible;     // the list's best possible score, -1 while unknown
};
void playResult(int p, TPlayResult* result);
// The best possible score of a list of the current song, -1 while unknown.
int currentBestScore(int difficulty, int instrument);

// The texts of a result: every line the result screen shows beside the section list.
const int RESULT_TEXT_SIZE = 48;
struct TResultText {
    char score[RESULT_TEXT_SIZE];   // "Score 123456"
    char status[RESULT_TEXT_SIZE];  // "New high score!", "Did not finish", "Music ended before
                                    // the chart" or empty
    char hit[RESULT_TEXT_SIZE];     // "Hit 85.84%"
    char notes[RESULT_TEXT_SIZE];   // "97 of 113 notes"
    char streak[RESULT_TEXT_SIZE];  // "Longest streak 97"
    char phrases[RESULT_TEXT_SIZE]; // "Star phrases 3/4"
    char timing[RESULT_TEXT_SIZE];  // "Timing: early 12 ms", "late 5 ms", "on time"; empty
    char best[RESULT_TEXT_SIZE];    // "Best possible: 123456 (you: 87 %)"; "Best possible: ..."
                                    // while it is being worked out
};
void resultText(const TPlayResult& result, TResultText* text);
// The stars of the best score of a high-score cell as the font's star glyphs, one per star
// ("" when there are none or the cell does not exist).
void highscoreStars(const TSongInfo* info, int instrument, int difficulty, char* text, int size);
// A hit rate in hundredths as the game shows it everywhere: 9028 -> "90.28%".
void formatRate(int hundredths, char* text, int size);

// One section of the song with the notes of the played list from its start to the next
// section's, how many of them the player hit, and whether the play reached it (a play that
// failed ends before its last sections). Sections without notes are left out.
struct TSectionResult {
    const char* name;
    int notes, hits;
    bool reached;  // a note of it was judged: false for sections after a fail
};
void sectionResults(int p, std::vector<TSectionResult>& out);

// Shows the results of the first joined player until the player continues (RESULTS_CONTINUE,
// the confirm key) or asks to play the song again (RESULTS_RETRY, the pause key); with
// offerReplay also "Watch replay" (RESULTS_WATCH, the star-power key).
enum { RESULTS_CONTINUE = 0, RESULTS_RETRY = 1, RESULTS_WATCH = 2 };
int resultScreen(bool offerReplay = false);
