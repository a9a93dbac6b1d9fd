// The MIDI chart reader. The first four track chunks of notes.mid are merged in tick order;
// slot 0 and 1 are Guitar, 2 Bass, 3 Drum. Keys 60-64, 72-76, 84-88 and 96-100 are the five
// lanes of Easy, Normal, Hard and Expert. Ticks become milliseconds through the tempo map, and
// every note-off inserts one note into the chart.
#include "chart/midi.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>

#include "chart/note_index.h"
#include "device/strfunc.h"
#include "library/readdir.h"

namespace {

enum { SLOT_COUNT = 4, KEY_COUNT = 255 };
enum { SLOT_FINISHED = 0, SLOT_READ_DELTA = 1, SLOT_PENDING = 2 };

// Instrument of each track slot, in the order of the track chunks in the file.
const int slotInstrument[SLOT_COUNT] = {0, 0, 1, 2};

struct TTrackSlot {
    long track_offset;    // next byte to read
    long track_end;       // just past the track's data (never past the file)
    int track_status;     // SLOT_*
    int32_t track_timer;  // absolute tick of the pending event
    int32_t pri_track_timer;  // tick up to which track_dtimer is counted
    double track_dtimer;  // elapsed milliseconds at pri_track_timer
    int runningStatus;    // last channel status byte of this track; 0 = none yet
    int midi_notes_keys[KEY_COUNT];  // note-on time per key in ms; -1 = no note-on yet
    bool keyDown[KEY_COUNT];  // switched on and not yet off (for the report only)
    bool endOfTrack;          // its end-of-track event was read
};

const unsigned char* midi_file;
long MIDI_MAX_SIZE;
long midi_pos;
int midi_tracks;
uint32_t midi_ticks = 96;
uint32_t midi_tempo = 500000;
int midi_ticks_quarter = 24;
TTrackSlot slots[SLOT_COUNT];

// Keys that make notes: 60-64, 72-76, 84-88, 96-100.
bool isChartKey(int key)
{
    int k = key - 60;
    return k >= 0 && k / 12 <= 3 && k % 12 <= 4;
}

uint32_t readBig32(long pos)
{
    const unsigned char* p = midi_file + pos;
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Every read of a track stays inside [track_offset, track_end); a read that would leave it fails
// and the caller ends the track.
bool readByte(TTrackSlot& t, int& value)
{
    if (t.track_offset >= t.track_end)
        return false;
    value = midi_file[t.track_offset++];
    return true;
}

bool readVarLen(TTrackSlot& t, uint32_t& value)
{
    value = 0;
    int b;
    do {
        if (!readByte(t, b))
            return false;
        value = (value << 7) | (uint32_t)(b & 0x7F);
    } while (b & 0x80);
    return true;
}

bool skipBytes(TTrackSlot& t, uint32_t count)
{
    if ((uint64_t)count > (uint64_t)(t.track_end - t.track_offset))
        return false;
    t.track_offset += count;
    return true;
}

// Brings a slot's clock to tick T and returns the time of T in whole milliseconds.
int advanceClock(TTrackSlot& t, int32_t T)
{
    double ticks = (double)((uint32_t)T - (uint32_t)t.pri_track_timer);
    t.track_dtimer += ticks * ((double)midi_tempo / 1000.0) * midi_ticks_quarter /
                      ((double)midi_ticks * 24.0);
    t.pri_track_timer = T;
    if (t.track_dtimer >= 2147483647.0)
        return 2147483647;
    return (int)t.track_dtimer;
}

// A tempo or time-signature change in slot s at tick T: every slot continues from s's clock.
void rebaseSlots(int s, int32_t T)
{
    for (int r = 0; r < SLOT_COUNT; r++) {
        if (slots[r].track_status != SLOT_FINISHED && slots[r].pri_track_timer <= T)
            slots[r].pri_track_timer = T;
        slots[r].track_dtimer = slots[s].track_dtimer;
    }
}

void noteOff(int s, int key, int now)
{
    int start = slots[s].midi_notes_keys[key];
    if (start == -1)
        return;  // a note-off without a note-on in this track: nothing to end
    set_note(slotInstrument[s], key, start, (int)((int64_t)now - start));
}

// Channel messages. data1 is already read (it may have come as running status).
bool channelEvent(int s, int status, int data1, int now)
{
    TTrackSlot& t = slots[s];
    int data2 = 0;
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
        if (!readByte(t, data2))
            return false;
        if (data1 == 255)
            return true;
        if ((status & 0xF0) == 0x90 && data2 > 0) {
            t.midi_notes_keys[data1] = now;
            t.keyDown[data1] = true;
        } else {
            noteOff(s, data1, now);
            t.keyDown[data1] = false;
        }
        return true;
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return readByte(t, data2);
    default:  // 0xC0, 0xD0: one data byte
        return true;
    }
}

// Meta events. Returns false when the track ends (end of track or data running out).
bool metaEvent(int s, int32_t T)
{
    TTrackSlot& t = slots[s];
    int type;
    uint32_t length;
    if (!readByte(t, type))
        return false;
    if (type == 0x2F) {
        t.endOfTrack = true;
        return false;
    }
    if (!readVarLen(t, length))
        return false;
    if (type == 0x51) {
        // Tempo: three data bytes, microseconds per quarter note.
        int b0, b1, b2;
        if (!readByte(t, b0) || !readByte(t, b1) || !readByte(t, b2))
            return false;
        midi_tempo = ((uint32_t)b0 << 16) | ((uint32_t)b1 << 8) | (uint32_t)b2;
        rebaseSlots(s, T);
        return true;
    }
    if (type == 0x58) {
        // Time signature, four data bytes; the third is MIDI clocks per metronome click.
        int b[4];
        for (int k = 0; k < 4; k++)
            if (!readByte(t, b[k]))
                return false;
        midi_ticks_quarter = b[2];
        rebaseSlots(s, T);
        return true;
    }
    return skipBytes(t, length);
}

// Processes one event of slot s at tick T. Returns false when the track has ended.
bool processEvent(int s, int32_t T)
{
    TTrackSlot& t = slots[s];
    int now = advanceClock(t, T);
    int status;
    if (!readByte(t, status))
        return false;
    if (status < 0x80) {
        // Running status: this byte is the first data byte of the last channel message.
        if (t.runningStatus == 0)
            return false;  // data where a status byte belongs, with nothing to repeat
        return channelEvent(s, t.runningStatus, status, now);
    }
    if (status < 0xF0) {
        t.runningStatus = status;
        int data1;
        if (!readByte(t, data1))
            return false;
        return channelEvent(s, status, data1, now);
    }
    if (status == 0xF0 || status == 0xF7) {
        uint32_t length;
        return readVarLen(t, length) && skipBytes(t, length);
    }
    if (status == 0xFF)
        return metaEvent(s, T);
    return false;  // F1..F6, F8..FE never occur in a MIDI file: give up on this track
}

// Reads the header and finds the first four track chunks. Returns false for files without
// a usable header: not "MThd", too short, or a division that is no ticks-per-quarter count.
bool readHeader()
{
    if (MIDI_MAX_SIZE < 4 || memcmp(midi_file, "MThd", 4) != 0)
        return false;
    if (MIDI_MAX_SIZE < 14)
        return false;
    uint32_t headerLength = readBig32(4);
    midi_tracks = (midi_file[10] << 8) | midi_file[11];
    midi_ticks = ((uint32_t)midi_file[12] << 8) | midi_file[13];
    midiReport.midiHeader = true;
    midiReport.division = (int)midi_ticks;
    if (midi_ticks == 0 || (midi_ticks & 0x8000))
        return false;  // no ticks per quarter note, or time-code timing: no usable tick length
    midiReport.usableDivision = true;

    int64_t pos = headerLength <= 6 ? 14 : 8 + (int64_t)headerLength;
    for (int s = 0; s < midi_tracks && s < SLOT_COUNT; s++) {
        if (pos + 8 > MIDI_MAX_SIZE || memcmp(midi_file + pos, "MTrk", 4) != 0)
            break;
        int64_t start = pos + 8;
        int64_t end = start + readBig32((long)pos + 4);
        TTrackSlot& t = slots[s];
        t.track_offset = (long)start;
        t.track_end = (long)(end < MIDI_MAX_SIZE ? end : MIDI_MAX_SIZE);  // a cut chunk ends early
        midiReport.trackChunks = s + 1;
        t.track_dtimer = 0;
        t.pri_track_timer = 0;
        t.track_timer = 0;
        t.track_status = SLOT_READ_DELTA;
        pos = end;
    }
    midi_pos = (long)(pos < MIDI_MAX_SIZE ? pos : MIDI_MAX_SIZE);
    return true;
}

void reportTracks()
{
    for (int s = 0; s < midiReport.trackChunks; s++) {
        const TTrackSlot& t = slots[s];
        midiReport.cutShort[s] = !t.endOfTrack;
        midiReport.firstHeldKey[s] = -1;
        for (int key = KEY_COUNT - 1; key >= 0; key--)
            if (t.keyDown[key] && isChartKey(key)) {
                midiReport.heldKeys[s]++;
                midiReport.firstHeldKey[s] = key;
            }
    }
}

void mergeTracks()
{
    for (;;) {
        bool active = false;
        for (int s = 0; s < SLOT_COUNT; s++) {
            TTrackSlot& t = slots[s];
            if (t.track_status == SLOT_READ_DELTA) {
                uint32_t delta;
                if (t.track_offset < t.track_end && readVarLen(t, delta)) {
                    t.track_timer = (int32_t)((uint32_t)t.track_timer + delta);
                    t.track_status = SLOT_PENDING;
                } else {
                    t.track_status = SLOT_FINISHED;
                }
            }
            active = active || t.track_status != SLOT_FINISHED;
        }
        if (!active)
            return;

        int32_t T = 0;
        bool first = true;
        for (int s = 0; s < SLOT_COUNT; s++) {
            if (slots[s].track_status != SLOT_FINISHED && (first || slots[s].track_timer < T)) {
                T = slots[s].track_timer;
                first = false;
            }
        }
        // One event per slot and round, slots in index order.
        for (int s = 0; s < SLOT_COUNT; s++) {
            TTrackSlot& t = slots[s];
            if (t.track_status != SLOT_PENDING || t.track_timer != T)
                continue;
            bool more = processEvent(s, T);
            t.track_status = (more && t.track_offset < t.track_end) ? SLOT_READ_DELTA : SLOT_FINISHED;
        }
    }
}

// Fast lookup from start time to note for each list while notes are inserted. The lists stay
// the master copy; a lookup marked stale is rebuilt from its list before use. Kept on the heap
// and never destroyed, so the chart's own destructor may still mark it stale at exit.
struct TNoteIndex {
    std::map<int32_t, TNote*> byTime;
    bool valid = false;
};

TNoteIndex& noteIndex(int d, int instrument)
{
    static TNoteIndex* all = new TNoteIndex[DIFFICULTY_COUNT * INSTRUMENT_COUNT];
    return all[d * INSTRUMENT_COUNT + instrument];
}

}  // namespace

