-- Neon Grid: a striped sun over purple mountains and a neon floor grid that scrolls one line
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
