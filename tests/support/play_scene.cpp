#include "support/play_scene.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "game/playscreen.h"
#include "player/player.h"
#include "game/play_input.h"
#include "play/play_star.h"
#include "render/gl_api.h"
#include "render/models.h"
#include "render/video.h"
#include "support/scripted_device.h"

static std::vector<TNote> sceneNotes;
static T3DModel* sceneModels[3] = {};
static TPlay play;

// The presented frame is read just before it goes out; the hook passes the call on to whatever
// was installed before it (another suite's capture, or the GL binding itself).
// Only the frames drawn through drawSceneFrame are read back.
static EGLBoolean (*nextSwapBuffers)(EGLDisplay, EGLSurface) = nullptr;
static TFrame presented;
static bool capturing = false;

static EGLBoolean swapWithReadBack(EGLDisplay display, EGLSurface surface)
{
    if (capturing)
        presented = readHeadlessFrame();
    return nextSwapBuffers(display, surface);
}

TScriptedBackend* startPlayScene(const char* gfxDir)
{
    TScriptedBackend* device = bringUpHeadlessDisplay(gfxDir);
    if (GL && GL->eglSwapBuffers != swapWithReadBack) {
        // Taken once, so that this hook and another suite's never end up calling each other.
        if (!nextSwapBuffers)
            nextSwapBuffers = GL->eglSwapBuffers;
        GL->eglSwapBuffers = swapWithReadBack;
    }
    device->timeMs = 100000;
    device->hasGuitar = false;  // no whammy bar until a scene attaches one
    device->whammy = 0.0f;
    updateInputs(0);
    std::string dir = gfxDir;
    freeTextures(TEXTURE_GAME);
    neckTexture = loadTexture((dir + "/neck.png").c_str(), TEXTURE_GAME);
    effectTexture = loadTexture((dir + "/neck_effects.png").c_str(), TEXTURE_GAME);
    // Fresh models: a model keeps the colours of its first draw per lane, and the defaults may
    // have been drawn in other colours by earlier tests of the same process.
    endPlayScene();
    sceneModels[0] = noteModel = new T3DModel((dir + "/note.raw").c_str());
    sceneModels[1] = notePullModel = new T3DModel((dir + "/note_pull.raw").c_str());
    sceneModels[2] = noteBgModel = new T3DModel((dir + "/note_bg.raw").c_str());

    perPlayerQuality = 1;
    for (TPlayer& pl : player)
        pl.playing = 0;
    player[0].playing = 1;
    TPlayerSetup setup;
    setup.difficulty = 2;
    int number = 0;
    startPlay(play, track, &setup, &number, 1, 1, 100, TTimeRange{INT32_MIN, INT32_MAX});
    TPlayerState& state = play.players[0].state;
    state.playDifficulty = 2;
    state.playInstrument = 0;
    state.visibleTime = 1500;
    state.multiplier = 1;
    play.players[0].starPhrases = &track.difficulty[2].starPower[0];
    play.players[0].solos = &track.difficulty[2].solos[0];
    return device;
}

void endPlayScene()
{
    for (T3DModel*& model : sceneModels) {
        delete model;
        model = nullptr;
    }
    noteModel = notePullModel = noteBgModel = nullptr;
    sceneNotes.clear();
    track.reset();  // star phrases and beat lines a scene gave the chart
    play.playerCount = 1;
    play.bandStreak = 0;
    play.players[0].notes.clear();
    play.players[0].progress.clear();
    play.players[0].state.firstNote = play.players[0].state.nextNote = 0;
    play.players[0].state.heldNote = -1;
    play.players[0].state.playInstrument = 0;
    play.players[0].state.fillIndex = 0;
    play.players[0].drumKit = DRUM_KIT_FOUR;
    play.players[0].pads.clear();
    play.players[0].padsHit.clear();
    play.players[0].fills = nullptr;
    play.players[0].rolls = nullptr;
}

TPlay& scenePlay()
{
    return play;
}

