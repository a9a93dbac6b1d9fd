#!/usr/bin/python3
"""Generates the game's shared art in data/gfx:

  font.png          16 x 8 glyph cells: ASCII 32..126 in DejaVu Sans Mono Bold with a dark
                    outline, and the game's own symbols in codes 128..159.
  menu_objects.png  4 x 2 menu icons (medals, selection marker, battery warning, network
                    indicator, flame particle, star, music note).
  note.raw, note_pull.raw, note_bg.raw
                    the default note models (note gem, hammer-on ring, dark base) in the
                    plain-text triangle format: one triangle (9 numbers) or quad (12) a line.
  neck.png          the play screen's fretboard strip, tiling along the neck (one repeat is two
                    units long), five strings on the lanes and fret bars across.
  neck_effects.png  4 x 4 play-screen effects: flame; x2, x3, x4 badges; streak dot unlit and
                    lit; fret marker idle and pressed (white, tinted by the lane colour); the
                    three quality meter backgrounds; the needle; the three lit meter segments.

Run from anywhere: tools/make_art.py [output-dir] (Debian's python3 with python3-pil). The output is deterministic.
"""
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"

# The font image: 1024 x 1024, 16 x 8 cells of 64 x 128 pixels. A glyph quad is as tall as two
# text lines: the line's writing area is rows 32..96 of the cell (96 = the line's bottom), and
# the advance slot is columns 12.8..64 (centre 38.4). Glyphs sit a little left of that centre
# so that a border of MARGIN pixels stays empty on every side of the cell.
# Lines are only 64 rows apart, so every glyph, outline and descenders included, is kept within
# the INK_HEIGHT rows from INK_TOP: what is left of the 64 rows is the gap between two lines
# of text. The letters are fitted to that band as a whole (the same vertical scale for all,
# from the top of the tallest to the bottom of the deepest), so they keep one baseline.
FONT_SIZE = 1024
CELL_W, CELL_H = 64, 128
SUPER = 2  # drawn at twice the size and scaled down for smooth edges
BASELINE = 88
GLYPH_CENTER = 36
MARGIN = 3
OUTLINE = 4
GLYPH_STRETCH = 1.3
INK_TOP = 37
INK_HEIGHT = 54


