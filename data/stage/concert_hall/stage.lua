-- Concert Hall: a curtain, a lighting truss with six spotlights swinging to the music and a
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