TPlayerPlay& scenePlayer()
{
    return play.players[0];
}

TNote* setSceneNotes(const std::vector<TSceneNote>& notes)
{
    sceneNotes.clear();
    sceneNotes.reserve(notes.size());
    for (const TSceneNote& n : notes) {
        TNote note;
        memset(&note, 0, sizeof(note));
        note.time = n.time;
        note.frets = n.frets;
        note.length = n.length;
        note.type = n.type;
        sceneNotes.push_back(note);
    }
    for (size_t i = 0; i + 1 < sceneNotes.size(); i++)
        sceneNotes[i].next = &sceneNotes[i + 1];
    TNote* head = sceneNotes.empty() ? nullptr : &sceneNotes[0];
    TPlayerPlay& pp = play.players[0];
    pp.notes.clear();
    for (const TNote& note : sceneNotes)
        pp.notes.push_back(&note);
    pp.progress.assign(pp.notes.size(), 0);
    pp.state.firstNote = pp.state.nextNote = pp.state.phraseNote = 0;
    pp.state.heldNote = -1;
    for (int& lane : pp.state.laneHeld)
        lane = -1;
    return head;
}

int setDrumScene(TScriptedBackend* device, int kit)
{
    const int pos = 60000;
    static std::vector<TTimeRange> fills;
    static std::vector<TDrumRoll> rolls;
    bool five = kit == DRUM_KIT_FIVE;
    int green = PAD_GREEN, fiveGreen = five ? PAD_FIVE_GREEN : PAD_GREEN;
    setSceneNotes({
        {pos - 300, PAD_KICK | PAD_YELLOW, 0, 1},    // hit
        {pos + 150, PAD_KICK | PAD_YELLOW, 0, 1},    // yellow cymbal with the kick
        {pos + 300, PAD_RED, 0, 0},                  // an accent
        {pos + 380, PAD_RED, 0, 0},                  // a ghost
        {pos + 450, PAD_KICK | PAD_BLUE, 0, 1},      // blue tom
        {pos + 530, PAD_KICK, 0, 0},                 // a 2x kick
        {pos + 600, PAD_YELLOW | green, 0, 1},       // yellow tom, green (orange) cymbal
        {pos + 750, PAD_RED | fiveGreen, 0, 1},
        {pos + 820, PAD_BLUE, 0, 0},                 // the roll on blue
        {pos + 1000, PAD_KICK | PAD_RED, 0, 1},      // the fill from here
        {pos + 1070, PAD_YELLOW, 0, 0},
        {pos + 1140, PAD_BLUE, 0, 0},
        {pos + 1210, PAD_KICK | green, 0, 1},        // its last note
    });
    if (!five) {
        sceneNote(1)->cymbals = PAD_YELLOW;
        sceneNote(6)->cymbals = PAD_GREEN;
        sceneNote(12)->cymbals = PAD_GREEN;
    }
    sceneNote(2)->accents = PAD_RED;
    sceneNote(3)->ghosts = PAD_RED;
    sceneNote(5)->doubleKick = 1;
    fills = {{pos + 1000, pos + 1210}};
    rolls = {{pos + 800, pos + 960, 1, PAD_BLUE}};
    track.sections.clear();
    track.beats.clear();
    for (int beat = 0; beat < 24; beat++)
        track.beats.push_back({pos - 1500 + 300 * beat, beat % 4 == 0});
    TPlayerPlay& pp = play.players[0];
    TPlayerState& pl = pp.state;
    pl.playInstrument = INSTRUMENT_DRUM;
    pp.drumKit = kit;
    pp.pads.clear();
    for (const TNote* note : pp.notes)
        pp.pads.push_back(note->frets);
    pp.padsHit.assign(pp.notes.size(), 0);
    pp.fills = &fills;
    pp.rolls = &rolls;
    pp.progress[0] = 50;
    pl.firstNote = 0;
    pl.nextNote = 1;
    pl.fillIndex = 0;
    pl.fillLive = 0;
    pl.starEnergy = 0.5;  // ready: the fill shows
    pl.starActive = 0;
    pl.score = 12850;
    pl.streak = 31;
    pl.bestStreak = 31;
    pl.multiplier = 4;
    pl.quality = 690;
    pl.messageTime = -1;
    pl.hitMark = HIT_MARK_NONE;
    holdSceneButtons(device, 0);
    drawSceneFrame(sceneFrame(pos - 500));
    return pos;
}

