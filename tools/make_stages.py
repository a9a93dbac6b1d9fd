#!/usr/bin/python3
"""Generates the bundled stages in data/stage, one folder each:

  neon_grid/      a synthwave horizon: a striped sun over purple mountains, a neon grid floor
                  scrolling on the beat, light beams for the held frets. Brings its own neck.png
                  (dark glass with neon strings) and note.raw (a pointed crystal gem).
  concert_hall/   a rock stage: curtain, a truss with six swinging spotlights in the fret
                  colours, a crowd that jumps on the beat; held frets light their spot.
  deep_space/     a star field streaming past a ringed planet in a nebula; the stars speed up
                  with the streak and a strum sends a shooting star.

Each folder holds stage.lua, icon.png (2:1) and the textures its script loads. Every script
follows the clock (getTime: the beat), the player (getPlayerInfo: the streak makes the lights
flare, a falling quality turns the colours red) and the buttons (getInput, getInputPress).

Run from anywhere: tools/make_stages.py [output-dir] (Debian's python3 with python3-pil). The
output is deterministic.
"""
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

# The soft disc of the menu icons serves the stage art too.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_art import radial  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Lane colours of the game, green, red, yellow, blue, orange.
LANES = [(25, 255, 25), (255, 25, 25), (255, 255, 25), (64, 64, 255), (255, 140, 25)]


def save(image, folder, name):
    image.save(os.path.join(folder, name), optimize=True)


def gradient(w, h, stops):
    """Vertical gradient through (position 0..1, (r, g, b)) stops, opaque."""
    image = Image.new("RGBA", (w, h))
    px = image.load()
    for y in range(h):
        t = y / (h - 1)
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if p0 <= t <= p1:
                k = (t - p0) / (p1 - p0) if p1 > p0 else 0
                colour = tuple(int(a + (b - a) * k) for a, b in zip(c0, c1))
                break
        for x in range(w):
            px[x, y] = colour + (255,)
    return image


def atlas(cells):
    """Cells of equal size side by side in one row."""
    w, h = cells[0].size
    sheet = Image.new("RGBA", (w * len(cells), h), (0, 0, 0, 0))
    for i, cell in enumerate(cells):
        sheet.paste(cell, (i * w, 0))
    return sheet


def write(folder, name, text):
    with open(os.path.join(folder, name), "w") as out:
        out.write(text)


# ---- Neon Grid -------------------------------------------------------------------------------

def neon_sun():
    size = 256
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = image.load()
    half = size / 2
    for y in range(size):
        t = y / size
        colour = (255, int(235 - 175 * t), int(90 + 60 * t))
        # Slits that widen toward the bottom of the lower half.
        if t > 0.5:
            band = (t - 0.5) * 12
            if (band % 1.0) < 0.15 + 0.5 * (t - 0.5):
                continue
        for x in range(size):
            d = math.hypot(x + 0.5 - half, y + 0.5 - half) / half
            if d < 1.0:
                a = 255 if d < 0.96 else int(255 * (1.0 - d) / 0.04)
                px[x, y] = colour + (a,)
    return image


def neon_halo():
    return radial(128, 0.0, 1.0, (255, 80, 170), power=2.2)


def neon_mountains():
    w, h = 512, 128
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    rng = random.Random(5)
    for layer, (colour, rim, base, height) in enumerate(
            [((40, 10, 60), (200, 60, 200), 70, 60), ((20, 4, 36), (255, 90, 220), 100, 40)]):
        points, x = [(0, h)], 0
        y = base - rng.randint(0, height)
        while x < w:
            points.append((x, y))
            x += rng.randint(24, 60)
            y = max(4, min(h - 10, base - rng.randint(0, height)))
        points += [(w, y), (w, h)]
        d.polygon(points, fill=colour + (255,))
        d.line(points[1:-1], fill=rim + (255,), width=2)
    return image