TMidiReport midiReport;

void forgetNoteIndex()
{
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            TNoteIndex& index = noteIndex(d, i);
            index.byTime.clear();
            index.valid = false;
        }
}

void set_note(int instrument, int key, int start, int length)
{
    if (instrument < 0 || instrument >= INSTRUMENT_COUNT)
        return;
    int k = key - 60;
    int d = k / 12, lane = k % 12;
    if (d < 0 || d > 3 || lane < 0 || lane > 4)
        return;

    TNote*& head = track.difficulty[d].notes[instrument];
    TNoteIndex& index = noteIndex(d, instrument);
    if (!index.valid) {
        index.byTime.clear();
        for (TNote* n = head; n; n = n->next)
            index.byTime.emplace_hint(index.byTime.end(), n->time, n);
        index.valid = true;
    }

    // The list is strictly increasing in time, so the first entry not before start is either the
    // note to merge into or the first later note, and the entry before it is the predecessor.
    auto later = index.byTime.lower_bound(start);
    if (later != index.byTime.end() && later->first == start) {
        later->second->frets |= 1 << lane;
        return;
    }
    TNote* note = new (std::nothrow) TNote();
    if (!note)
        return;
    note->frets = 1 << lane;
    note->time = start;
    note->length = length;
    note->type = NOTE_SINGLE;
    if (later == index.byTime.begin()) {
        note->next = head;
        head = note;
    } else {
        TNote* before = std::prev(later)->second;
        note->next = before->next;
        before->next = note;
    }
    index.byTime.emplace_hint(later, start, note);
}

