#!/usr/bin/env python3
"""Composes the bundled demo songs and writes them into data/songs (or the folder given).

Each song is composed here as note data (lead guitar, bass, drums and a backing band), and from
that one note data the script writes
  - notes.mid: Guitar, Bass and Drum charts at Easy, Normal, Hard and Expert,
  - song.ini: title, artist and delay 0,
  - guitar.ogg (lead guitar), rhythm.ogg (bass), drums.ogg and song.ogg (everything else),
    rendered by fluidsynth with the General MIDI sound font and encoded by oggenc.
Everything is seeded: the same seed gives the same notes.mid and song.ini.

Needs: python3, fluidsynth, fluid-soundfont-gm, sox and vorbis-tools (oggenc).
Usage: tools/make_songs.py [--seed N] [--only FOLDER] [--charts-only] [--sound-font SF2] [OUTDIR]
"""
import argparse
import concurrent.futures
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
DIVISION = 480          # chart ticks per quarter note
TAIL_SECONDS = 2.0      # ring-out kept after the last note
OGG_QUALITY = "1"

# Chart keys: the first key of each difficulty's five lanes.
DIFFICULTY_BASE_KEY = [60, 72, 84, 96]
EASY, NORMAL, HARD, EXPERT = range(4)

# Drum chart lanes: each drum always on its own lane.
KICK, SNARE, HIHAT, TOMS, CYMBALS = range(5)
DRUM_LANE = {36: KICK, 35: KICK, 38: SNARE, 40: SNARE, 37: SNARE, 42: HIHAT, 44: HIHAT, 46: HIHAT,
             41: TOMS, 43: TOMS, 45: TOMS, 47: TOMS, 48: TOMS, 50: TOMS,
             49: CYMBALS, 57: CYMBALS, 51: CYMBALS, 52: CYMBALS, 55: CYMBALS}

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]


# ---------------------------------------------------------------------------------------------
# Note data

class Note:
    """One event of a part: start and length in chart ticks, the pitches sounding together."""

    def __init__(self, tick, dur, pitches, vel, legato=False):
        self.tick = tick
        self.dur = dur
        self.pitches = tuple(pitches)
        self.vel = vel
        self.legato = legato


class Section:
    def __init__(self, kind, bars, chords, bpm, meter):
        self.kind = kind        # "intro", "verse", "chorus", "bridge", "outro"
        self.bars = bars
        self.chords = chords    # one chord (scale degree of its root) per bar
        self.bpm = bpm          # quarter notes per minute
        self.meter = meter      # (numerator, denominator)


def bar_ticks(meter):
    return meter[0] * DIVISION * 4 // meter[1]


def clocks_per_click(meter):
    """The metronome click a MIDI file conventionally names: the dotted quarter in 6/8. It is a
    hint for metronomes only and never changes the timing."""
    return 36 if meter == (6, 8) else 24