def cell_origin(code):
    index = code - 32
    return (index % 16) * CELL_W, (index // 16) * CELL_H


def draw_ascii(image):
    # Monospaced glyphs widened by up to GLYPH_STRETCH, so they fill the fixed advance like a
    # proportional text would instead of standing apart; wide ones are narrowed to fit.
    font = ImageFont.truetype(FONT_FILE, 66 * SUPER)
    w, h = CELL_W * SUPER, CELL_H * SUPER
    widest = (CELL_W - 2 * MARGIN) * SUPER
    glyphs = {}
    for code in range(33, 127):
        glyph = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        ImageDraw.Draw(glyph).text((w / 2, BASELINE * SUPER), chr(code), font=font, anchor="ms",
                                   fill=(255, 255, 255, 255), stroke_width=OUTLINE * SUPER,
                                   stroke_fill=(0, 0, 0, 255))
        if glyph.getbbox():
            glyphs[code] = glyph
    top = min(g.getbbox()[1] for g in glyphs.values())
    bottom = max(g.getbbox()[3] for g in glyphs.values())
    for code, glyph in glyphs.items():
        box = glyph.getbbox()
        glyph = glyph.crop((box[0], top, box[2], bottom))
        wide = min(int(glyph.width * GLYPH_STRETCH), widest)
        glyph = glyph.resize((wide, INK_HEIGHT * SUPER), Image.LANCZOS)
        x, y = cell_origin(code)
        left = int(round(GLYPH_CENTER * SUPER - wide / 2))
        left = max(MARGIN * SUPER, min(left, (CELL_W - MARGIN) * SUPER - wide))
        image.alpha_composite(glyph, (x * SUPER + left, (y + INK_TOP) * SUPER))


def clear_cell_borders(image, cell_w, cell_h):
    """Keeps a transparent border around every cell, so filtering never mixes in a neighbour."""
    px = image.load()
    for y in range(image.height):
        for x in range(image.width):
            cx, cy = x % cell_w, y % cell_h
            if cx < MARGIN or cell_w - cx <= MARGIN or cy < MARGIN or cell_h - cy <= MARGIN:
                px[x, y] = (0, 0, 0, 0)


class Cell:
    """Drawing helpers in the coordinates of one symbol cell, scaled to the supersampled image.
    The symbols are drawn in columns 14..62 and rows 36..96; those rows are pressed into the
    letters' band of INK_HEIGHT rows from INK_TOP, so symbols keep clear of the next line too."""

    def __init__(self, draw, code):
        self.draw = draw
        self.x, self.y = cell_origin(code)

    def p(self, x, y):
        y = INK_TOP + (y - 36) * INK_HEIGHT / 60.0
        return ((self.x + x) * SUPER, (self.y + y) * SUPER)

    def box(self, x0, y0, x1, y1):
        return [self.p(x0, y0), self.p(x1, y1)]

    def ellipse(self, x0, y0, x1, y1, fill, outline=None, width=0):
        self.draw.ellipse(self.box(x0, y0, x1, y1), fill=fill, outline=outline,
                          width=width * SUPER)

    def rect(self, x0, y0, x1, y1, fill, outline=None, width=0, radius=0):
        self.draw.rounded_rectangle(self.box(x0, y0, x1, y1), radius=radius * SUPER, fill=fill,
                                    outline=outline, width=width * SUPER)

    def poly(self, points, fill, outline=None, width=0):
        self.draw.polygon([self.p(x, y) for x, y in points], fill=fill, outline=outline,
                          width=width * SUPER)

    def line(self, points, fill, width):
        self.draw.line([self.p(x, y) for x, y in points], fill=fill, width=width * SUPER,
                       joint="curve")


BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
FRET_COLORS = [(25, 230, 25), (240, 30, 30), (250, 230, 20), (40, 90, 255), (255, 140, 0)]


def draw_symbols(image):
    draw = ImageDraw.Draw(image)
    # 0x80: a star (rating / highlight).
    c = Cell(draw, 0x80)
    star = []
    for i in range(10):
        r = 25 if i % 2 == 0 else 11
        a = math.pi / 2 + i * math.pi / 5
        star.append((36 + r * math.cos(a), 66 - r * math.sin(a)))
    c.poly(star, fill=(255, 215, 40, 255), outline=BLACK, width=3)
    # 0x81: a round button mark, put before the words that name a choice.
    c = Cell(draw, 0x81)
    c.ellipse(10, 42, 60, 92, fill=BLACK)
    c.ellipse(14, 46, 56, 88, fill=(40, 200, 60, 255))
    c.ellipse(20, 50, 44, 67, fill=(150, 255, 160, 255))
    c.ellipse(24, 53, 36, 61, fill=(230, 255, 230, 255))
    # 0x82..0x85: arrows up, down, left, right.
    arrows = {
        0x82: [(36, 40), (58, 70), (45, 70), (45, 92), (27, 92), (27, 70), (14, 70)],
        0x83: [(36, 92), (58, 62), (45, 62), (45, 40), (27, 40), (27, 62), (14, 62)],
        0x84: [(10, 66), (36, 42), (36, 57), (58, 57), (58, 75), (36, 75), (36, 90)],
        0x85: [(60, 66), (34, 42), (34, 57), (12, 57), (12, 75), (34, 75), (34, 90)],
    }
    for code, points in arrows.items():
        Cell(draw, code).poly(points, fill=WHITE, outline=BLACK, width=3)
    # 0x88..0x8C: the five fret buttons in their colours.
    for lane, rgb in enumerate(FRET_COLORS):
        c = Cell(draw, 0x88 + lane)
        c.ellipse(11, 42, 61, 92, fill=BLACK)
        c.ellipse(15, 46, 57, 88, fill=rgb + (255,))
        c.ellipse(23, 52, 43, 66, fill=tuple(min(255, v + 110) for v in rgb) + (255,))
    # 0x90: a folder; 0x91: the folder one level up (folder with an up arrow).
    for code in (0x90, 0x91):
        c = Cell(draw, code)
        c.poly([(10, 46), (28, 46), (33, 52), (60, 52), (60, 92), (10, 92)], fill=BLACK)
        c.poly([(13, 49), (27, 49), (32, 55), (57, 55), (57, 89), (13, 89)],
               fill=(240, 190, 60, 255))
        c.rect(13, 60, 57, 89, fill=(255, 215, 100, 255))
        if code == 0x91:
            c.poly([(35, 58), (49, 72), (41, 72), (41, 86), (29, 86), (29, 72), (21, 72)],
                   fill=(90, 60, 10, 255))
    # 0x92: a music note (a song).
    c = Cell(draw, 0x92)
    c.line([(46, 84), (46, 40), (56, 48)], fill=BLACK, width=9)
    c.ellipse(20, 72, 48, 94, fill=BLACK)
    c.line([(46, 84), (46, 40), (54, 46)], fill=WHITE, width=4)
    c.ellipse(23, 75, 45, 91, fill=WHITE)
    # 0x9E: a ticked box (a setting that is on); 0x9F: an empty box (off).
    for code in (0x9E, 0x9F):
        c = Cell(draw, code)
        c.rect(12, 44, 58, 90, fill=BLACK, radius=6)
        c.rect(16, 48, 54, 86, fill=(235, 235, 235, 255), radius=4)
        c.rect(20, 52, 50, 82, fill=(40, 40, 40, 255), radius=3)
        if code == 0x9E:
            c.line([(22, 64), (33, 76), (53, 42)], fill=BLACK, width=12)
            c.line([(22, 64), (33, 76), (53, 42)], fill=(80, 255, 80, 255), width=6)


def make_font(path):
    image = Image.new("RGBA", (FONT_SIZE * SUPER, FONT_SIZE * SUPER), (0, 0, 0, 0))
    draw_ascii(image)
    draw_symbols(image)
    image = image.resize((FONT_SIZE, FONT_SIZE), Image.LANCZOS)
    clear_cell_borders(image, CELL_W, CELL_H)
    image.save(path, optimize=True)


# Menu icons: 1024 x 512, 4 x 2 cells of 256 x 256 (icons are drawn on square quads).
ICON = 256


def radial(size, inner, outer, color, power=1.0):
    """A soft disc: full alpha inside inner, fading to 0 at outer (radii as fractions)."""
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = image.load()
    half = size / 2
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - half, y + 0.5 - half) / half
            if d >= outer:
                continue
            t = 1.0 if d <= inner else 1.0 - (d - inner) / (outer - inner)
            a = int(255 * (t ** power) + 0.5)
            px[x, y] = color + (a,)
    return image


