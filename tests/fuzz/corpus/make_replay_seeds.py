#!/usr/bin/env python3
"""Writes the seed inputs of the replay fuzz target into replay/ beside this script: small
journals in the game's replay format (see src/device/journal.h). Run it again after changing it."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "replay")


def varint(value):
    out = b""
    while value >= 0x80:
        out += bytes([(value & 0x7F) | 0x80])
        value >>= 7
    return out + bytes([value])


def zigzag(value):
    return varint((value << 1) ^ (value >> 63) if value < 0 else value << 1)


def text(value):
    return bytes([len(value)]) + value


def header(song=b"Song", kind=1):
    return (b"CVRJ" + bytes([1]) + text(b"chordvolt-rules-1") + bytes([kind]) +
            struct.pack("<QQ", 1, 2) + bytes([0, 0, 0]) + zigzag(0) + text(song) +
            bytes([0, 3]) + struct.pack("<Q", 0x1234))


def frames():
    out = bytes([0x03]) + zigzag(16) + varint(0)           # first frame: clock step, no button
    out += bytes([0x40]) + varint(30)                       # 30 steady frames
    out += bytes([0x12]) + varint(1 << 20) + bytes([1]) + zigzag(-3000)  # a press, the song
    out += bytes([0x40]) + varint(100)
    out += bytes([0x28]) + bytes([1, 128]) + zigzag(40) + zigzag(17)  # axes, a new song step
    out += bytes([0x04]) + bytes([1]) + zigzag(100) + zigzag(50)      # the touch screen
    out += bytes([0x10, 0x03]) + zigzag(5000)               # the song ended
    return out + bytes([0x80])


def main():
    os.makedirs(HERE, exist_ok=True)
    seeds = {
        "play.cvr": header() + frames(),
        "run.cvr": header(b"", 0) + frames(),
        "empty.cvr": header() + bytes([0x80]),
        "cut.cvr": (header() + frames())[:-7],
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
