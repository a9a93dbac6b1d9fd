#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets midi, midi_named, chart_text, songini, highscore,
settings, options and stem, and the extreme-number seeds of note_model and http_response, into
the folders beside this script. Every seed is made here; run it again after changing it."""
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


def track_body(events, end=True):
    """events: (absolute tick, bytes) pairs, written in tick order (stable)."""
    body, last = b"", 0
    for tick, data in sorted(events, key=lambda e: e[0]):
        body += varlen(tick - last) + data
        last = tick
    if end:
        body += b"\x00\xff\x2f\x00"
    return body


def track(events, end=True):
    body = track_body(events, end)
    return b"MTrk" + struct.pack(">I", len(body)) + body


def name(text):
    return b"\xff\x03" + varlen(len(text)) + text


def text(value):
    return b"\xff\x01" + varlen(len(value)) + value


def phrase(difficulty, kind, start):
    """The older phrase message: kind 1 open, 4 tap."""
    return bytes([0xF0, 0x08, 0x50, 0x53, 0x00, 0x00, difficulty, kind, 1 if start else 0, 0xF7])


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
    write("midi", "named_tracks.mid", midi([
        track(tempo[:2] + [(0, name(b"Seed Song"))]),
        track([(0, name(b"EVENTS")), (0, text(b"[section Intro]")), (1920, text(b"[end]"))]),
        track([(0, name(b"PART DRUMS"))] + notes([96, 97, 98, 101, 95, 110])),
        track([(0, name(b"PART GUITAR"))] + guitar_events())]))


def guitar_events():
    """Lanes, forcing markers, taps, star power, a solo, phrase messages and open notes."""
    events = [(0, text(b"[ENHANCED_OPENS]"))]
    events += notes([96 + n % 5 for n in range(12)], step=120)
    events += notes([95, 101, 102, 104], start=60, step=360, length=200)
    events += notes([116, 103], step=960, length=900)
    events += [(0, phrase(3, 1, True)), (240, phrase(3, 1, False)),
               (480, phrase(0xFF, 4, True)), (720, phrase(0xFF, 4, False))]
    return events


def midi_named_seeds():
    """Inputs of midi_named: a selector byte (track name, star-power rule), then a track body."""
    write("midi_named", "guitar.bin", b"\x00" + track_body(guitar_events()))
    write("midi_named", "drums.bin", b"\x02" + track_body(
        notes([96, 97, 98, 99, 100, 101, 95, 110, 111, 112]) +
        [(0, text(b"[ENABLE_CHART_DYNAMICS]")), (2000, b"\x99\x62\x7f"), (2010, b"\x62\x00")]))
    write("midi_named", "events.bin", b"\x03" + track_body(
        [(0, text(b"[section Verse 1]")), (480, text(b"[section_chorus]")),
         (960, text(b"[prc_bridge]")), (1440, text(b"[end]"))]))
    write("midi_named", "gems_103.bin", b"\x0c" + track_body(
        notes([84, 85, 86, 103, 89, 90], step=240) + [(100, b"\xff\x51\x03\x00\x00\x00")]))


def chart_text_seeds():
    song = ("[Song]\n{\n  Name = \"Seed\"\n  Artist = \"Us\"\n  Offset = 0.5\n  Resolution = 192\n"
            "  MusicStream = \"song.ogg\"\n}\n")
    sync = "[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n  768 = B 90000\n  1536 = TS 6 3\n}\n"
    events = "[Events]\n{\n  0 = E \"section Intro\"\n  768 = E \"[prc_verse_1]\"\n  9000 = E \"end\"\n}\n"
    lines = []
    for n in range(24):
        tick = n * 64
        lines.append("  %d = N %d %d" % (tick, n % 5, 96 if n % 6 == 0 else 0))
        if n % 8 == 3:
            lines.append("  %d = N %d 0" % (tick, (n + 2) % 5))
        if n % 7 == 2:
            lines.append("  %d = N 5 0" % tick)
        if n % 9 == 4:
            lines.append("  %d = N 6 0" % tick)
        if n % 10 == 5:
            lines.append("  %d = N 7 0" % tick)
    lines += ["  0 = S 2 384", "  700 = E solo", "  1200 = E soloend"]
    guitar = "[ExpertSingle]\n{\n" + "\n".join(lines) + "\n}\n"
    drums = "[HardDrums]\n{\n" + "\n".join(
        "  %d = N %d 0" % (n * 96, n % 6) for n in range(16)) + "\n  96 = N 66 0\n  0 = N 32 0\n}\n"
    extra = "[ExpertDoubleRhythm]\n{\n  0 = N 1 0\n}\n[ExpertKeyboard]\n{\n  0 = N 2 0\n}\n"
    text = song + sync + events + guitar + drums + extra
    write("chart_text", "full.chart", ("\ufeff" + text).encode("utf-8"))
    write("chart_text", "crlf.chart", text.replace("\n", "\r\n").encode())
    write("chart_text", "utf16.chart", (song + sync).encode("utf-16"))
    write("chart_text", "odd.chart",
          b"[Song]\n{\nResolution = 0\n}\n[SyncTrack]\n{\n0 = B 0\n9223372036854775807 = B 1\n"
          b"0 = TS 0 99\n}\n[ExpertSingle]\n{\n-1 = N 0 0\n99999999999999999999 = N 1 0\n"
          b"5 = N 9 -3\n5=N 2\n\t7\t=\tN\t3\t9223372036854775807\n5 = E solo\n}\n[Broken\n{\n")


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


# The ends of the 32- and 64-bit ranges and one step past each: every reader of text numbers gets
# them, so a short fuzz run starts right at the values that overflow careless arithmetic.
EXTREMES = ["-2147483648", "2147483647", "-2147483649", "2147483648",
            "-9223372036854775808", "9223372036854775807", "-9223372036854775809",
            "9223372036854775808"]


def extreme_number_seeds():
    lines = []
    for n in EXTREMES:
        lines += ["keymap:%s = 13" % n, "name:%s = x" % n, "instrument:1 = %s" % n,
                  "keymap:1 = %s" % n, "wizvolume:0 = %s" % n]
    write("settings", "extremes.ini", ("\n".join(lines) + "\n").encode())
    lines = ["[song]"] + ["delay = %s" % n for n in EXTREMES]
    for key in ("song_length", "preview_start_time", "diff_guitar", "hopo_frequency",
                "sustain_cutoff_threshold", "multiplier_note", "year", "album_track"):
        lines += ["%s = %s" % (key, n) for n in EXTREMES]
    write("songini", "extremes.ini", ("\n".join(lines) + "\n").encode())
    for n in EXTREMES:
        write("options", "calibration%s.ini" % n, ("calibration = %s\n" % n).encode())
    write("options", "plain.ini", b"# Chordvolt desktop options\ncalibration = -40\n")
    write("note_model", "extremes.raw",
          ("\n".join(" ".join([n] * 12) for n in EXTREMES) + "\n1e39 -1e39 0 1 1 1 2 2 2\n").encode())
    for n in EXTREMES:
        write("http_response", "length%s" % n,
              ("HTTP/1.1 200 OK\r\nContent-Length: %s\r\n\r\nok" % n).encode())
    chart = ["[Song]", "{"] + ["  Resolution = %s" % n for n in EXTREMES] + \
        ["  Offset = %s" % n for n in EXTREMES] + ["}", "[SyncTrack]", "{"] + \
        ["  %s = B %s" % (n, n) for n in EXTREMES] + ["  0 = TS %s %s" % (n, n) for n in EXTREMES] + \
        ["}", "[ExpertSingle]", "{"] + ["  %s = N %s %s" % (n, n, n) for n in EXTREMES] + \
        ["  %s = S 2 %s" % (n, n) for n in EXTREMES] + ["}"]
    write("chart_text", "extremes.chart", ("\r\n".join(chart) + "\r\n").encode())
    write("http_response", "chunk_extreme",
          b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
          b"ffffffffffffffff\r\nok\r\n0\r\n\r\n")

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
    # A chunk whose size runs past the end of the file (the walk must stop, not wrap around).
    write("stem", "huge_chunk.wav", b"RIFF\x40\x00\x00\x00WAVEjunk\xf8\xff\xff\xff" + b"\xff" * 64)


if __name__ == "__main__":
    stem_seeds()
    midi_seeds()
    midi_named_seeds()
    chart_text_seeds()
    songini_seeds()
    highscore_seeds()
    settings_seeds()
    extreme_number_seeds()