def medal(metal, dark, ribbon):
    s = ICON * SUPER
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    u = s / 256
    # Ribbon: two bands from the top edge to the disc.
    d.polygon([(70 * u, 8 * u), (112 * u, 8 * u), (150 * u, 120 * u), (108 * u, 120 * u)],
              fill=BLACK)
    d.polygon([(144 * u, 8 * u), (186 * u, 8 * u), (148 * u, 120 * u), (106 * u, 120 * u)],
              fill=BLACK)
    d.polygon([(78 * u, 12 * u), (106 * u, 12 * u), (142 * u, 116 * u), (114 * u, 116 * u)],
              fill=ribbon[0])
    d.polygon([(150 * u, 12 * u), (178 * u, 12 * u), (142 * u, 116 * u), (114 * u, 116 * u)],
              fill=ribbon[1])
    # Disc with a rim and a star.
    d.ellipse([56 * u, 96 * u, 200 * u, 240 * u], fill=BLACK)
    d.ellipse([62 * u, 102 * u, 194 * u, 234 * u], fill=dark)
    d.ellipse([76 * u, 116 * u, 180 * u, 220 * u], fill=metal)
    star = []
    for i in range(10):
        r = (40 if i % 2 == 0 else 17) * u
        a = math.pi / 2 + i * math.pi / 5
        star.append((128 * u + r * math.cos(a), 170 * u - r * math.sin(a)))
    d.polygon(star, fill=dark)
    shine = tuple(min(255, c + 45) for c in metal[:3]) + (255,)
    d.ellipse([92 * u, 126 * u, 122 * u, 146 * u], fill=shine)
    return image


