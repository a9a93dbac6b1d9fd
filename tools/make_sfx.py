#!/usr/bin/env python3
"""Generates the game's 18 sound effects into data/sfx (or the folder given as argument).

Menu sounds, wrong-note buzzes and applause are synthesised here; the "fail" voices are spoken by
espeak-ng. sox finishes them and oggenc writes Ogg Vorbis at 44100 Hz stereo, as the game reads
them. Everything is seeded, so running the script again gives the same files.

Needs: python3, sox, espeak-ng, oggenc (tools/install-deps.sh installs them).
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100


def write_wav(path, left, right=None):
    right = left if right is None else right
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        for l, r in zip(left, right):
            frames += struct.pack("<hh", clip16(l), clip16(r))
        w.writeframes(bytes(frames))


def clip16(x):
    v = int(round(x * 32767))
    return max(-32767, min(32767, v))


def envelope(n, attack, release):
    """Linear attack then exponential-ish release over n samples (times in seconds)."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        t = i / RATE
        g = min(1.0, i / a)
        g *= math.exp(-t / release)
        out.append(g)
    # a short fade at the very end so nothing clicks
    tail = min(n, int(0.004 * RATE))
    for i in range(tail):
        out[n - 1 - i] *= i / tail
    return out


def tone(freq, seconds, harmonics=(1.0, 0.3, 0.1), attack=0.003, release=0.05, amp=0.9):
    n = int(seconds * RATE)
    env = envelope(n, attack, release)
    out = []
    for i in range(n):
        t = i / RATE
        s = sum(h * math.sin(2 * math.pi * freq * (k + 1) * t) for k, h in enumerate(harmonics))
        out.append(amp * env[i] * s / sum(harmonics))
    return out


def concat(*parts):
    out = []
    for p in parts:
        out += p
    return out


def menu_in():
    # two bright rising notes
    return concat(tone(1318.5, 0.055, release=0.04), tone(1975.5, 0.09, release=0.05))


def menu_out():
    # the same notes falling, a little softer
    return concat(tone(1760.0, 0.055, release=0.04, amp=0.8), tone(1174.7, 0.09, release=0.05, amp=0.8))


def crunch(rng, pitch, noise_cut):
    """A short woody tick: a pitched click with a burst of filtered noise."""
    n = int(0.045 * RATE)
    out = []
    low = 0.0
    for i in range(n):
        t = i / RATE
        body = math.sin(2 * math.pi * pitch * t * (1.0 - 2.5 * t)) * math.exp(-t / 0.008)
        low += noise_cut * (rng.uniform(-1, 1) - low)
        click = low * math.exp(-t / 0.004)
        out.append(0.6 * body + 0.9 * click)
    peak = max(abs(x) for x in out)
    env = envelope(n, 0.0005, 1.0)
    return [0.95 * x * e / peak for x, e in zip(out, env)]