def strength(pos, meter):
    """How strong a position in the bar is: 4 downbeat, 3.5 mid-bar, 3 beat, 2 eighth, 1 other."""
    if pos == 0:
        return 4
    if meter == (6, 8):
        if pos == 720:
            return 3.5
        return 2 if pos % 240 == 0 else 1
    if meter[0] == 4 and pos == 2 * DIVISION:
        return 3.5
    if pos % DIVISION == 0:
        return 3
    return 2 if pos % (DIVISION // 2) == 0 else 1


class Song:
    def __init__(self, folder, title, artist, seed):
        self.folder = folder
        self.title = title
        self.artist = artist
        self.rng = random.Random(seed)
        self.sections = []
        self.lead, self.bass, self.drums = [], [], []
        self.backing = {}   # channel -> (program, notes)
        self.tempo_map = []  # (tick, tempo in microseconds per quarter note, meter)

    def layout(self):
        """Section start ticks and the tempo map; returns the list of section start ticks."""
        starts, tick, last = [], 0, None
        for s in self.sections:
            starts.append(tick)
            tempo = round(60_000_000 / s.bpm)
            if last != (tempo, s.meter):
                self.tempo_map.append((tick, tempo, s.meter))
                last = (tempo, s.meter)
            tick += s.bars * bar_ticks(s.meter)
        self.end_tick = tick
        return starts

    def seconds(self, tick):
        """Song time of a chart tick as every MIDI reader computes it: a tick lasts the tempo
        divided by the division; time signatures play no part."""
        t, prev_tick, prev_us = 0.0, 0, 500000
        for at, us, _ in self.tempo_map:
            if at > tick:
                break
            t += (at - prev_tick) * prev_us / DIVISION / 1e6
            prev_tick, prev_us = at, us
        return t + (tick - prev_tick) * prev_us / DIVISION / 1e6

    def beat_ticks(self, tick):
        """Ticks of one felt beat at a tick (a dotted quarter in 6/8)."""
        meter = self.meter_at(tick)
        return 720 if meter == (6, 8) else DIVISION

    def meter_at(self, tick):
        meter = (4, 4)
        for at, _, m in self.tempo_map:
            if at <= tick:
                meter = m
        return meter

    def bar_start(self, tick):
        start = 0
        for at, _, m in self.tempo_map:
            if at <= tick:
                start = at + (tick - at) // bar_ticks(m) * bar_ticks(m)
        return start


# ---------------------------------------------------------------------------------------------
# Composition helpers

class Key:
    def __init__(self, root, scale):
        self.root = root
        self.scale = scale

    def pitch(self, degree, octave_base):
        """Pitch of a scale degree (0 = tonic, may be negative or above 6); octave_base is the
        C below the tonic (60 puts the tonic in the octave above middle C)."""
        return octave_base + self.root + self.scale[degree % 7] + 12 * (degree // 7)


def chord_tones(root_degree):
    return [root_degree, root_degree + 2, root_degree + 4]


def nearest_degree(target, candidates):
    return min(candidates, key=lambda d: (abs(d - target), d))


def make_phrase(rng, key, chords, rhythm, start_degree, direction, base):
    """Melody for len(chords) bars: chord tones on strong positions, steps in between, runs
    (legato groups) climbing or falling by scale steps. rhythm: per bar a list of
    (position, length, flag) with flag '' plain, 'L' legato run note, 'P' power chord,
    'D' double stop. Returns [(pos_in_phrase_bar, bar, length, degrees, legato)]."""
    out = []
    degree = start_degree
    for bar, (chord, pattern) in enumerate(zip(chords, rhythm)):
        for pos, length, flag in pattern:
            strong = pos % DIVISION == 0
            if flag == "L":
                degree += direction
            elif strong:
                candidates = [d + 7 * o for d in chord_tones(chord) for o in (-1, 0, 1)]
                target = degree + direction * rng.choice([1, 2, 2, 3])
                degree = nearest_degree(target, candidates)
            else:
                degree += direction * rng.choice([1, 1, 2])
            # keep the line in a singable band, turning round at its edges
            if degree > 11:
                degree = 10
                direction = -1
            elif degree < 0:
                degree = 1
                direction = 1
            elif rng.random() < 0.3 and flag != "L":
                direction = -direction
            if flag == "P":
                degrees = (degree, None)  # a power chord on the melody note
            elif flag == "D":
                degrees = (degree, degree - 2)
            else:
                degrees = (degree,)
            out.append((bar, pos, length, degrees, flag == "L"))
    return out


def phrase_notes(key, phrase, bar0_tick, btick, base):
    notes = []
    for bar, pos, length, degrees, legato in phrase:
        if len(degrees) == 2 and degrees[1] is None:
            root = key.pitch(degrees[0], base)
            pitches = (root, root + 7)
        else:
            pitches = tuple(sorted(key.pitch(d, base) for d in degrees))
        notes.append(Note(bar0_tick + bar * btick + pos, length, pitches, 0))
        notes[-1].legato = legato
    return notes


def transpose_phrase(phrase, shift):
    return [(bar, pos, length, tuple(d if d is None else d + shift for d in degrees), legato)
            for bar, pos, length, degrees, legato in phrase]


def melody_section(rng, key, section, start, rhythms, base, velocity):
    """An eight-bar (or shorter) melody built from a two-bar hook: hook, hook moved to the
    chords, an answer, and the hook again with a held cadence on the tonic."""
    btick = bar_ticks(section.meter)
    chords = section.chords
    bars = section.bars
    hook_rhythm = rhythms[0]
    hook = make_phrase(rng, key, chords[0:2], hook_rhythm, 4, 1, base)
    notes = []
    bar = 0
    part = 0
    while bar < bars:
        take = min(2, bars - bar)
        if part % 4 == 0:
            phrase = hook[:]
        elif part % 4 == 1:
            shift = (chords[bar] - chords[0] + 3) % 7 - 3  # the nearer way to the new chord
            phrase = transpose_phrase(hook, shift)
        elif part % 4 == 2:
            phrase = make_phrase(rng, key, chords[bar:bar + 2], rhythms[1], 5, -1, base)
        else:
            phrase = [n for n in hook if n[0] == 0]
            ending = make_phrase(rng, key, chords[bar + 1:bar + 2], [rhythms[2]], 2, -1, base)
            phrase += [(1,) + n[1:] for n in ending]
            # the phrase comes home: its final note becomes the tonic, held
            b, pos, length, degrees, legato = phrase[-1]
            phrase[-1] = (b, pos, length, (7,) if degrees[0] >= 4 else (0,), False)
        phrase = [n for n in phrase if n[0] < take]
        notes += phrase_notes(key, phrase, start + bar * btick, btick, base)
        bar += take
        part += 1
    for n in notes:
        n.vel = velocity + rng.randint(-6, 6)
    return notes


# ---------------------------------------------------------------------------------------------
# Accompaniment

def bass_section(rng, key, section, start, pattern, base):
    """Root-based bass: pattern is a list of (position, length, degree offset, octave)."""
    btick = bar_ticks(section.meter)
    notes = []
    for b, chord in enumerate(section.chords):
        for pos, length, offset, octave in pattern:
            pitch = key.pitch(chord + offset, base) + 12 * octave
            notes.append(Note(start + b * btick + pos, length, (pitch,), 96 + rng.randint(-8, 4)))
    return notes


def drum_section(rng, section, start, groove, fill, crash_first=True):
    """groove: list of (position, drum, velocity); the last bar gets the fill instead when one
    is given."""
    btick = bar_ticks(section.meter)
    notes = []
    for b in range(section.bars):
        hits = fill if (fill and b == section.bars - 1) else groove
        for pos, drum, vel in hits:
            if b == 0 and pos == 0 and crash_first and drum in (42, 44, 46, 51):
                drum = 49
            notes.append(Note(start + b * btick + pos, 60, (drum,), vel + rng.randint(-5, 5)))
    return notes


def chord_section(key, section, start, pattern, base, voicing, vel):
    """Backing chords: pattern (position, length) per bar, voicing as degree offsets."""
    btick = bar_ticks(section.meter)
    notes = []
    for b, chord in enumerate(section.chords):
        pitches = tuple(key.pitch(chord + v, base) for v in voicing)
        for pos, length in pattern:
            notes.append(Note(start + b * btick + pos, length, pitches, vel))
    return notes


def power_section(key, section, start, pattern, base, vel):
    btick = bar_ticks(section.meter)
    notes = []
    for b, chord in enumerate(section.chords):
        root = key.pitch(chord, base)
        if root < 40:  # no lower than the guitar's low E
            root += 12
        for pos, length in pattern:
            notes.append(Note(start + b * btick + pos, length, (root, root + 7, root + 12), vel))
    return notes


# ---------------------------------------------------------------------------------------------
# The four songs

def eighths(count, step=240, length=200):
    return [(i * step, length) for i in range(count)]


def song_voltage_avenue(seed):
    """Driving E-minor rock at 132 BPM in 4/4."""
    song = Song("voltage_avenue", "Voltage Avenue", "The Fuse Cartographers", seed)
    rng, key = song.rng, Key(4, MINOR)
    m = (4, 4)
    verse = [0, 5, 2, 6, 0, 5, 2, 6]
    chorus = [5, 2, 6, 0, 5, 2, 6, 6]
    plan = [("intro", 4, [0, 5, 0, 6]), ("verse", 8, verse), ("chorus", 8, chorus),
            ("verse", 8, verse), ("chorus", 8, chorus), ("bridge", 4, [3, 4, 5, 6]),
            ("chorus", 8, chorus), ("outro", 4, [0, 5, 6, 0])]
    song.sections = [Section(k, b, c, 132, m) for k, b, c in plan]
    starts = song.layout()
    verse_r = [
        [[(0, 240, ""), (240, 240, ""), (480, 120, "L"), (600, 120, "L"), (720, 120, "L"),
          (840, 120, "L"), (960, 480, ""), (1440, 240, ""), (1680, 240, "")],
         [(0, 360, ""), (360, 360, ""), (720, 240, ""), (960, 960, "")]],
        [[(0, 240, "D"), (240, 240, ""), (480, 240, ""), (720, 240, ""), (960, 240, ""),
          (1200, 120, "L"), (1320, 120, "L"), (1440, 120, "L"), (1560, 120, "L"), (1680, 240, "")],
         [(0, 480, ""), (480, 480, ""), (960, 480, ""), (1440, 480, "")]],
        [(0, 480, ""), (480, 240, ""), (720, 240, ""), (960, 960, "")],
    ]
    chorus_r = [
        [[(0, 720, "P"), (720, 240, ""), (960, 480, ""), (1440, 480, "")],
         [(0, 240, ""), (240, 240, ""), (480, 480, ""), (960, 960, "")]],
        [[(0, 480, "P"), (480, 240, ""), (720, 240, ""), (960, 240, ""), (1200, 120, "L"),
          (1320, 120, "L"), (1440, 480, "")],
         [(0, 960, "P"), (960, 960, "")]],
        [(0, 960, ""), (960, 960, "")],
    ]
    parts = {}
    for s, start in zip(song.sections, starts):
        kind = s.kind
        if kind not in parts:
            if kind in ("verse", "bridge"):
                parts[kind] = melody_section(rng, key, s, 0, verse_r, 60, 100)
            elif kind == "chorus":
                parts[kind] = melody_section(rng, key, s, 0, chorus_r, 60, 110)
            else:
                intro_r = [[[(0, 480, "P"), (480, 480, "P"), (960, 240, ""), (1200, 240, ""),
                             (1440, 480, "")], [(0, 1920, "P")]],
                           [[(0, 480, ""), (480, 480, ""), (960, 960, "")], [(0, 1920, "")]],
                           [(0, 1920, "")]]
                parts[kind] = melody_section(rng, key, s, 0, intro_r, 60, 100)
        song.lead += [Note(n.tick + start, n.dur, n.pitches, n.vel, n.legato) for n in parts[kind]]
        bass_pat = [(i * 240, 200, 0, 0) for i in range(7)] + [(1680, 100, 0, 0), (1800, 100, 1, 0)]
        if kind == "chorus":
            bass_pat = [(0, 440, 0, 0), (480, 200, 0, 0), (720, 200, 4, 0), (960, 440, 0, 0),
                        (1440, 200, 0, 1), (1680, 200, 4, 0)]
        song.bass += bass_section(rng, key, s, start, bass_pat, 24)
        rock = [(p, 42, 80 if p % 480 else 96) for p in range(0, 1920, 240)]
        rock += [(0, 36, 110), (720, 36, 100), (960, 36, 110), (480, 38, 112), (1440, 38, 115)]
        fill = [(0, 36, 110), (0, 42, 90), (480, 38, 110), (960, 38, 100), (1080, 38, 90),
                (1200, 48, 105), (1320, 48, 100), (1440, 45, 105), (1560, 45, 100),
                (1680, 41, 110), (1800, 41, 105)]
        if kind == "chorus":
            rock = [(p, 51, 85) for p in range(0, 1920, 240)] + \
                   [(0, 36, 115), (720, 36, 100), (960, 36, 110), (1200, 36, 100),
                    (480, 38, 115), (1440, 38, 118)]
        song.drums += drum_section(rng, s, start, rock, fill if kind != "outro" else None)
        song.backing.setdefault(1, (29, []))[1].extend(
            power_section(key, s, start, eighths(8, length=180), 36, 70))
        song.backing.setdefault(2, (48, []))[1].extend(
            chord_section(key, s, start, [(0, 1900)], 48, (0, 2, 4, 7), 52))
    end_notes(song)
    return song


def song_lantern_waltz(seed):
    """A slow D-major waltz at 80 BPM in 3/4: piano, strings and a singing lead."""
    song = Song("lantern_waltz", "Lantern Waltz", "Mira Quell", seed)
    rng, key = song.rng, Key(2, MAJOR)
    m = (3, 4)
    verse = [0, 5, 3, 4, 0, 5, 1, 4]
    chorus = [3, 4, 2, 5, 3, 4, 0, 0]
    plan = [("intro", 4, [0, 3, 0, 4]), ("verse", 8, verse), ("chorus", 8, chorus),
            ("verse", 8, verse), ("chorus", 8, chorus), ("outro", 4, [3, 4, 0, 0])]
    song.sections = [Section(k, b, c, 80, m) for k, b, c in plan]
    starts = song.layout()
    verse_r = [
        [[(0, 480, ""), (480, 240, ""), (720, 240, ""), (960, 480, "")],
         [(0, 120, "L"), (120, 120, "L"), (240, 120, "L"), (360, 120, "L"), (480, 960, "")]],
        [[(0, 720, "D"), (720, 240, ""), (960, 480, "")],
         [(0, 480, ""), (480, 120, "L"), (600, 120, "L"), (720, 120, "L"), (840, 120, "L"),
          (960, 480, "")]],
        [(0, 1440, "")],
    ]
    chorus_r = [
        [[(0, 960, "P"), (960, 480, "")], [(0, 480, ""), (480, 480, ""), (960, 480, "")]],
        [[(0, 480, "P"), (480, 240, ""), (720, 240, ""), (960, 480, "")],
         [(0, 1440, "P")]],
        [(0, 1440, "")],
    ]
    intro_r = [[[(0, 960, ""), (960, 480, "")], [(0, 1440, "")]],
               [[(0, 480, ""), (480, 480, ""), (960, 480, "")], [(0, 1440, "")]],
               [(0, 1440, "")]]
    parts = {}
    for s, start in zip(song.sections, starts):
        kind = s.kind
        if kind not in parts:
            rhythm = {"verse": verse_r, "chorus": chorus_r}.get(kind, intro_r)
            parts[kind] = melody_section(rng, key, s, 0, rhythm, 60, 96 if kind != "chorus" else 108)
        song.lead += [Note(n.tick + start, n.dur, n.pitches, n.vel, n.legato) for n in parts[kind]]
        song.bass += bass_section(rng, key, s, start,
                                  [(0, 900, 0, 0), (960, 200, 4, 0), (1200, 100, 2, 0),
                                   (1320, 100, 1, 0)], 36)
        waltz = [(0, 36, 100), (0, 51, 80), (480, 51, 70), (480, 38, 70), (960, 51, 70),
                 (960, 38, 72), (1200, 42, 60), (1320, 42, 50)]
        if kind == "chorus":
            waltz = [(0, 36, 108), (0, 51, 90), (480, 38, 95), (480, 51, 75), (960, 38, 95),
                     (960, 51, 75), (1200, 36, 90)]
        fill = [(0, 36, 100), (480, 50, 95), (720, 48, 95), (960, 45, 100), (1200, 41, 105)]
        song.drums += drum_section(rng, s, start, waltz, fill if kind in ("verse", "chorus") else None)
        arp = [(0, 440), (240, 440), (480, 440), (720, 440), (960, 440), (1200, 440)]
        piano = []
        for b, chord in enumerate(s.chords):
            tones = [key.pitch(chord + v, 48) for v in (0, 4, 7, 9, 7, 4)]
            for (pos, length), p in zip(arp, tones):
                piano.append(Note(start + b * 1440 + pos, length, (p,), 62))
        song.backing.setdefault(1, (0, []))[1].extend(piano)
        song.backing.setdefault(2, (49, []))[1].extend(
            chord_section(key, s, start, [(0, 1420)], 48, (0, 2, 4, 7), 48))
    end_notes(song)
    return song


def song_circuit_breaker(seed):
    """Fast A-major punk at 186 BPM in 4/4."""
    song = Song("circuit_breaker", "Circuit Breaker", "Static Orchard", seed)
    rng, key = song.rng, Key(9, MAJOR)
    m = (4, 4)
    verse = [0, 0, 3, 3, 0, 0, 4, 4]
    chorus = [3, 4, 0, 5, 3, 4, 0, 0]
    plan = [("intro", 8, [0, 4, 5, 3, 0, 4, 5, 3]), ("verse", 8, verse), ("chorus", 8, chorus),
            ("verse", 8, verse), ("chorus", 8, chorus), ("bridge", 8, [5, 5, 3, 3, 5, 5, 4, 4]),
            ("chorus", 8, chorus), ("chorus", 8, chorus), ("outro", 4, [0, 4, 0, 0])]
    song.sections = [Section(k, b, c, 186, m) for k, b, c in plan]
    starts = song.layout()
    verse_r = [
        [[(0, 240, ""), (240, 240, ""), (480, 240, ""), (720, 240, ""), (960, 480, ""),
          (1440, 240, ""), (1680, 240, "")],
         [(0, 480, "D"), (480, 480, ""), (960, 960, "")]],
        [[(0, 240, ""), (240, 240, ""), (480, 240, ""), (720, 240, ""), (960, 240, ""),
          (1200, 240, ""), (1440, 480, "")],
         [(0, 960, "P"), (960, 960, "")]],
        [(0, 480, ""), (480, 480, ""), (960, 960, "")],
    ]
    chorus_r = [
        [[(0, 480, "P"), (480, 480, "P"), (960, 240, ""), (1200, 240, ""), (1440, 480, "")],
         [(0, 480, ""), (480, 480, ""), (960, 960, "")]],
        [[(0, 240, ""), (240, 240, ""), (480, 480, ""), (960, 480, "P"), (1440, 480, "")],
         [(0, 1920, "P")]],
        [(0, 1920, "")],
    ]
    bridge_r = [
        [[(i * 120, 120, "L") for i in range(8)] + [(960, 480, ""), (1440, 480, "")],
         [(0, 960, ""), (960, 960, "")]],
        [[(0, 480, ""), (480, 480, "")] + [(960 + i * 120, 120, "L") for i in range(8)],
         [(0, 1920, "")]],
        [(0, 1920, "")],
    ]
    parts = {}
    for s, start in zip(song.sections, starts):
        kind = s.kind
        if kind not in parts:
            rhythm = {"verse": verse_r, "chorus": chorus_r, "bridge": bridge_r}.get(kind, chorus_r)
            parts[kind] = melody_section(rng, key, s, 0, rhythm, 60, 104)
        src = parts[kind]
        if kind == "intro":
            src = [n for n in src if n.tick >= 4 * 1920]  # the lead enters in the fifth bar
        song.lead += [Note(n.tick + start, n.dur, n.pitches, n.vel, n.legato) for n in src]
        song.bass += bass_section(rng, key, s, start, [(i * 240, 200, 0, 0) for i in range(7)] +
                                  [(1680, 100, 4, 0), (1800, 100, 5, 0)], 24)
        punk = [(p, 42, 85) for p in range(0, 1920, 240)]
        punk += [(0, 36, 115), (480, 38, 115), (960, 36, 110), (1200, 36, 100), (1440, 38, 118)]
        if kind in ("chorus", "bridge"):
            punk = [(p, 49 if p == 0 else 51, 90) for p in range(0, 1920, 480)]
            punk += [(p, 36, 112) for p in (0, 480, 960, 1440)]
            punk += [(p, 38, 115) for p in (240, 720, 1200, 1680)]
        fill = [(0, 36, 110), (0, 49, 100), (480, 38, 110), (720, 38, 100), (960, 48, 110),
                (1080, 48, 100), (1200, 45, 110), (1320, 45, 100), (1440, 41, 112),
                (1560, 41, 105), (1680, 38, 115), (1800, 38, 110)]
        song.drums += drum_section(rng, s, start, punk, fill if kind != "outro" else None)
        song.backing.setdefault(1, (30, []))[1].extend(
            power_section(key, s, start, eighths(8, length=200), 36, 66))
        song.backing.setdefault(2, (17, []))[1].extend(
            chord_section(key, s, start, [(0, 900), (960, 900)], 60, (0, 2, 4), 46))
    end_notes(song)
    return song


def song_tidal_shift(seed):
    """A G-minor 6/8 shuffle that speeds up for its chorus: 96 then 112 dotted quarters."""
    song = Song("tidal_shift", "Tidal Shift", "Low Tide Parade", seed)
    rng, key = song.rng, Key(7, MINOR)
    m = (6, 8)
    verse = [0, 6, 5, 4, 0, 6, 3, 4]
    chorus = [2, 6, 3, 4, 2, 6, 3, 4]
    slow, fast = 144, 168  # quarter notes per minute
    plan = [("intro", 4, [0, 6, 5, 4], slow), ("verse", 8, verse, slow),
            ("chorus", 8, chorus, fast), ("verse", 8, verse, slow),
            ("chorus", 8, chorus, fast), ("bridge", 8, [5, 6, 0, 0, 5, 6, 4, 4], fast),
            ("chorus", 8, chorus, fast), ("outro", 4, [0, 6, 4, 0], slow)]
    song.sections = [Section(k, b, c, bpm, m) for k, b, c, bpm in plan]
    starts = song.layout()
    verse_r = [
        [[(0, 480, ""), (480, 240, ""), (720, 240, ""), (960, 240, ""), (1200, 240, "")],
         [(0, 720, "D"), (720, 120, "L"), (840, 120, "L"), (960, 120, "L"), (1080, 120, "L"),
          (1200, 240, "")]],
        [[(0, 240, ""), (240, 240, ""), (480, 240, ""), (720, 720, "")],
         [(0, 480, ""), (480, 240, ""), (720, 720, "")]],
        [(0, 1440, "")],
    ]
    chorus_r = [
        [[(0, 720, "P"), (720, 480, ""), (1200, 240, "")],
         [(0, 480, ""), (480, 240, ""), (720, 720, "")]],
        [[(0, 720, "P"), (720, 240, ""), (960, 240, ""), (1200, 240, "")],
         [(0, 1440, "P")]],
        [(0, 1440, "")],
    ]
    bridge_r = [
        [[(i * 120, 120, "L") for i in range(6)] + [(720, 720, "")],
         [(0, 240, ""), (240, 240, ""), (480, 240, ""), (720, 720, "")]],
        [[(0, 720, ""), (720, 120, "L"), (840, 120, "L"), (960, 120, "L"), (1080, 120, "L"),
          (1200, 240, "")], [(0, 1440, "P")]],
        [(0, 1440, "")],
    ]
    parts = {}
    for s, start in zip(song.sections, starts):
        kind = s.kind
        if kind not in parts:
            rhythm = {"verse": verse_r, "chorus": chorus_r, "bridge": bridge_r}.get(kind, chorus_r)
            parts[kind] = melody_section(rng, key, s, 0, rhythm, 60, 100)
        song.lead += [Note(n.tick + start, n.dur, n.pitches, n.vel, n.legato) for n in parts[kind]]
        song.bass += bass_section(rng, key, s, start,
                                  [(0, 440, 0, 0), (480, 200, 4, 0), (720, 440, 0, 0),
                                   (1200, 100, 2, 0), (1320, 100, 1, 0)], 24)
        shuffle = [(p, 42, 90 if p % 720 == 0 else 70) for p in range(0, 1440, 240)]
        shuffle += [(0, 36, 112), (480, 36, 90), (720, 38, 112), (1200, 36, 85)]
        if kind in ("chorus", "bridge"):
            shuffle = [(p, 51, 85) for p in range(0, 1440, 240)]
            shuffle += [(0, 36, 115), (240, 36, 90), (720, 38, 116), (960, 36, 95), (1200, 38, 80)]
        fill = [(0, 36, 110), (0, 42, 85), (480, 38, 100), (720, 48, 110), (840, 48, 100),
                (960, 45, 110), (1080, 45, 100), (1200, 41, 112), (1320, 41, 105)]
        song.drums += drum_section(rng, s, start, shuffle, fill if kind != "outro" else None)
        song.backing.setdefault(1, (27, []))[1].extend(
            chord_section(key, s, start, [(0, 200), (240, 200), (480, 200), (720, 200),
                                          (960, 200), (1200, 200)], 48, (0, 2, 4), 60))
        song.backing.setdefault(2, (89, []))[1].extend(
            chord_section(key, s, start, [(0, 1420)], 48, (0, 4, 7, 9), 50))
    end_notes(song)
    return song


def end_notes(song):
    """Puts the charted parts in time order."""
    song.lead.sort(key=lambda n: n.tick)
    song.bass.sort(key=lambda n: n.tick)
    song.drums.sort(key=lambda n: (n.tick, n.pitches))


SONGS = [song_voltage_avenue, song_lantern_waltz, song_circuit_breaker, song_tidal_shift]


# ---------------------------------------------------------------------------------------------
# Charts

def lanes_by_contour(notes, song, phrase_bars=2):
    """Lane of each note of a melodic part: within each phrase the distinct pitches (a chord
    counts by its lowest) are ranked and spread over the five lanes, higher to the right; a
    phrase with a narrow range sits where its register lies in the song's range. Chords take
    the lane of their root and the next lane up."""
    low = min(min(n.pitches) for n in notes)
    high = max(min(n.pitches) for n in notes)
    groups = {}
    for n in notes:
        bar = song.bar_start(n.tick)
        key = bar // (bar_ticks(song.meter_at(n.tick)) * phrase_bars)
        groups.setdefault(key, []).append(n)
    lanes = {}
    for group in groups.values():
        pitches = sorted(set(min(n.pitches) for n in group))
        while len(pitches) > 5:
            # merge the two closest neighbours, so the big moves stay apart
            gaps = [(pitches[i + 1] - pitches[i], i) for i in range(len(pitches) - 1)]
            _, i = min(gaps)
            pitches[i + 1:i + 2] = []
        count = len(pitches)
        mean = sum(min(n.pitches) for n in group) / len(group)
        shift = round((mean - low) / max(1, high - low) * (5 - count))
        for n in group:
            p = min(n.pitches)
            rank = max(i for i, q in enumerate(pitches) if q <= p) if p >= pitches[0] else 0
            lane = min(4, rank + shift)
            if len(n.pitches) > 1:
                lanes[id(n)] = (lane, lane + 1) if lane < 4 else (3, 4)
            else:
                lanes[id(n)] = (lane,)
    return lanes


def chart_length(song, n):
    """Held notes (a beat or longer) are sustains; shorter notes get a short tail."""
    if n.dur >= song.beat_ticks(n.tick):
        return n.dur - 30
    return 60


NORMAL_LANE = [0, 1, 2, 3, 3]   # no orange lane
EASY_LANE = [0, 1, 1, 2, 2]     # the first three lanes


def on_grid(difficulty, pos, meter):
    """The positions in the bar a difficulty plays, the way a charter thins a part: Hard the
    eighths, Normal the beats (in 6/8 the two dotted beats and the eighth leading into the
    next bar), Easy every other beat (in 3/4 the downbeat, in 6/8 the dotted beats)."""
    if difficulty == EXPERT:
        return True
    if difficulty == HARD:
        return pos % 240 == 0
    if meter == (6, 8):
        return pos in ((0, 720, 1200) if difficulty == NORMAL else (0, 720))
    if difficulty == NORMAL:
        return pos % DIVISION == 0
    if meter == (3, 4):
        return pos == 0
    return pos % (2 * DIVISION) == 0


def reduce_chart(song, events, difficulty):
    """events: sorted [(tick, lanes, length, note)] of Expert. Returns the list of a lower
    difficulty: the notes off its grid go (a held note may stay one grid finer), chords only on
    strong beats, fewer lanes; sustains are kept."""
    min_gap = {HARD: 0, NORMAL: 240, EASY: 480}[difficulty]
    out = []
    last_tick = None
    for tick, lanes, length, note in events:
        pos, meter = tick - song.bar_start(tick), song.meter_at(tick)
        held = length >= song.beat_ticks(tick)
        if not (on_grid(difficulty, pos, meter) or (held and on_grid(difficulty + 1, pos, meter))):
            continue
        if last_tick is not None and tick - last_tick < min_gap:
            continue
        s = strength(pos, meter)
        lanes = tuple(lanes)
        if len(lanes) > 1 and (difficulty == EASY or s < (3 if difficulty == HARD else 4)):
            lanes = lanes[:1]
        if difficulty == NORMAL:
            lanes = tuple(sorted(set(NORMAL_LANE[l] for l in lanes)))
        elif difficulty == EASY:
            lanes = (EASY_LANE[lanes[0]],)
        out.append((tick, lanes, length))
        last_tick = tick
    return out


def guitar_events(song, notes):
    lanes = lanes_by_contour(notes, song)
    return [(n.tick, lanes[id(n)], chart_length(song, n), n) for n in notes]


def drum_events(song):
    by_tick = {}
    for n in song.drums:
        by_tick.setdefault(n.tick, set()).add(DRUM_LANE[n.pitches[0]])
    return [(t, tuple(sorted(l)), 60, None) for t, l in sorted(by_tick.items())]


def reduce_drums(song, events, difficulty):
    """Drums thin by the same grid: Hard drops the sixteenths, Normal also the cymbals between
    the beats and moves the cymbals onto the hi-hat lane, Easy plays the beats with one drum
    each (snare before kick before cymbals) and no toms."""
    out = []
    for tick, lanes, length, _ in events:
        pos, meter = tick - song.bar_start(tick), song.meter_at(tick)
        lanes = set(lanes)
        if not on_grid(HARD, pos, meter):
            continue
        if difficulty == NORMAL:
            if not on_grid(NORMAL, pos, meter):
                lanes -= {HIHAT, CYMBALS}
            lanes = {HIHAT if l == CYMBALS else l for l in lanes}
        if difficulty == EASY:
            beat = pos in (0, 720) if meter == (6, 8) else pos % DIVISION == 0
            lanes = {HIHAT if l == CYMBALS else l for l in lanes if l != TOMS} if beat else set()
            lanes = {next(l for l in (SNARE, KICK, HIHAT) if l in lanes)} if lanes else set()
        if lanes:
            out.append((tick, tuple(sorted(lanes)), length))
    return out


def chart_lists(song):
    """{instrument: [list per difficulty]} with (tick, lanes, length) entries."""
    guitar = guitar_events(song, song.lead)
    bass = guitar_events(song, song.bass)
    drums = drum_events(song)
    result = {0: [], 1: [], 2: []}
    for d in range(4):
        result[0].append(reduce_chart(song, guitar, d) if d < 3 else
                         [(t, l, n) for t, l, n, _ in guitar])
        result[1].append(reduce_chart(song, bass, d) if d < 3 else
                         [(t, tuple(l[:1]), n) for t, l, n, _ in bass])
        result[2].append(reduce_drums(song, drums, d) if d < 3 else
                         [(t, l, n) for t, l, n, _ in drums])
    return result


# ---------------------------------------------------------------------------------------------
# MIDI files

def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events):
    """events: [(tick, order, bytes)] -> MTrk chunk with an end-of-track."""
    events = sorted(events, key=lambda e: (e[0], e[1]))
    data, now = bytearray(), 0
    for tick, _, payload in events:
        data += vlq(tick - now) + payload
        now = tick
    data += vlq(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def meta(kind, payload):
    return bytes([0xFF, kind]) + vlq(len(payload)) + payload


def midi_file(division, chunks):
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), division) + b"".join(chunks)