def selection_marker():
    # A gold plectrum pointing right; drawn mirrored over itself it makes a double point.
    s = ICON * SUPER
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    u = s / 256
    # The point stays clear of the right edge: the menus put the label just right of it.
    outline = [(14, 60), (64, 40), (204, 128), (64, 216), (14, 196), (34, 128)]
    inner = [(28, 70), (66, 56), (180, 128), (66, 200), (28, 186), (46, 128)]
    shine = [(54, 76), (74, 68), (146, 118), (64, 110)]
    d.polygon([(x * u, y * u) for x, y in outline], fill=BLACK)
    d.polygon([(x * u, y * u) for x, y in inner], fill=(255, 200, 40, 255))
    d.polygon([(x * u, y * u) for x, y in shine], fill=(255, 245, 190, 255))
    return image


def battery_warning():
    s = ICON * SUPER
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    u = s / 256
    d.rounded_rectangle([24 * u, 70 * u, 214 * u, 186 * u], radius=18 * u, fill=BLACK)
    d.rectangle([214 * u, 104 * u, 238 * u, 152 * u], fill=BLACK)
    d.rounded_rectangle([36 * u, 82 * u, 202 * u, 174 * u], radius=10 * u, fill=(235, 235, 235, 255))
    d.rounded_rectangle([46 * u, 92 * u, 192 * u, 164 * u], radius=6 * u, fill=(40, 40, 40, 255))
    d.rectangle([52 * u, 98 * u, 84 * u, 158 * u], fill=(240, 40, 30, 255))
    # Exclamation mark.
    d.rectangle([124 * u, 100 * u, 146 * u, 138 * u], fill=(255, 220, 40, 255))
    d.ellipse([124 * u, 144 * u, 146 * u, 162 * u], fill=(255, 220, 40, 255))
    return image


def network_indicator():
    # A radio mast sending waves.
    s = ICON * SUPER
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    u = s / 256
    cx, cy = 128 * u, 150 * u
    for r, w in ((40, 20), (76, 20), (112, 20)):
        box = [cx - r * u, cy - r * u, cx + r * u, cy + r * u]
        d.arc(box, 215, 325, fill=BLACK, width=int((w + 10) * u))
    for r, w in ((40, 20), (76, 20), (112, 20)):
        box = [cx - (r - 1) * u, cy - (r - 1) * u, cx + (r - 1) * u, cy + (r - 1) * u]
        d.arc(box, 218, 322, fill=(120, 230, 255, 255), width=int(w * u))
    d.polygon([(128 * u, 140 * u), (158 * u, 244 * u), (98 * u, 244 * u)], fill=BLACK)
    d.polygon([(128 * u, 152 * u), (148 * u, 238 * u), (108 * u, 238 * u)],
              fill=(220, 220, 220, 255))
    d.ellipse([108 * u, 130 * u, 148 * u, 170 * u], fill=BLACK)
    d.ellipse([114 * u, 136 * u, 142 * u, 164 * u], fill=(120, 230, 255, 255))
    return image


def flame_particle():
    # White, so the fire's colours tint it; the alpha falls off softly to the edge.
    return radial(ICON * SUPER, 0.3, 0.97, (255, 255, 255), power=1.1)


def star_icon():
    s = ICON * SUPER
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    u = s / 256
    for r_out, r_in, fill in ((118, 50, BLACK), (104, 42, (255, 215, 40, 255))):
        star = []
        for i in range(10):
            r = (r_out if i % 2 == 0 else r_in) * u
            a = math.pi / 2 + i * math.pi / 5
            star.append((128 * u + r * math.cos(a), 136 * u - r * math.sin(a)))
        d.polygon(star, fill=fill)
    return image


def note_icon():
    s = ICON * SUPER
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    u = s / 256
    for grow, fill in ((8, BLACK), (0, WHITE)):
        g = grow * u
        d.ellipse([40 * u - g, 160 * u - g, 120 * u + g, 220 * u + g], fill=fill)
        d.ellipse([140 * u - g, 140 * u - g, 220 * u + g, 200 * u + g], fill=fill)
        d.rectangle([104 * u - g, 40 * u - g, 120 * u + g, 192 * u], fill=fill)
        d.rectangle([204 * u - g, 20 * u - g, 220 * u + g, 172 * u], fill=fill)
        d.polygon([(104 * u - g, 40 * u - g), (220 * u + g, 20 * u - g),
                   (220 * u + g, 56 * u + g), (104 * u - g, 76 * u + g)], fill=fill)
    return image


