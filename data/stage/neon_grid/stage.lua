-- Neon Grid: a striped sun over purple mountains and a neon floor grid that scrolls one line
-- per beat. Held frets raise light beams on the horizon; the streak makes the sun's halo and
-- the beams flare; as the quality falls the grid turns from cyan to red.

local sky = loadTexture("sky.png")
local sun = loadTexture("sun.png")
local halo = loadTexture("halo.png")
local mountains = loadTexture("mountains.png")
local beams = loadTexture("beams.png")

local BEAT = 500          -- ms per beat (120 beats per minute)
local FLOOR = -4.0        -- height of the grid below the scene frame
local SPACING = 3.0       -- distance between the grid's cross lines
local FRETS = {16, 32, 64, 128, 256}

local floor = math.floor

local function rgb(r, g, b)
  return floor(r) + floor(g) * 256 + floor(b) * 65536
end

local function mix(a, b, t)
  return a + (b - a) * t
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
  local pulse = 1 - getTime(BEAT) / BEAT        -- 1 on the beat, fading to 0
  local phase = getTime(BEAT) / BEAT             -- 0..1 between two beats
  local input = getInput()

  -- Sky, sun with its halo, mountains: flat to the viewer at the back of the scene.
  setPos(0, 9, -60, 0, -25, 0)
  drawTexture(sky, 0, 0, 1, 1, 75, 40, 255)
  setPos(0, 15, -58, 0, -25, 0)
  drawTexture(halo, 0, 0, 1, 1, 22 + 6 * pulse + 10 * flare, 22 + 6 * pulse + 10 * flare,
              floor(90 + 80 * pulse * (0.4 + 0.6 * flare)))
  setPos(0, 14, -57, 0, -25, 0)
  drawTexture(sun, 0, 0, 1, 1, 11, 11, 255)
  setPos(0, 6.2, -56, 0, -25, 0)
  drawTexture(mountains, 0, 0, 1, 1, 52, 6.5, 255)

  -- Light beams rising from the horizon, one per held fret, in the fret colours.
  for k = 1, 5 do
    if hasBit(input, FRETS[k]) then
      setPos((k - 3) * 12, 22, -55, 0, -25, 0)
      drawTexture(beams, (k - 1) / 5, 0, 0.2, 1, 2.5 + 2 * flare, 16, floor(150 + 105 * pulse))
    end
  end

  -- The floor grid: lines across that come toward the viewer, one spacing per beat, and lines
  -- along the floor to the horizon.
  local bright = 0.55 + 0.45 * pulse
  local across = rgb(mix(40, 255, red) * bright, mix(230, 30, red) * bright, mix(255, 40, red) * bright)
  local along = rgb(mix(255, 255, red) * bright, mix(60, 20, red) * bright, mix(220, 30, red) * bright)
  for i = 0, 13 do
    local z = -i * SPACING + phase * SPACING + 2
    local fade = 255 - i * 16
    setPos(0, FLOOR, z, 0, 90, 0)
    drawQuad(60, 0.05 + 0.004 * i, across, fade)
  end
  for i = -7, 7 do
    setPos(i * 5, FLOOR, -19, 0, 90, 0)
    drawQuad(0.07, 21, along, 200)
  end
end