def chart_midi(song, lists):
    conductor = [(0, 0, meta(0x03, b"Chordvolt tempo"))]
    for tick, tempo, meter in song.tempo_map:
        den_power = {4: 2, 8: 3}[meter[1]]
        conductor.append((tick, 1, meta(0x58, bytes([meter[0], den_power,
                                                     clocks_per_click(meter), 8]))))
        conductor.append((tick, 2, meta(0x51, struct.pack(">I", tempo)[1:])))
    chunks = [track_chunk(conductor)]
    for instrument, name in ((0, b"PART GUITAR"), (1, b"PART BASS"), (2, b"PART DRUMS")):
        events = [(0, 0, meta(0x03, name))]
        for d, notes in enumerate(lists[instrument]):
            for tick, lanes, length in notes:
                for lane in lanes:
                    key = DIFFICULTY_BASE_KEY[d] + lane
                    events.append((tick, 2, bytes([0x90, key, 100])))
                    events.append((tick + length, 1, bytes([0x80, key, 0])))
        chunks.append(track_chunk(events))
    return midi_file(DIVISION, chunks)


AUDIO_DIVISION = 5000   # with 500000 us per quarter: one tick is 0.1 ms


def audio_midi(song, stems, segment_seconds):
    """One MIDI file holding the stems one after another, segment_seconds apart, in absolute
    time: fluidsynth renders them in one run and the script cuts the result into stems."""
    def at(seconds):
        return int(round(seconds * 10000))

    chunks = [track_chunk([(0, 0, meta(0x51, struct.pack(">I", 500000)[1:]))])]
    for index, parts in enumerate(stems):
        offset = index * segment_seconds
        for channel, program, notes in parts:
            events = [(at(offset), 0, bytes([0xC0 | channel, program])),
                      (at(offset), 1, bytes([0xB0 | channel, 7, 110])),
                      (at(offset), 1, bytes([0xB0 | channel, 91, 30]))]
            for n in notes:
                on = song.seconds(n.tick)
                # detached notes, so every note is heard as its own attack
                off = song.seconds(n.tick + n.dur) - (0.01 if n.legato else 0.03)
                off = max(on + 0.04, off)
                for p in n.pitches:
                    events.append((at(offset + on), 3, bytes([0x90 | channel, p, max(1, min(127, n.vel))])))
                    events.append((at(offset + off), 2, bytes([0x80 | channel, p, 0])))
            chunks.append(track_chunk(events))
    end = at(len(stems) * segment_seconds)
    chunks.append(track_chunk([(end, 0, bytes([0xB0, 7, 110]))]))
    return midi_file(AUDIO_DIVISION, chunks)