def make_menu_objects(path):
    icons = [
        medal((215, 220, 230, 255), (140, 145, 160, 255), ((40, 90, 220, 255), (30, 60, 170, 255))),
        selection_marker(),
        battery_warning(),
        network_indicator(),
        flame_particle(),
        medal((225, 150, 80, 255), (150, 90, 40, 255), ((220, 40, 40, 255), (170, 25, 25, 255))),
        star_icon(),
        note_icon(),
    ]
    sheet = Image.new("RGBA", (4 * ICON, 2 * ICON), (0, 0, 0, 0))
    for n, icon in enumerate(icons):
        icon = icon.resize((ICON, ICON), Image.LANCZOS)
        sheet.paste(icon, ((n % 4) * ICON, (n // 4) * ICON))
    clear_cell_borders(sheet, ICON, ICON)
    sheet.save(path, optimize=True)


# Note models. The play screen draws them in the neck's frame: x across the neck (lanes 0.4
# apart), y up from the surface, z along the neck toward the player. The loader scales every
# coordinate by 0.8, so these numbers are 1.25 times the drawn size. The light the play screen
# passes brightens with height, so the tops show the full fret colour and the sides are darker.
SEGMENTS = 16


def ring(radius_x, radius_z, y):
    return [(radius_x * math.cos(2 * math.pi * i / SEGMENTS), y,
             radius_z * math.sin(2 * math.pi * i / SEGMENTS)) for i in range(SEGMENTS)]


def band(lower, upper):
    """Quads joining two rings (outward side walls)."""
    quads = []
    for i in range(SEGMENTS):
        j = (i + 1) % SEGMENTS
        quads.append((lower[i], lower[j], upper[j], upper[i]))
    return quads


def cap(outer, y):
    """Triangles closing a ring with its centre."""
    centre = (0.0, y, 0.0)
    return [(centre, outer[i], outer[(i + 1) % SEGMENTS]) for i in range(SEGMENTS)]


def write_raw(path, comment, faces):
    with open(path, "w") as out:
        out.write("# %s\n" % comment)
        out.write("# one triangle (x y z x y z x y z) or quad (four corners) per line\n")
        for face in faces:
            out.write(" ".join("%.4f %.4f %.4f" % corner for corner in face) + "\n")


def make_note(path):
    # A bevelled gem: side wall, bevel, and a low dome on top. The light grows with height, so
    # the dome's peak shines in the full fret colour over a darker rim; on the tilted neck a
    # flat top read as a plain coloured disc.
    rx, rz = 0.19, 0.11
    base = ring(rx, rz, 0.0)
    wall = ring(rx, rz, 0.03)
    top = ring(rx * 0.72, rz * 0.72, 0.05)
    crown = ring(rx * 0.36, rz * 0.36, 0.085)
    faces = band(base, wall) + band(wall, top) + band(top, crown) + cap(crown, 0.1)
    write_raw(path, "note: a bevelled gem in the fret colour", faces)


def make_note_pull(path):
    # A hammer-on: a raised ring with an open centre (the dark base shows through), taller and
    # a little smaller than the plain note.
    rx, rz = 0.17, 0.10
    outer_low = ring(rx, rz, 0.0)
    outer_high = ring(rx, rz, 0.09)
    inner_high = ring(rx * 0.55, rz * 0.55, 0.09)
    inner_low = ring(rx * 0.55, rz * 0.55, 0.03)
    faces = band(outer_low, outer_high) + band(inner_high, outer_high)
    faces += band(inner_low, inner_high)
    write_raw(path, "hammer-on note: a raised ring with an open centre", faces)


def make_note_bg(path):
    # The dark base under every note, a little wider so it frames the note.
    rx, rz = 0.23, 0.14
    low = ring(rx, rz, -0.01)
    high = ring(rx, rz, 0.02)
    faces = band(low, high) + cap(high, 0.02)
    write_raw(path, "note base: a flat dark disc under the note", faces)


# The play screen's neck: a fretboard strip of 512 x 512 that tiles along the neck. One repeat
# covers two units of the neck's length and its whole width of two units, so u = (x + 1) / 2:
# the five lanes (x = -0.8 .. 0.8) run down u = 0.1 .. 0.9, the fret bars cross it at v = 0
# and v = 0.5 (one unit apart), and the top row (v = 0) faces the player.
NECK = 512
WOOD_ALPHA = 200
LANE_U = [0.1, 0.3, 0.5, 0.7, 0.9]


def neck_wood(rng):
    """Dark wood with grain running along the neck; rows wrap so the repeat has no seam."""
    image = Image.new("RGBA", (NECK, NECK), (0, 0, 0, 255))
    px = image.load()
    # Grain: each column gets a slowly wandering brightness, the same at top and bottom.
    streaks = [rng.uniform(-1.0, 1.0) for _ in range(NECK)]
    smooth = [sum(streaks[(x + i) % NECK] for i in range(-3, 4)) / 7 for x in range(NECK)]
    phases = [(rng.uniform(0, 2 * math.pi), rng.randint(1, 3)) for _ in range(6)]
    for y in range(NECK):
        for x in range(NECK):
            wave = sum(math.sin(2 * math.pi * k * y / NECK + p + x * 0.045 * (i + 1))
                       for i, (p, k) in enumerate(phases)) / 6
            g = 1.0 + 0.22 * smooth[x] + 0.10 * wave
            # A little darker toward the sides, so the middle of the neck reads as its face.
            edge = abs(x + 0.5 - NECK / 2) / (NECK / 2)
            g *= 1.0 - 0.25 * edge ** 3
            # A little see-through: the red danger pulse under the neck tints it.
            px[x, y] = (int(46 * g), int(33 * g), int(28 * g), WOOD_ALPHA)
    return image


def make_neck(path):
    rng = random.Random(9)
    image = neck_wood(rng)
    d = ImageDraw.Draw(image)
    # Pearl inlays between the frets, on the middle lanes' gaps (double dots on every other).
    for v, us in ((0.75, (0.4, 0.6)), (0.25, (0.2, 0.8))):
        for u in us:
            cx, cy, r = u * NECK, v * NECK, 15
            d.ellipse([cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2], fill=(20, 14, 12, 255))
            d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(150, 150, 160, 255))
            d.ellipse([cx - r + 5, cy - r + 4, cx + r - 9, cy + r - 10], fill=(205, 210, 220, 255))
    # Fret bars: a dark groove with a bright metal bar, at v = 0 (split over the wrap) and 0.5.
    for y0 in (0, NECK // 2):
        for dy, colour in ((-7, (14, 10, 8)), (-5, (120, 120, 128)), (-3, (215, 215, 225)),
                           (-1, (250, 250, 255)), (1, (190, 190, 200)), (3, (110, 110, 118)),
                           (5, (14, 10, 8)), (6, (14, 10, 8))):
            y = (y0 + dy) % NECK
            d.line([(0, y), (NECK, y)], fill=colour + (255,), width=2)
    # Strings along the lanes: a shadow, the string, a highlight; the low strings are thicker.
    for lane, u in enumerate(LANE_U):
        x = u * NECK
        w = 5 - lane // 2
        d.rectangle([x - w / 2 + 3, 0, x + w / 2 + 3, NECK], fill=(10, 8, 6, 255))
        d.rectangle([x - w / 2, 0, x + w / 2, NECK], fill=(150, 150, 158, 255))
        d.line([(x - w / 2 + 1, 0), (x - w / 2 + 1, NECK)], fill=(230, 230, 240, 255), width=1)
    # Bindings along both edges.
    for x0, x1 in ((0, 9), (NECK - 10, NECK - 1)):
        d.rectangle([x0, 0, x1, NECK], fill=(20, 16, 14, 255))
        d.rectangle([x0 + 2, 0, x1 - 2, NECK], fill=(225, 215, 190, 255))
        d.line([(x0 + 3, 0), (x0 + 3, NECK)], fill=(250, 245, 230, 255), width=1)
    image.save(path, optimize=True)


# The effect atlas: 512 x 512, 4 x 4 cells of 128, drawn twice as large and scaled down.
EFFECT = 128


def effect_canvas():
    s = EFFECT * SUPER
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image), s / 128


def flame():
    # A burst of flame tongues around a white-hot core; the play screen turns it by a random
    # angle every frame, so it must read as fire from every direction.
    image, d, u = effect_canvas()
    rng = random.Random(4)
    c = 64 * u
    layers = ((60, (230, 40, 10, 150)), (48, (255, 120, 10, 210)), (34, (255, 200, 40, 240)),
              (20, (255, 250, 200, 255)))
    for reach, colour in layers:
        tongues = 9
        for i in range(tongues):
            a = 2 * math.pi * (i + rng.uniform(-0.2, 0.2)) / tongues
            r = reach * rng.uniform(0.75, 1.0) * u
            side = 0.32
            pts = [(c + r * math.cos(a), c + r * math.sin(a)),
                   (c + 0.45 * r * math.cos(a + side), c + 0.45 * r * math.sin(a + side)),
                   (c, c),
                   (c + 0.45 * r * math.cos(a - side), c + 0.45 * r * math.sin(a - side))]
            d.polygon(pts, fill=colour)
        d.ellipse([c - 0.5 * reach * u, c - 0.5 * reach * u, c + 0.5 * reach * u,
                   c + 0.5 * reach * u], fill=colour)
    image = image.filter(ImageFilter.GaussianBlur(2.5 * u))
    glow = radial(image.width, 0.1, 0.95, (255, 140, 30), power=2.2)
    glow.putalpha(glow.getchannel("A").point(lambda a: a * 3 // 4))
    glow.alpha_composite(image)
    return glow


def badge(label, fill, rim):
    image, d, u = effect_canvas()
    d.ellipse([6 * u, 6 * u, 122 * u, 122 * u], fill=BLACK)
    d.ellipse([11 * u, 11 * u, 117 * u, 117 * u], fill=rim + (255,))
    d.ellipse([19 * u, 19 * u, 109 * u, 109 * u], fill=fill + (255,))
    shine = tuple(min(255, v + 60) for v in fill) + (255,)
    d.chord([24 * u, 22 * u, 104 * u, 80 * u], 180, 360, fill=shine)
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", int(52 * u))
    d.text((64 * u, 68 * u), label, font=font, anchor="mm", fill=WHITE,
           stroke_width=int(5 * u), stroke_fill=BLACK)
    return image


def streak_dot(lit):
    image, d, u = effect_canvas()
    if lit:
        glow = radial(image.width, 0.2, 0.75, (255, 190, 40), power=2.0)
        image.alpha_composite(glow)
        d = ImageDraw.Draw(image)
        d.ellipse([30 * u, 30 * u, 98 * u, 98 * u], fill=(255, 170, 20, 255))
        d.ellipse([37 * u, 37 * u, 91 * u, 91 * u], fill=(255, 225, 80, 255))
        d.ellipse([44 * u, 41 * u, 70 * u, 60 * u], fill=(255, 255, 230, 255))
    else:
        d.ellipse([28 * u, 28 * u, 100 * u, 100 * u], fill=BLACK)
        d.ellipse([32 * u, 32 * u, 96 * u, 96 * u], fill=(95, 95, 105, 255))
        d.ellipse([38 * u, 38 * u, 90 * u, 90 * u], fill=(38, 38, 46, 255))
    return image


def fret_marker(pressed):
    # White and greys only: the play screen tints it with the lane colour, so grey becomes a
    # darker shade of that colour.
    image, d, u = effect_canvas()
    d.ellipse([6 * u, 6 * u, 122 * u, 122 * u], fill=BLACK)
    d.ellipse([10 * u, 10 * u, 118 * u, 118 * u], fill=(255, 255, 255, 255))
    if pressed:
        d.ellipse([22 * u, 22 * u, 106 * u, 106 * u], fill=(150, 150, 150, 255))
        d.ellipse([32 * u, 32 * u, 96 * u, 96 * u], fill=(255, 255, 255, 255))
        d.ellipse([44 * u, 38 * u, 76 * u, 60 * u], fill=(255, 255, 255, 255))
    else:
        d.ellipse([22 * u, 22 * u, 106 * u, 106 * u], fill=BLACK)
        d.ellipse([26 * u, 26 * u, 102 * u, 102 * u], fill=(110, 110, 110, 110))
    return image


# The quality meter lies on the neck's plane left of it: three segments of 0.52 units drawn
# 0.4 apart, so each cell's bar spans rows 15..113 and the bars meet end to end. The lowest
# segment is nearest the player (the top of its cell).
METER_TOP, METER_BOTTOM = 15, 113
METER_LEFT = 26


def meter_segment(colour, segment, lit):
    image, d, u = effect_canvas()
    top = METER_TOP - (0 if segment == 0 else 2)
    bottom = METER_BOTTOM + (0 if segment == 2 else 2)
    rounded = 12 * u
    left, right = METER_LEFT, 128 - METER_LEFT
    d.rounded_rectangle([left * u, top * u, right * u, bottom * u], radius=rounded, fill=BLACK)
    if segment == 1:
        d.rectangle([left * u, top * u, right * u, bottom * u], fill=BLACK)
    elif segment == 0:
        d.rectangle([left * u, (top + 20) * u, right * u, bottom * u], fill=BLACK)
    else:
        d.rectangle([left * u, top * u, right * u, (bottom - 20) * u], fill=BLACK)
    inner_top = top + (6 if segment == 0 else 0)
    inner_bottom = bottom - (6 if segment == 2 else 0)
    d.rectangle([(left + 6) * u, inner_top * u, (right - 6) * u, inner_bottom * u],
                fill=colour + (255,))
    # A highlight down one side gives the bar a rounded look.
    shine = tuple(min(255, v + (90 if lit else 30)) for v in colour) + (255,)
    d.rectangle([(left + 12) * u, (inner_top + 2) * u, (left + 22) * u, (inner_bottom - 2) * u],
                fill=shine)
    return image


def meter_needle():
    # A white pointer across the meter bar, its head on the right pointing at the bar. It lies
    # flat on the tilted plane, so it is drawn thick to stay visible foreshortened.
    image, d, u = effect_canvas()
    d.rectangle([4 * u, 52 * u, 84 * u, 76 * u], fill=BLACK)
    d.rectangle([8 * u, 57 * u, 84 * u, 71 * u], fill=WHITE)
    d.polygon([(68 * u, 64 * u), (123 * u, 30 * u), (123 * u, 98 * u)], fill=BLACK)
    d.polygon([(77 * u, 64 * u), (118 * u, 38 * u), (118 * u, 90 * u)], fill=WHITE)
    return image


def make_neck_effects(path):
    low, mid, high = (230, 40, 30), (245, 205, 30), (50, 220, 50)
    dim = lambda c: tuple(v * 3 // 10 for v in c)
    cells = [
        flame(),
        badge("x2", (30, 110, 230), (150, 200, 255)),
        badge("x3", (40, 170, 40), (170, 240, 150)),
        badge("x4", (170, 40, 200), (240, 170, 250)),
        streak_dot(False), streak_dot(True),
        fret_marker(False), fret_marker(True),
        meter_segment(dim(low), 0, False), meter_segment(dim(mid), 1, False),
        meter_segment(dim(high), 2, False), meter_needle(),
        meter_segment(low, 0, True), meter_segment(mid, 1, True), meter_segment(high, 2, True),
    ]
    sheet = Image.new("RGBA", (4 * EFFECT, 4 * EFFECT), (0, 0, 0, 0))
    for n, cell in enumerate(cells):
        cell = cell.resize((EFFECT, EFFECT), Image.LANCZOS)
        sheet.paste(cell, ((n % 4) * EFFECT, (n // 4) * EFFECT))
    clear_cell_borders(sheet, EFFECT, EFFECT)
    sheet.save(path, optimize=True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "data", "gfx")
    os.makedirs(out, exist_ok=True)
    make_font(os.path.join(out, "font.png"))
    make_menu_objects(os.path.join(out, "menu_objects.png"))
    make_note(os.path.join(out, "note.raw"))
    make_note_pull(os.path.join(out, "note_pull.raw"))
    make_note_bg(os.path.join(out, "note_bg.raw"))
    make_neck(os.path.join(out, "neck.png"))
    make_neck_effects(os.path.join(out, "neck_effects.png"))
    print("art written to", out)


if __name__ == "__main__":
    main()