void parseMidi(const unsigned char* data, long size)
{
    midi_file = data;
    MIDI_MAX_SIZE = size;
    midi_tempo = 500000;
    midi_ticks_quarter = 24;
    midi_ticks = 96;
    midi_pos = 0;
    midi_tracks = 0;
    for (TTrackSlot& t : slots) {
        t.track_status = SLOT_FINISHED;
        t.track_offset = t.track_end = 0;
    }
    midiReport = TMidiReport();
    if (readHeader()) {
        for (TTrackSlot& t : slots) {
            for (int& key : t.midi_notes_keys)
                key = -1;
            for (bool& down : t.keyDown)
                down = false;
            t.runningStatus = 0;
            t.endOfTrack = false;
        }
        mergeTracks();
        reportTracks();
    }
    forgetNoteIndex();
    midi_file = nullptr;
    MIDI_MAX_SIZE = 0;
}

int open_midi(const char* path)
{
    midiReport = TMidiReport();
    for (TTrackSlot& t : slots)
        t.track_status = SLOT_FINISHED;
    FILE* file = fopen(path, "rb");
    struct stat info;
    if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
        fclose(file);  // a folder or device named notes.mid is no file to read
        file = nullptr;
    }
    if (!file) {
        printf("MIDI: open fail");
        return -1;
    }
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    fseek(file, 0, SEEK_SET);
    if (size <= 0) {
        fclose(file);
        return -1;
    }
    unsigned char* buffer = size < 0x7FFFFFFFL ? (unsigned char*)malloc((size_t)size + 16) : nullptr;
    if (!buffer) {
        fclose(file);
        printf("MIDI: malloc fail");
        return -1;
    }
    size_t got = fread(buffer, 1, (size_t)size, file);
    fclose(file);
    if (got != (size_t)size) {
        free(buffer);
        printf("MIDI: truncated file");
        return -1;
    }
    memset(buffer + size, 0, 16);
    parseMidi(buffer, size);
    free(buffer);
    return 0;
}