def click():
    """The calibration metronome: a short, bright tick whose attack starts on its first sample, so
    the moment of the click is the start of the file."""
    n = int(0.04 * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        body = 0.7 * math.sin(2 * math.pi * 1568.0 * t) + 0.3 * math.sin(2 * math.pi * 3136.0 * t)
        out.append(0.9 * body * math.exp(-t / 0.009))
    tail = int(0.004 * RATE)
    for i in range(tail):
        out[n - 1 - i] *= i / tail
    return out


def buzz(freq, shape, seconds=0.26, bend=0.85, detune=1.012):
    """A rough, low wrong-note buzz: two detuned oscillators, falling pitch, soft clipping."""
    n = int(seconds * RATE)
    env = envelope(n, 0.004, seconds * 0.6)
    out = []
    ph1 = ph2 = 0.0
    for i in range(n):
        frac = i / n
        f = freq * (1.0 - (1.0 - bend) * frac)
        ph1 = (ph1 + f / RATE) % 1.0
        ph2 = (ph2 + f * detune / RATE) % 1.0
        if shape == "saw":
            s = (2 * ph1 - 1) + (2 * ph2 - 1)
        elif shape == "square":
            s = (1 if ph1 < 0.5 else -1) + (1 if ph2 < 0.5 else -1)
        else:  # pulse: narrow and nasal
            s = (1 if ph1 < 0.25 else -0.33) + (1 if ph2 < 0.25 else -0.33)
        out.append(math.tanh(1.8 * s * 0.5) * env[i])
    peak = max(abs(x) for x in out)
    return [0.95 * x / peak for x in out]


def applause(rng, seconds=3.5, clappers=26):
    n = int(seconds * RATE)
    left = [0.0] * n
    right = [0.0] * n
    clap_len = int(0.03 * RATE)
    for _ in range(clappers):
        pan = rng.uniform(0.15, 0.85)
        rate = rng.uniform(3.2, 5.5)  # claps per second
        bright = rng.uniform(0.25, 0.6)
        t = rng.uniform(0.0, 0.35)
        loud = rng.uniform(0.35, 1.0)
        while t < seconds:
            start = int(t * RATE)
            low = 0.0
            prev = 0.0
            for i in range(clap_len):
                j = start + i
                if j >= n:
                    break
                low += bright * (rng.uniform(-1, 1) - low)
                high = low - prev  # remove the rumble, keep the slap
                prev = low
                s = loud * high * math.exp(-i / (0.006 * RATE))
                left[j] += s * (1 - pan)
                right[j] += s * pan
            t += (1.0 / rate) * rng.uniform(0.8, 1.2)
    # the crowd swells in and dies away
    for i in range(n):
        t = i / RATE
        g = min(1.0, t / 0.25)
        if t > seconds - 1.4:
            g *= max(0.0, (seconds - t) / 1.4) ** 1.5
        left[i] *= g
        right[i] *= g
    peak = max(max(abs(x) for x in left), max(abs(x) for x in right))
    return [0.8 * x / peak for x in left], [0.8 * x / peak for x in right]


VOICES = [
    # (text, espeak voice, pitch, speed)
    ("Fail!", "en+m3", 40, 140),
    ("Oh no!", "en+f3", 60, 130),
    ("You failed!", "en+m7", 35, 150),
    ("Boo!", "en+m1", 25, 110),
    ("Try again!", "en+f2", 55, 150),
]


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def encode(wav, out, serial):
    # A fixed stream serial keeps the output identical from run to run.
    run(["oggenc", "-Q", "-q", "4", "-s", str(serial), "-o", out, wav])


def finish(src, dst, *effects):
    """sox in repeatable mode: 44100 Hz stereo 16-bit, then the given effects."""
    run(["sox", "-R", src, "-r", str(RATE), "-c", "2", "-b", "16", dst] + list(effects))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "sfx")
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(20261216)
    serial = 7100
    with tempfile.TemporaryDirectory() as tmp:
        def emit(name, left, right=None, *effects):
            nonlocal serial
            raw = os.path.join(tmp, name + "_raw.wav")
            done = os.path.join(tmp, name + ".wav")
            write_wav(raw, left, right)
            finish(raw, done, *effects)
            serial += 1
            encode(done, os.path.join(out_dir, name + ".ogg"), serial)

        tail = ("pad", "0", "0.12", "reverb", "15", "50", "30", "fade", "0", "-0", "0.06")
        emit("in", menu_in(), None, *tail)
        emit("out", menu_out(), None, *tail)
        for k, (pitch, cut) in enumerate([(900, 0.55), (700, 0.4), (1150, 0.7)], start=1):
            emit("crunch%d" % k, crunch(rng, pitch, cut))
        buzzes = [(82.4, "saw"), (98.0, "square"), (110.0, "pulse"),
                  (73.4, "square"), (123.5, "saw"), (92.5, "pulse")]
        for k, (freq, shape) in enumerate(buzzes, start=1):
            emit("fiba%d" % k, buzz(freq, shape))
        for k, (text, voice, pitch, speed) in enumerate(VOICES, start=1):
            spoken = os.path.join(tmp, "voice%d.wav" % k)
            run(["espeak-ng", "-v", voice, "-p", str(pitch), "-s", str(speed), "-w", spoken, text])
            done = os.path.join(tmp, "tobrin%d.wav" % k)
            finish(spoken, done, "silence", "1", "0.01", "0.5%", "reverse", "silence", "1", "0.01",
                   "0.5%", "reverse", "reverb", "25", "50", "40", "norm", "-4", "fade", "0.005", "reverse", "fade", "0.03", "reverse")
            serial += 1
            encode(done, os.path.join(out_dir, "tobrin%d.ogg" % k), serial)
        left, right = applause(rng)
        emit("applause", left, right, "highpass", "400", "lowpass", "6500", "reverb", "35", "50", "70",
             "compand", "0.02,0.3", "-70,-70,-40,-26,0,-6", "fade", "0.2", "-0", "1.3", "norm", "-2")
        emit("click", click())
    print("wrote 18 effects to", os.path.normpath(out_dir))


if __name__ == "__main__":
    main()