# ---------------------------------------------------------------------------------------------
# Rendering

# Target loudness of each stem in the file (RMS, dB below full scale). The game plays the
# instrument stems at 0.7 and the backing at 1.4 of these, so the lead ends up on top.
STEM_RMS_DB = {"guitar": -18.0, "rhythm": -21.0, "drums": -20.0, "song": -27.0}
# Each stem's peak stays below this, so the game's mix of all four at the default volumes
# stays below full scale.
PEAK_LIMIT = 0.75


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def sox_stat(path):
    out = subprocess.run(["sox", path, "-n", "stat"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True).stderr
    values = {}
    for line in out.splitlines():
        if ":" in line:
            k, v = line.split(":", 1)
            try:
                values[k.strip()] = float(v.split()[0])
            except (ValueError, IndexError):
                pass
    return values


def render_song(song, folder, work, sound_font):
    length = song.seconds(song.end_tick) + TAIL_SECONDS
    segment = math.ceil(length) + 3
    stems = [
        ("guitar", [(0, 30, song.lead)]),
        ("rhythm", [(0, 34, song.bass)]),
        ("drums", [(9, 0, song.drums)]),
        ("song", [(ch, prog, notes) for ch, (prog, notes) in sorted(song.backing.items())]),
    ]
    mid = os.path.join(work, "audio.mid")
    with open(mid, "wb") as f:
        f.write(audio_midi(song, [parts for _, parts in stems], segment))
    raw = os.path.join(work, "all.wav")
    run(["fluidsynth", "-n", "-i", "-q", "-F", raw, "-r", str(RATE), "-g", "0.6",
         "-R", "1", "-C", "0", "-o", "synth.reverb.room-size=0.4", "-o", "synth.polyphony=256",
         sound_font, mid])
    frames = int(round(length * RATE))
    encoders = []
    levels = {}
    for index, (name, _) in enumerate(stems):
        cut = os.path.join(work, name + "-cut.wav")
        run(["sox", raw, cut, "trim", "%ds" % (index * segment * RATE), "%ds" % frames])
        stat = sox_stat(cut)
        rms = max(stat.get("RMS     amplitude", 1e-6), 1e-6)
        peak = max(stat.get("Maximum amplitude", 0), -stat.get("Minimum amplitude", 0), 1e-6)
        gain = min(10 ** (STEM_RMS_DB[name] / 20) / rms, PEAK_LIMIT / peak)
        final = os.path.join(work, name + ".wav")
        run(["sox", cut, final, "vol", "%.6f" % gain, "fade", "t", "0", "%ds" % frames,
             "%ds" % int(TAIL_SECONDS * RATE)])
        levels[name] = (20 * math.log10(rms * gain), peak * gain)
        encoders.append(subprocess.Popen(
            ["oggenc", "-Q", "-q", OGG_QUALITY, "-s", "1", "-o",
             os.path.join(folder, name + ".ogg"), final]))
        if len(encoders) >= 2:
            if encoders.pop(0).wait() != 0:
                raise RuntimeError("oggenc failed")
    for e in encoders:
        if e.wait() != 0:
            raise RuntimeError("oggenc failed")
    return length, levels


def write_song(song, out_dir, render=True, sound_font=SOUND_FONT):
    """Writes one song folder: into a hidden temporary folder first, moved into place at the
    end, so an interrupted run never leaves a half-written song."""
    lists = chart_lists(song)
    os.makedirs(out_dir, exist_ok=True)
    staging = tempfile.mkdtemp(prefix=".making-", dir=out_dir)
    try:
        with open(os.path.join(staging, "notes.mid"), "wb") as f:
            f.write(chart_midi(song, lists))
        with open(os.path.join(staging, "song.ini"), "w", encoding="ascii", newline="\n") as f:
            f.write("[song]\nname = %s\nartist = %s\ndelay = 0\n" % (song.title, song.artist))
        info = None
        if render:
            work = tempfile.mkdtemp(prefix="chordvolt-songs-")
            try:
                info = render_song(song, staging, work, sound_font)
            finally:
                shutil.rmtree(work, ignore_errors=True)
        target = os.path.join(out_dir, song.folder)
        if not render and os.path.isdir(target):
            # charts only: replace the two files and keep the song's stems
            for name in ("notes.mid", "song.ini"):
                os.replace(os.path.join(staging, name), os.path.join(target, name))
            shutil.rmtree(staging, ignore_errors=True)
            return lists, info
        os.chmod(staging, 0o755)
        old = None
        if os.path.exists(target):
            old = tempfile.mkdtemp(prefix=".old-", dir=out_dir)
            os.rename(target, os.path.join(old, "song"))
        os.rename(staging, target)
        if old:
            shutil.rmtree(old, ignore_errors=True)
        return lists, info
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise


def check_tools(sound_font):
    """One line naming what to install when a tool or the sound font is missing."""
    if not shutil.which("fluidsynth"):
        return "make_songs: fluidsynth is missing; install it with: apt-get install fluidsynth"
    if not os.path.isfile(sound_font):
        return ("make_songs: the sound font %s is missing; install it with: "
                "apt-get install fluid-soundfont-gm" % sound_font)
    if not shutil.which("oggenc"):
        return "make_songs: oggenc is missing; install it with: apt-get install vorbis-tools"
    if not shutil.which("sox"):
        return "make_songs: sox is missing; install it with: apt-get install sox"
    return None


def describe(song, lists):
    names = ["Guitar", "Bass", "Drum"]
    parts = []
    for i in range(3):
        counts = [len(lists[i][d]) for d in range(4)]
        parts.append("%s %s" % (names[i], "/".join(map(str, counts))))
    return ", ".join(parts)


def make_one(song, args):
    """Makes one song; returns the line to print about it."""
    started = time.monotonic()
    lists, info = write_song(song, args.out, not args.charts_only, args.sound_font)
    line = "%-16s %s" % (song.folder, describe(song, lists))
    if info:
        length, levels = info
        line += "; %.1f s long; made in %.1f s; RMS %s" % (
            length, time.monotonic() - started,
            " ".join("%s %.1f dB (peak %.2f)" % (k, v[0], v[1]) for k, v in levels.items()))
    return line


def failure_text(error):
    if isinstance(error, subprocess.CalledProcessError):
        detail = (error.stderr or b"").decode(errors="replace").strip().splitlines()
        return "%s failed (status %d)%s" % (os.path.basename(error.cmd[0]), error.returncode,
                                            ": " + detail[0] if detail else "")
    return str(error)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Compose and render the bundled demo songs.")
    parser.add_argument("out", nargs="?", default=os.path.join(here, "..", "data", "songs"))
    parser.add_argument("--seed", type=int, default=11)
    parser.add_argument("--only", help="make only the song in this folder name")
    parser.add_argument("--charts-only", action="store_true",
                        help="write notes.mid and song.ini without rendering audio")
    parser.add_argument("--sound-font", default=SOUND_FONT,
                        help="General MIDI sound font (default: %(default)s)")
    args = parser.parse_args()
    if not args.charts_only:
        problem = check_tools(args.sound_font)
        if problem:
            print(problem, file=sys.stderr)
            return 1
    songs = [make(args.seed * 1000 + index) for index, make in enumerate(SONGS)]
    songs = [song for song in songs if not args.only or song.folder == args.only]
    if not songs:
        print("make_songs: no song is called %s" % args.only, file=sys.stderr)
        return 1
    total = time.monotonic()
    failed = False
    # two songs at a time: while one waits for fluidsynth the other encodes
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        jobs = [(song, pool.submit(make_one, song, args)) for song in songs]
        for song, job in jobs:
            try:
                print(job.result(), flush=True)
            except (subprocess.CalledProcessError, OSError, RuntimeError) as error:
                print("make_songs: %s: %s" % (song.folder, failure_text(error)), file=sys.stderr)
                failed = True
    if failed:
        return 1
    print("all songs made in %.1f s" % (time.monotonic() - total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