TNote* sceneNote(int i)
{
    return &sceneNotes.at(i);
}

void holdSceneButtons(TScriptedBackend* device, uint32_t buttons)
{
    device->frames.clear();
    device->held = buttons;
    updateInputs(0);
    play.players[0].state.frets = commandFromInput(0, 0).frets;
    play.players[0].state.whammy = commandFromInput(0, 0).whammy;
}

TFrame drawSceneFrame(const TPlayFrame& frame)
{
    presented = TFrame();
    capturing = true;
    drawPlayFrame(play, frame);
    capturing = false;
    return presented;
}

TPlayFrame sceneFrame(int pos)
{
    TPlayFrame frame;
    frame.pos = pos;
    frame.intro = 0;
    frame.ending = 0;
    frame.timeBase = 0;
    frame.pauseCursor = -1;
    return frame;
}

void neckPixel(float x, float ty, float tz, int width, int height, float* px, float* py)
{
    // The neck frame: translate to (0, neckY, neckZ), tilt about X, then (x, ty, tz).
    double tilt = displayLoc.neckTilt * M_PI / 180.0;
    double y = displayLoc.neckY + ty * cos(tilt) - tz * sin(tilt);
    double z = displayLoc.neckZ + ty * sin(tilt) + tz * cos(tilt);
    // The default frustum: near plane 1, -1..1 on both axes.
    double ndcX = x / -z, ndcY = y / -z;
    *px = static_cast<float>((ndcX + 1) * 0.5 * width);
    *py = static_cast<float>((1 - ndcY) * 0.5 * height);
}

int setBusyScene(TScriptedBackend* device)
{
    const int pos = 60000;
    const int green = 1, red = 2, yellow = 4, blue = 8, orange = 16;
    setSceneNotes({
        {pos - 900, blue, 0, 0},                      // hit long ago
        {pos - 400, green | red, 1400, 1},            // the chord being held
        {pos - 130, yellow, 0, 0},                    // missed: grey, below the strike line
        {pos + 120, blue, 0, 2},                      // hammer-ons
        {pos + 240, yellow, 0, 2},
        {pos + 380, red | yellow, 0, 1},
        {pos + 560, orange, 600, 0},                  // a short sustain
        {pos + 760, green | yellow | blue, 0, 1},
        {pos + 900, red, 0, 2},
        {pos + 1080, blue | orange, 900, 1},          // a chord with a tail past the far end
        {pos + 1250, green, 0, 0},
        {pos + 1400, yellow, 0, 0},
    });
    // Beat lines at 200 beats a minute in four-four time around the moment.
    track.beats.clear();
    for (int beat = 0; beat < 24; beat++)
        track.beats.push_back({pos - 1500 + 300 * beat, beat % 4 == 0});
    TPlayerPlay& pp = play.players[0];
    TPlayerState& pl = pp.state;
    pp.progress[0] = 50;
    pp.progress[1] = 395;
    pl.heldNote = 1;
    pl.firstNote = 0;
    pl.nextNote = 3;
    pl.score = 48210;
    pl.streak = 52;
    pl.bestStreak = 52;
    pl.multiplier = 4;
    pl.quality = 710;
    nprintf(pl.message, sizeof(pl.message), "%i Streak!", 50);
    pl.messageTime = getTime() - 450;
    pl.hitMark = HIT_MARK_LATE;  // the held chord came a little late
    pl.hitMarkTime = getTime() - 150;
    pl.hitMarkFrets = green | red;
    holdSceneButtons(device, button(WIZ_BUTTON_GREEN) | button(WIZ_BUTTON_RED));
    // In a song every lane's notes are first drawn coming in from the far end, which fixes the
    // colours of the models' lanes; a frame half a second earlier does the same here.
    drawSceneFrame(sceneFrame(pos - 500));
    return pos;
}

