#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets midi, songini, highscore, settings and stem into the folders
beside this script. Every seed is made here; run it again after changing it."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track(events, end=True):
    """events: (absolute tick, bytes) pairs, written in tick order."""
    body, last = b"", 0
    for tick, data in sorted(events, key=lambda e: e[0]):
        body += varlen(tick - last) + data
        last = tick
    if end:
        body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def midi(tracks, division=480, fmt=1):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(tracks)


def notes(keys, start=0, step=240, length=120):
    events = []
    for n, key in enumerate(keys):
        events.append((start + n * step, bytes([0x90, key, 100])))
        events.append((start + n * step + length, bytes([0x80, key, 0])))
    return events


def write(folder, name, data):
    path = os.path.join(HERE, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def midi_seeds():
    tempo = [(0, b"\xff\x51\x03\x07\xa1\x20"), (0, b"\xff\x58\x04\x04\x02\x18\x08"),
             (0, b"\xff\x03\x06guitar")]
    expert = [96 + n % 5 for n in range(12)]
    write("midi", "four_tracks.mid", midi([
        track(tempo + [(1920, b"\xff\x51\x03\x03\xd0\x90")]),
        track(notes(expert)),
        track(notes([84 + n % 5 for n in range(12)])),
        track(notes([60 + n % 5 for n in range(12)]))]))
    # Chords, running status, velocity-0 note-offs, other channel messages and sysex.
    running = [(0, b"\x90\x60\x64"), (0, b"\x61\x64"), (240, b"\x60\x00"), (480, b"\x61\x00"),
               (480, b"\xb0\x07\x64"), (480, b"\xc0\x05"), (480, b"\xf0\x03\x01\x02\xf7"),
               (500, b"\xe0\x00\x40"), (600, b"\xff\x58\x04\x04\x02\x24\x08")]
    write("midi", "running_status.mid", midi([track(running + notes(expert, start=960))], fmt=0))
    write("midi", "no_end.mid", midi([track(notes(expert), end=False)]))
    write("midi", "five_tracks.mid", midi([track(notes(expert)) for _ in range(5)]))
    write("midi", "not_midi.mid", b"[song]\nname=not a chart\n")


def songini_seeds():
    write("songini", "full.ini",
          b"[song]\r\nname = My Song\r\nartist=AC/DC\r\nunlock_id=07\r\ndelay = -250\r\n")
    write("songini", "odd.ini", b"NAMES=Y\nDelay=12ms\n=x\nno equals\nartist = a = b\n\xff\xfe=\x01\n")


def highscore_seeds():
    def cell(score, name, percentage, pname):
        return struct.pack("<i16si16s", score, name, percentage, pname)
    v2 = struct.pack("<i", 2) + b"".join(
        cell(100 * k, b"Player%d" % k, 50 * k, b"Rate%d" % k) for k in range(12))
    write("highscore", "version2.dat", v2)
    write("highscore", "version1.dat", struct.pack("<i", 1) + b"".join(
        struct.pack("<i", k) for k in range(1, 13)))
    write("highscore", "short.dat", v2[:101])


def settings_seeds():
    lines = []
    for n in range(1, 6):
        lines += ["leftyFlip:%d = %d" % (n, n % 2), "precisionMode:%d = 0" % n,
                  "instrument:%d = %d" % (n, n % 3), "difficulty:%d = %d" % (n, n % 4),
                  "hyperspeed:%d = %d" % (n, n), "name:%d = Player%d" % (n, n)]
    lines += ["keymap:%d = %d" % (n, 1073741882 + n) for n in range(1, 17)]
    lines += ["useusbdrive:0 = 0", "effectVolume:0 = 7", "guitarVolume:0 = 11",
              "bassVolume:0 = 0", "drumVolume:0 = 7", "rhythmVolume:0 = 7",
              "netkey:0 = abcDEF0123456789abcDEF01", "netenabled:0 = 1", "smbuser:0 = me",
              "smbpass:0 = secret", "smbshare:0 = music", "smbserver:0 = 192.168.0.2",
              "wizvolume:0 = 80"]
    write("settings", "full.ini", ("\n".join(lines) + "\n").encode())
    # Odd spellings, out-of-range values and indices, long text, CR line ends, no final newline.
    write("settings", "odd.ini",
          b"NAME:2 =   Ace  \r\nleftyFlip:0 = 1\nleftyFlip:6 = 1\neffectVolume = 3\n"
          b"instrument:1 = 7\ndifficulty:2 = -1\nbassVolume:0 = 50\nwizvolume:0 = 999\n"
          b"keymap:16 = 5\nkeymap:8 = banana\nkeymap:3 = 99999999999999999999\n"
          b"name:3 = " + b"x" * 40 + b"\nnetkey:0 = " + b"k" * 40 + b"\n=:\n:=\n"
          b"hyperspeed:1=2=3\nname:4 = a:b=c\nsmbserver:9 = \xff\xfe\x01")


def wav(rate, channels, bits, frames, fmt=1, extra=b""):
    """A WAV file of a short ramp in every channel; fmt 1 integer PCM, 3 float."""
    samples = b""
    for i in range(frames):
        value = (i * 997) % 2000 - 1000
        for _ in range(channels):
            if fmt == 3:
                samples += struct.pack("<f", value / 1000.0)
            elif bits == 8:
                samples += bytes([(value // 8 + 128) & 0xFF])
            else:
                samples += (value << (bits - 16) if bits > 16 else value).to_bytes(bits // 8, "little", signed=True)
    block = channels * bits // 8
    fmt_chunk = struct.pack("<HHIIHH", fmt, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt_chunk)) + fmt_chunk + extra
    body += b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def stem_seeds():
    write("stem", "pcm16_44100_stereo.wav", wav(44100, 2, 16, 300))
    write("stem", "pcm24_96000_mono.wav", wav(96000, 1, 24, 300))
    write("stem", "pcm8_22050_six.wav", wav(22050, 6, 8, 100, extra=b"LIST\x03\x00\x00\x00abc\x00"))
    write("stem", "float_48000_stereo.wav", wav(48000, 2, 32, 200, fmt=3))
    write("stem", "cut_short.wav", wav(32000, 2, 32, 200)[:150])
    # The first bytes that choose the other decoders, with nothing decodable after them.
    write("stem", "ogg_vorbis_head.ogg", b"OggS\x00\x02" + b"\x00" * 20 + b"\x01\x1e\x01vorbis" + b"\x00" * 30)
    write("stem", "ogg_opus_head.opus", b"OggS\x00\x02" + b"\x00" * 20 + b"\x01\x13OpusHead\x01\x02" + b"\x00" * 30)
    write("stem", "mp3_frames.mp3", (b"\xff\xfb\x90\x64" + b"\x00" * 413) * 4)
    write("stem", "id3_only.mp3", b"ID3\x04\x00\x00\x00\x00\x00\x0a" + b"\x00" * 10)


if __name__ == "__main__":
    stem_seeds()
    midi_seeds()
    songini_seeds()
    highscore_seeds()
    settings_seeds()
