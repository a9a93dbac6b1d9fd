#!/usr/bin/env python3
"""Writes a short playable song folder for the end-to-end runs: song.ini, a chart with Guitar,
Bass and Drum at every difficulty, and Ogg stems (guitar, rhythm, song) of generated tones.

    make_flow_song.py FOLDER [SECONDS]

Needs oggenc. Everything is computed here; nothing is taken from elsewhere."""
import math
import os
import struct
import subprocess
import sys
import wave

RATE = 44100


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events):
    """events: (tick, bytes) pairs; written in tick order with an end-of-track event."""
    body = b""
    now = 0
    for tick, data in sorted(events, key=lambda e: e[0]):
        body += var_len(tick - now) + data
        now = tick
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def chart(seconds):
    division = 480  # 120 bpm: 960 ticks per second
    tempo = [(0, b"\xff\x51\x03\x07\xa1\x20")]
    parts = []
    for instrument in range(3):
        events = []
        for difficulty in range(4):
            step = [600, 450, 350, 250][difficulty]
            time = 2000
            n = 0
            while time < (seconds - 1) * 1000:
                tick = time * 960 // 1000
                key = 60 + 12 * difficulty + (n * 2 + instrument) % 5
                events.append((tick, bytes([0x90, key, 100])))
                events.append((tick + 120, bytes([0x80, key, 0])))
                time += step
                n += 1
        parts.append(track(events))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 4, division)
    return header + track(tempo) + b"".join(parts)


def tone_wav(path, seconds, notes, level):
    frames = int(seconds * RATE)
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        data = bytearray()
        for i in range(frames):
            t = i / RATE
            beat = int(t * 2) % len(notes)
            env = 1.0 - (t * 2 % 1.0) * 0.7
            v = level * env * math.sin(2 * math.pi * notes[beat] * t)
            s = max(-32767, min(32767, int(v * 32767)))
            data += struct.pack("<hh", s, s)
        out.writeframes(bytes(data))


def main():
    folder = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 12.0
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "song.ini"), "w") as ini:
        ini.write("[song]\nname = Flow Demo\nartist = Chordvolt Band\n")
    with open(os.path.join(folder, "notes.mid"), "wb") as mid:
        mid.write(chart(seconds))
    stems = {"guitar": ([330, 392, 440, 392], 0.25), "rhythm": ([110, 98, 110, 82], 0.2),
             "song": ([165, 196, 220, 196], 0.15)}
    for name, (notes, level) in stems.items():
        wav = os.path.join(folder, name + ".wav")
        tone_wav(wav, seconds, notes, level)
        subprocess.run(["oggenc", "-Q", "-q", "2", "-o", os.path.join(folder, name + ".ogg"), wav],
                       check=True)
        os.remove(wav)


if __name__ == "__main__":
    main()