int setApartChordScene(TScriptedBackend* device)
{
    const int pos = 60000;
    const int green = 1, red = 2, yellow = 4, blue = 8;
    TNote* chord = setSceneNotes({
        {pos - 600, green | red, 2400, 1},  // green held to pos + 1800, red long over
        {pos - 250, yellow, 0, 0},          // played over the held green
        {pos + 200, blue, 0, 0},
        {pos + 500, yellow | blue, 0, 1},
        {pos + 900, red, 0, 0},
    });
    chord->endsApart = 1;
    chord->laneLength[0] = 2400;
    chord->laneLength[1] = 150;
    TPlayerPlay& pp = play.players[0];
    TPlayerState& pl = pp.state;
    pp.progress[0] = 590;
    pp.progress[1] = 50;
    pl.laneHeld[0] = 0;
    pl.firstNote = 0;
    pl.nextNote = 2;
    pl.score = 2315;
    pl.streak = 2;
    pl.bestStreak = 2;
    pl.multiplier = 1;
    pl.quality = 560;
    pl.messageTime = -1;
    pl.hitMark = HIT_MARK_NONE;
    holdSceneButtons(device, button(WIZ_BUTTON_GREEN));
    drawSceneFrame(sceneFrame(pos - 500));
    return pos;
}

int setOpenRunScene(TScriptedBackend* device)
{
    const int pos = 60000;
    const int red = 2, yellow = 4, blue = 8;
    setSceneNotes({
        {pos - 300, 0, 700, 0},       // the open sustain being held
        {pos + 500, 0, 0, 0},         // open notes strummed
        {pos + 620, 0, 0, 2},         // an open hammer-on
        {pos + 760, red, 0, 3},       // taps
        {pos + 840, yellow, 0, 3},
        {pos + 920, blue, 0, 3},
        {pos + 1060, red, 0, 2},      // hammer-ons on the same lanes
        {pos + 1140, yellow, 0, 2},
        {pos + 1220, blue, 0, 2},
        {pos + 1360, 0, 0, 0},
        {pos + 1440, 0, 0, 3},        // an open tap
    });
    TPlayerPlay& pp = play.players[0];
    TPlayerState& pl = pp.state;
    pp.progress[0] = 290;
    pl.heldNote = 0;
    pl.nextNote = 1;
    pl.score = 9150;
    pl.streak = 14;
    pl.bestStreak = 14;
    pl.multiplier = 2;
    pl.quality = 640;
    pl.messageTime = -1;
    track.sections = {{pos - 600, "Bridge"}};  // begun 0.6 s ago: its name still shows
    holdSceneButtons(device, 0);
    drawSceneFrame(sceneFrame(pos - 500));
    return pos;
}

void setBandScene(int count)
{
    static const char* const names[MAX_PLAYERS] = {"Alice", "Bob", "Carol", "Dave", "Eve"};
    const TPlayerPlay first = play.players[0];
    play.playerCount = count;
    for (int n = 0; n < count && n < MAX_PLAYERS; n++) {
        TPlayerPlay& pp = play.players[n];
        pp = first;
        pp.number = n;
        pp.setup.instrument = n % 3;
        pp.state.playInstrument = n % 3;
        pp.state.score = first.state.score + 1111 * n;
        pp.setup.leftyFlip = n == 1;
        player[n].playing = 1;
        nprintf(player[n].name, sizeof player[n].name, "%s", names[n]);
    }
    if (count > 1)
        play.players[count - 1].state.quality = 0;
    play.bandStreak = 57;
}