def beams():
    """One soft vertical light beam per lane colour, bright at the bottom."""
    cells = []
    for colour in LANES:
        cell = Image.new("RGBA", (32, 256), (0, 0, 0, 0))
        px = cell.load()
        for y in range(256):
            fall = (y / 255) ** 1.6
            for x in range(32):
                across = 1.0 - abs(x + 0.5 - 16) / 16
                px[x, y] = colour + (int(255 * fall * across ** 1.5),)
        cells.append(cell)
    return atlas(cells)


def neon_neck():
    """Dark glass with neon strings on the five lanes (u 0.1 .. 0.9) and fret bars at v 0 and
    0.5; the strip repeats every two units of the neck. Slightly translucent, so the grid glows
    through."""
    n = 512
    image = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    px = image.load()
    for y in range(n):
        for x in range(n):
            edge = abs(x + 0.5 - n / 2) / (n / 2)
            shade = 1.0 - 0.35 * edge ** 2
            px[x, y] = (int(14 * shade), int(10 * shade), int(34 * shade), 228)
    d = ImageDraw.Draw(image)
    for y0 in (0, n // 2):
        for dy, colour in ((-4, (120, 30, 120, 200)), (-2, (255, 90, 230, 255)), (0, (255, 200, 250, 255)),
                           (2, (255, 90, 230, 255)), (4, (120, 30, 120, 200))):
            d.line([(0, (y0 + dy) % n), (n, (y0 + dy) % n)], fill=colour, width=2)
    for lane in range(5):
        x = (0.1 + 0.2 * lane) * n
        d.rectangle([x - 5, 0, x + 5, n], fill=(20, 120, 160, 150))
        d.rectangle([x - 2, 0, x + 2, n], fill=(90, 240, 255, 255))
        d.line([(x, 0), (x, n)], fill=(220, 255, 255, 255), width=1)
    for x0, x1 in ((0, 7), (n - 8, n - 1)):
        d.rectangle([x0, 0, x1, n], fill=(255, 80, 220, 255))
    return image


def crystal_note():
    """A pointed crystal: an eight-sided ring lifted off the neck with a point on top and a
    short skirt below; the note model format's triangles, coordinates as the default note's."""
    rx, rz, sides = 0.19, 0.11, 8
    ring = [(rx * math.cos(2 * math.pi * (i + 0.5) / sides), 0.03,
             rz * math.sin(2 * math.pi * (i + 0.5) / sides)) for i in range(sides)]
    foot = [(x * 0.8, 0.0, z * 0.8) for x, _, z in ring]
    tip, base = (0.0, 0.11, 0.0), (0.0, 0.0, 0.0)
    faces = []
    for i in range(sides):
        j = (i + 1) % sides
        faces.append((tip, ring[i], ring[j]))
        faces.append((foot[i], foot[j], ring[j], ring[i]))
        faces.append((base, foot[j], foot[i]))
    lines = ["# note: a pointed crystal gem in the fret colour",
             "# one triangle (x y z x y z x y z) or quad (four corners) per line"]
    for face in faces:
        lines.append(" ".join("%.4f %.4f %.4f" % corner for corner in face))
    return "\n".join(lines) + "\n"


NEON_SCRIPT = r"""-- Neon Grid: a striped sun over purple mountains and a neon floor grid that scrolls one line
-- per beat. Held frets raise light beams on the horizon; the streak makes the sun's halo and
-- the beams flare; as the quality falls the grid turns from cyan to red.

local sun = loadTexture("sun.png")
local halo = loadTexture("halo.png")
local mountains = loadTexture("mountains.png")
local beams = loadTexture("beams.png")

local BEAT = 500          -- ms per beat (120 beats per minute)
local FLOOR = -4.0        -- height of the grid below the scene frame
local SPACING = 3.0       -- distance between the grid's cross lines
local FRETS = {16, 32, 64, 128, 256}
local floor = math.floor

local C25, S25 = math.cos(math.rad(25)), math.sin(math.rad(25))
-- Places the next quad flat to the viewer, its centre at (x, y) of the screen (-1..1 on both
-- axes) and `far` units away (the screen spans -far..far there); turned by `turn` degrees.
-- Later layers go nearer, so the depth test keeps them in front.
local function face(x, y, far, turn)
  local wx, wy, wz = x * far, y * far, 10 - far
  setPos(wx, C25 * wy + S25 * wz, -S25 * wy + C25 * wz, 0, -25, turn or 0)
end

local function rgb(r, g, b)
  return floor(r) + floor(g) * 256 + floor(b) * 65536
end

local function mix(a, b, t)
  return a + (b - a) * t
end

-- The sky: plain bands from deep blue at the top to magenta at the horizon (plain quads cost a
-- fraction of a textured one), with fixed stars.
local SKY_BANDS = 12
local SKY_TOP, SKY_BOTTOM = 1.0, 0.25
local skyColour = {}
for i = 1, SKY_BANDS do
  local t = (i - 0.5) / SKY_BANDS
  skyColour[i] = rgb(mix(6, 170, t ^ 2), mix(2, 50, t ^ 2), mix(24, 110, t))
end
local skyStars = {}
local seed = 777
for i = 1, 24 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local x = seed / 2147483648 * 2 - 1
  seed = (seed * 1103515245 + 12345) % 2147483648
  skyStars[i] = {x = x, y = 0.5 + 0.5 * seed / 2147483648, phase = i * 97}
end

-- Quality 1000..500 keeps the cool colours; below 500 they run to red.
local function danger(quality)
  local d = (500 - quality) / 400
  if d < 0 then return 0 elseif d > 1 then return 1 end
  return d
end

function draw()
  local info = getPlayerInfo(0)
  local streak, quality = 0, 500
  if info and info.playing then
    streak, quality = info.streak, info.quality
  end
  local flare = math.min(streak, 50) / 50
  local red = danger(quality)
  local phase = getTime(BEAT) / BEAT             -- 0..1 between two beats
  local pulse = 1 - phase                        -- 1 on the beat, fading to 0
  local input = getInput()

  -- The sky above the horizon (a quarter up the screen), the sun with its halo, mountains.
  local band = (SKY_TOP - SKY_BOTTOM) / SKY_BANDS
  for i = 1, SKY_BANDS do
    face(0, SKY_TOP - (i - 0.5) * band, 60)
    drawQuad(60, band * 30 + 0.05, skyColour[i], 255)
  end
  for i = 1, #skyStars do
    local star = skyStars[i]
    face(star.x, star.y, 59.8)
    drawQuad(0.09, 0.09, 0xFFF0E0, floor(120 + 100 * math.abs(math.sin((getTime() + star.phase) / 700))))
  end
  local glow = (0.2 + 0.05 * pulse + 0.08 * flare) * 59
  face(0, 0.52, 59)
  drawTexture(halo, 0, 0, 1, 1, glow, glow, floor(110 + 100 * pulse * (0.4 + 0.6 * flare)))
  face(0, 0.52, 58)
  drawTexture(sun, 0, 0, 1, 1, 10, 10, 255)
  face(0, 0.33, 57)
  drawTexture(mountains, 0, 0, 1, 1, 60, 4.8, 255)

  -- Light beams rising from the horizon, one per held fret, in the fret colours.
  for k = 1, 5 do
    if hasBit(input, FRETS[k]) then
      face((k - 3) * 0.3, 0.6, 56)
      drawTexture(beams, (k - 1) / 5, 0, 0.2, 1, 2 + 1.5 * flare, 18.5, floor(150 + 105 * pulse))
    end
  end

  -- The floor grid: lines across that come toward the viewer, one spacing per beat, and lines
  -- along the floor to the horizon.
  local bright = 0.55 + 0.45 * pulse
  local across = rgb(mix(40, 255, red) * bright, mix(230, 30, red) * bright, mix(255, 40, red) * bright)
  local along = rgb(255 * bright, mix(60, 20, red) * bright, mix(220, 30, red) * bright)
  for i = 0, 13 do
    local z = -i * SPACING + phase * SPACING + 2
    setPos(0, FLOOR, z, 0, 90, 0)
    drawQuad(60, 0.05 + 0.004 * i, across, 255 - i * 16)
  end
  for i = -7, 7 do
    setPos(i * 5, FLOOR, -19, 0, 90, 0)
    drawQuad(0.07, 21, along, 200)
  end
end
"""


def make_neon_grid(out):
    folder = os.path.join(out, "neon_grid")
    os.makedirs(folder, exist_ok=True)
    save(neon_sun(), folder, "sun.png")
    save(neon_halo(), folder, "halo.png")
    save(neon_mountains(), folder, "mountains.png")
    save(beams(), folder, "beams.png")
    save(neon_neck(), folder, "neck.png")
    write(folder, "note.raw", crystal_note())
    write(folder, "stage.lua", NEON_SCRIPT)
    # Icon: the sun over the grid.
    icon = gradient(128, 64, [(0.0, (6, 2, 24)), (0.6, (60, 14, 80)), (1.0, (150, 40, 110))])
    sun = neon_sun().resize((40, 40), Image.LANCZOS)
    icon.alpha_composite(sun, (44, 6))
    icon.alpha_composite(neon_mountains().resize((128, 32), Image.LANCZOS), (0, 14))
    d = ImageDraw.Draw(icon)
    d.rectangle([0, 44, 128, 64], fill=(10, 2, 24, 255))
    for i in range(5):
        y = 44 + int(20 * (i / 4) ** 1.6)
        d.line([(0, y), (128, y)], fill=(60, 230, 255, 255), width=1)
    for i in range(-6, 7):
        d.line([(64 + i * 5, 44), (64 + i * 22, 64)], fill=(255, 60, 220, 255), width=1)
    save(icon, folder, "icon.png")


# ---- Concert Hall ------------------------------------------------------------------------------

def curtain():
    """Red velvet folds, lit from above and falling to black at the bottom."""
    w, h = 256, 256
    image = Image.new("RGBA", (w, h))
    px = image.load()
    for x in range(w):
        fold = 0.55 + 0.45 * math.cos(2 * math.pi * x / 32) ** 2
        for y in range(h):
            t = y / (h - 1)
            light = 1.0 - 0.25 * t if t < 0.6 else (1.0 - 0.25 * t) * ((1 - t) / 0.4) ** 1.5
            g = fold * light
            px[x, y] = (int(130 * g), int(12 * g), int(26 * g), 255)
    return image


def truss():
    w, h = 512, 48
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    metal, dark = (150, 150, 160, 255), (40, 40, 48, 255)
    for y in (6, h - 8):
        d.rectangle([0, y - 3, w, y + 3], fill=dark)
        d.rectangle([0, y - 2, w, y + 1], fill=metal)
    for x in range(0, w, 24):
        d.line([(x, 6), (x + 24, h - 8)], fill=metal, width=3)
        d.line([(x + 24, 6), (x, h - 8)], fill=(110, 110, 120, 255), width=2)
    return image


def spot_cone(colour):
    """A cone of light hanging down from its lamp at the top centre."""
    w, h = 64, 256
    cell = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    px = cell.load()
    for y in range(h):
        t = y / (h - 1)
        width = 3 + t * (w / 2 - 3)
        for x in range(w):
            across = abs(x + 0.5 - w / 2) / width
            if across < 1:
                a = (1 - across ** 2) * (1 - t) ** 0.8 * 0.85
                px[x, y] = colour + (int(255 * a),)
    return cell


def lamp(colour):
    glow = radial(64, 0.15, 1.0, colour, power=2.0)
    core = radial(64, 0.0, 0.3, (255, 255, 255))
    glow.alpha_composite(core)
    return glow


def crowd():
    w, h = 512, 96
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    rng = random.Random(21)
    colour = (6, 4, 8, 255)
    x = -10
    while x < w + 10:
        head = rng.randint(11, 15)
        top = rng.randint(26, 40)
        d.ellipse([x - head, top, x + head, top + 2 * head], fill=colour)
        d.rounded_rectangle([x - head * 2.1, top + head * 1.7, x + head * 2.1, h + 20], radius=14, fill=colour)
        if rng.random() < 0.4:  # a raised arm
            side = rng.choice((-1, 1))
            hx = x + side * rng.randint(16, 26)
            d.line([(x + side * head, top + head * 2), (hx, rng.randint(2, 12))], fill=colour, width=7)
            d.ellipse([hx - 5, 0, hx + 5, 14], fill=colour)
        x += rng.randint(26, 38)
    return image


CONCERT_SCRIPT = r"""-- Concert Hall: a curtain, a lighting truss with six spotlights swinging to the music and a
-- crowd jumping on the beat. Each held fret turns its spotlight full on; the streak brings a
-- white strobe on the beat; as the quality falls the lights go red and the curtain darkens.

local truss = loadTexture("truss.png")
local cones = loadTexture("cones.png")   -- green, red, yellow, blue, orange, white
local lamps = loadTexture("lamps.png")
local crowd = loadTexture("crowd.png")

local BEAT = 480           -- ms per beat (125 beats per minute)
local FRETS = {16, 32, 64, 128, 256}
local SPOTS = 6
local CONE = 0.28          -- half the length of a light cone, in screen heights
local floor = math.floor

local C25, S25 = math.cos(math.rad(25)), math.sin(math.rad(25))
-- Places the next quad flat to the viewer, its centre at (x, y) of the screen (-1..1 on both
-- axes) and `far` units away (the screen spans -far..far there); turned by `turn` degrees.
-- Later layers go nearer, so the depth test keeps them in front.
local function face(x, y, far, turn)
  local wx, wy, wz = x * far, y * far, 10 - far
  setPos(wx, C25 * wy + S25 * wz, -S25 * wy + C25 * wz, 0, -25, turn or 0)
end

local function clamp(v)
  if v < 0 then return 0 elseif v > 1 then return 1 end
  return v
end

local function rgb(r, g, b)
  return floor(r) + floor(g) * 256 + floor(b) * 65536
end

-- The curtain is drawn as plain stripes, a few shades per fold: a textured quad over half the
-- screen would cost more than the whole rest of the stage.
local FOLDS = 8
local FOLD_SHADES = {0.35, 0.6, 0.85, 1.0, 0.85, 0.6}
local CURTAIN_TOP, CURTAIN_BOTTOM = 1.0, -0.1

function draw()
  local info = getPlayerInfo(0)
  local streak, quality = 0, 500
  if info and info.playing then
    streak, quality = info.streak, info.quality
  end
  local flare = math.min(streak, 40) / 40
  local red = clamp((450 - quality) / 350)
  local beat = getTime(BEAT) / BEAT
  local pulse = 1 - beat
  local bar = getTime(BEAT, 4)                  -- which beat of the bar, 0..3
  local input = getInput()

  -- The curtain over the top of the screen, darker as the quality falls, its foot in shadow.
  local dim = 1 - 0.6 * red
  local stripes = FOLDS * #FOLD_SHADES
  local stripe = 2 / stripes
  local middle, half = (CURTAIN_TOP + CURTAIN_BOTTOM) / 2, (CURTAIN_TOP - CURTAIN_BOTTOM) / 2
  for i = 0, stripes - 1 do
    local g = FOLD_SHADES[i % #FOLD_SHADES + 1] * dim
    face(-1 + (i + 0.5) * stripe, middle, 40)
    drawQuad(stripe * 20 + 0.03, half * 40, rgb(130 * g, 12 * g, 26 * g), 255)
  end
  for k = 1, 3 do
    face(0, CURTAIN_BOTTOM + 0.05 * k, 39.5)
    drawQuad(40, 1, 0, 200 - 55 * k)
  end

  -- Six spotlights under the truss, sweeping back and forth, every other one on the beat.
  local sweep = getTime(BEAT * 8) / (BEAT * 8) * 2 * math.pi
  for i = 1, SPOTS do
    local x = (i - 3.5) * 0.3
    local angle = math.sin(sweep + i * 1.1) * 28
    local colour = i
    if red > 0.5 then colour = 2 end
    local held = i <= 5 and hasBit(input, FRETS[i])
    local alpha = 90 + 80 * flare
    if bar % 2 == i % 2 then alpha = alpha + 60 * pulse end
    if held then alpha = 255 end
    -- A quad turns about its centre: put the centre half a cone below the lamp, turned.
    local a = math.rad(angle)
    face(x + math.sin(a) * CONE, 0.84 - math.cos(a) * CONE, 34, angle)
    drawTexture(cones, (colour - 1) / 6, 0, 1 / 6, 1, held and 3 or 2, CONE * 34, floor(alpha))
    face(x, 0.84, 33)
    local size = held and 2.2 or 1.6
    drawTexture(lamps, (colour - 1) / 6, 0, 1 / 6, 1, size, size, 255)
  end
  face(0, 0.89, 32.5)
  drawTexture(truss, 0, 0, 1, 1, 34, 1.4, 255)

  -- A white flash on the first beat of the bar once the streak is long.
  if streak >= 30 and bar == 0 and pulse > 0.75 then
    face(0, 0.45, 32)
    drawQuad(32, 18, 0xFFFFFF, floor(110 * (pulse - 0.75) * 4))
  end

  -- The crowd in front, jumping on the beat (the right half half a beat later).
  local height = 0.6 + 0.8 * flare
  local jump = pulse * pulse * height
  local jumpLate = (1 - math.abs(beat - 0.5) * 2) ^ 2 * height
  face(-0.5, -0.06 + jump / 20, 20)
  drawTexture(crowd, 0, 0, 0.5, 1, 10, 3.8, 255)
  face(0.5, -0.06 + jumpLate / 20, 20)
  drawTexture(crowd, 0.5, 0, 0.5, 1, 10, 3.8, 255)
end
"""


def make_concert_hall(out):
    folder = os.path.join(out, "concert_hall")
    os.makedirs(folder, exist_ok=True)
    colours = LANES + [(255, 250, 235)]
    save(truss(), folder, "truss.png")
    save(atlas([spot_cone(c) for c in colours]), folder, "cones.png")
    save(atlas([lamp(c) for c in colours]), folder, "lamps.png")
    save(crowd(), folder, "crowd.png")
    write(folder, "stage.lua", CONCERT_SCRIPT)
    icon = curtain().resize((128, 64), Image.LANCZOS)
    for i, colour in enumerate(colours):
        cone = spot_cone(colour).resize((24, 60), Image.LANCZOS)
        icon.alpha_composite(cone, (4 + i * 20, 4))
    icon.alpha_composite(crowd().resize((128, 24), Image.LANCZOS), (0, 40))
    icon.alpha_composite(truss().resize((128, 8), Image.LANCZOS), (0, 0))
    save(icon, folder, "icon.png")


# ---- Deep Space --------------------------------------------------------------------------------

def nebula(palette, seed):
    """A soft cloud of coloured blobs, fading out toward the edges of its square."""
    size = 256
    layer = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    rng = random.Random(seed)
    for _ in range(60):
        a, r = rng.uniform(0, 2 * math.pi), rng.uniform(0, 0.3) * size
        x, y = size / 2 + r * math.cos(a), size / 2 + r * math.sin(a)
        radius = rng.randint(18, 48)
        colour = rng.choice(palette)
        d.ellipse([x - radius, y - radius, x + radius, y + radius], fill=colour + (rng.randint(40, 90),))
    layer = layer.filter(ImageFilter.GaussianBlur(16))
    px = layer.load()
    half = size / 2
    for y in range(size):
        for x in range(size):
            dist = math.hypot(x + 0.5 - half, y + 0.5 - half) / half
            fade = max(0.0, 1.0 - dist) ** 0.8
            r, g, b, a = px[x, y]
            px[x, y] = (r, g, b, int(min(255, a * 3.2) * fade))
    for _ in range(40):
        x, y = rng.randrange(size), rng.randrange(size)
        if math.hypot(x - half, y - half) < half * 0.7:
            px[x, y] = (255, 255, 255, 200)
    return layer


def planet():
    size = 256
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = image.load()
    half = size / 2
    r = half * 0.62
    rng = random.Random(3)
    bands = [rng.uniform(-1, 1) for _ in range(24)]
    for y in range(size):
        for x in range(size):
            dx, dy = (x + 0.5 - half) / r, (y + 0.5 - half) / r
            d = dx * dx + dy * dy
            if d >= 1:
                continue
            light = max(0.08, 0.35 + 0.75 * (-dx * 0.6 - dy * 0.5 + math.sqrt(1 - d) * 0.6))
            band = bands[min(23, int((dy + 1) * 12))]
            base = (90 + 40 * band, 150 + 30 * band, 200 + 30 * band)
            edge = 1.0 if d < 0.97 else (1 - d) / 0.03
            px[x, y] = tuple(int(min(255, c * light)) for c in base) + (int(255 * edge),)
    # A thin ring around it, drawn behind and in front by leaving the disc's middle alone.
    ring = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(ring)
    for k, a in ((0, 140), (4, 200), (8, 120)):
        d.ellipse([8 + k, half - 26 + k / 3, size - 8 - k, half + 26 - k / 3],
                  outline=(230, 210, 170, a), width=3)
    rp = ring.load()
    for y in range(size):
        for x in range(size):
            dx, dy = (x + 0.5 - half) / r, (y + 0.5 - half) / r
            if dx * dx + dy * dy < 1 and y < half:
                rp[x, y] = (0, 0, 0, 0)  # the back of the ring hides behind the planet
    image.alpha_composite(ring)
    return image


def star():
    glow = radial(32, 0.0, 1.0, (200, 220, 255), power=3.0)
    glow.alpha_composite(radial(32, 0.0, 0.25, (255, 255, 255)))
    return glow


def comet():
    w, h = 256, 32
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    px = image.load()
    for x in range(w):
        t = x / (w - 1)
        for y in range(h):
            across = 1 - abs(y + 0.5 - h / 2) / (h / 2 * (0.25 + 0.75 * t))
            if across > 0:
                px[x, y] = (200 + int(55 * t), 230, 255, int(255 * t ** 2 * across ** 2))
    return image


SPACE_SCRIPT = r"""-- Deep Space: stars stream past a ringed planet between two nebula clouds. The stars come
-- faster with the streak and twinkle on the beat; a strum sends a shooting star across the sky;
-- as the quality falls the clouds burn red. Held frets tint the planet's glow.

local cloud = loadTexture("nebula.png")
local cloudRed = loadTexture("nebula_red.png")
local planet = loadTexture("planet.png")
local starTex = loadTexture("star.png")
local cometTex = loadTexture("comet.png")
local glows = loadTexture("glows.png")  -- green, red, yellow, blue, orange, pale blue

local BEAT = 600           -- ms per beat (100 beats per minute)
local STARS = 44
local DEPTH = 60           -- stars travel from -DEPTH to the viewer
local FRETS = {16, 32, 64, 128, 256}
local STRUM = 0x3000
local floor = math.floor

local C25, S25 = math.cos(math.rad(25)), math.sin(math.rad(25))
-- Places the next quad flat to the viewer, its centre at (x, y) of the screen (-1..1 on both
-- axes) and `far` units away (the screen spans -far..far there); turned by `turn` degrees.
-- Later layers go nearer, so the depth test keeps them in front.
local function face(x, y, far, turn)
  local wx, wy, wz = x * far, y * far, 10 - far
  setPos(wx, C25 * wy + S25 * wz, -S25 * wy + C25 * wz, 0, -25, turn or 0)
end

-- Fixed star positions, the same every time the stage loads.
local stars = {}
local seed = 12345
local function nextRandom()
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed / 2147483648
end
for i = 1, STARS do
  local angle = nextRandom() * 2 * math.pi
  local radius = 5 + nextRandom() * 30
  stars[i] = {x = math.cos(angle) * radius, y = math.sin(angle) * radius * 0.75 + 3,
              offset = nextRandom() * DEPTH}
end

local travelled = 0        -- how far the stars have moved, in scene units
local lastTime = getTime()
local cometStart = -100000

-- A nebula cloud, cross-fading from its calm colours to the red ones.
local function drawCloud(x, y, far, size, red)
  face(x, y, far)
  if red < 1 then drawTexture(cloud, 0, 0, 1, 1, size * far, size * far, floor(255 * (1 - red))) end
  if red > 0 then
    face(x, y, far - 0.5)
    drawTexture(cloudRed, 0, 0, 1, 1, size * far, size * far, floor(255 * red))
  end
end

function draw()
  local info = getPlayerInfo(0)
  local streak, quality = 0, 500
  if info and info.playing then
    streak, quality = info.streak, info.quality
  end
  local now = getTime()
  local step = now - lastTime
  if step < 0 or step > 200 then step = 16 end
  lastTime = now
  travelled = (travelled + step * (0.006 + 0.0006 * math.min(streak, 60))) % DEPTH
  local pulse = 1 - getTime(BEAT) / BEAT
  local red = (450 - quality) / 350
  if red < 0 then red = 0 elseif red > 1 then red = 1 end

  drawCloud(-0.6, 0.6, 80, 0.4, red)
  drawCloud(0.75, 0.15, 78, 0.3, red)

  -- The planet with a glow behind it in the colour of the highest held fret.
  local input = getInput()
  local glow = 6
  for k = 1, 5 do
    if hasBit(input, FRETS[k]) then glow = k end
  end
  local size = (0.24 + 0.03 * pulse) * 70
  face(0.42, 0.62, 70)
  drawTexture(glows, (glow - 1) / 6, 0, 1 / 6, 1, size, size, floor(70 + 70 * pulse + (glow < 6 and 80 or 0)))
  face(0.42, 0.62, 69, math.sin(now / 4000) * 6)
  drawTexture(planet, 0, 0, 1, 1, 0.23 * 69, 0.23 * 69, 255)

  -- Stars coming toward the viewer, brighter and larger as they near.
  local twinkle = 0.75 + 0.25 * pulse
  for i = 1, STARS do
    local s = stars[i]
    local z = -DEPTH + (s.offset + travelled) % DEPTH
    local near = (z + DEPTH) / DEPTH
    setPos(s.x, s.y, z - 10, 0, -25, 0)
    drawTexture(starTex, 0, 0, 1, 1, 0.25 + 0.5 * near, 0.25 + 0.5 * near, floor(255 * near * twinkle))
  end

  -- A shooting star for every strum, crossing the sky in 700 ms.
  if hasBit(getInputPress(), STRUM) then cometStart = now end
  local age = now - cometStart
  if age >= 0 and age < 700 then
    local t = age / 700
    face(-0.9 + 1.4 * t, 0.9 - 0.3 * t, 50, -12)
    drawTexture(cometTex, 0, 0, 1, 1, 10, 1, floor(255 * (1 - t)))
  end
end
"""


def make_deep_space(out):
    folder = os.path.join(out, "deep_space")
    os.makedirs(folder, exist_ok=True)
    calm = nebula([(40, 60, 160), (90, 40, 150), (20, 110, 150)], 7)
    burning = nebula([(170, 30, 20), (140, 20, 60), (190, 80, 20)], 7)
    save(calm, folder, "nebula.png")
    save(burning, folder, "nebula_red.png")
    save(planet(), folder, "planet.png")
    save(star(), folder, "star.png")
    save(comet(), folder, "comet.png")
    save(atlas([radial(64, 0.0, 1.0, c, power=1.8) for c in LANES + [(170, 200, 255)]]), folder, "glows.png")
    write(folder, "stage.lua", SPACE_SCRIPT)
    icon = Image.new("RGBA", (128, 64), (2, 2, 10, 255))
    icon.alpha_composite(calm.resize((96, 96), Image.LANCZOS), (-30, -20))
    icon.alpha_composite(planet().resize((56, 56), Image.LANCZOS), (62, 2))
    rng = random.Random(8)
    for _ in range(10):
        s = rng.randint(6, 12)
        icon.alpha_composite(star().resize((s, s), Image.LANCZOS), (rng.randrange(0, 60), rng.randrange(0, 58)))
    save(icon, folder, "icon.png")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "data", "stage")
    os.makedirs(out, exist_ok=True)
    make_neon_grid(out)
    make_concert_hall(out)
    make_deep_space(out)
    print("stages written to", out)


if __name__ == "__main__":
    main()
