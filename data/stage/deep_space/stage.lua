-- Deep Space: stars stream past a ringed planet between two nebula clouds. The stars come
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
