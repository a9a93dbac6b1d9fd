-- Concert Hall: a curtain, a lighting truss with six spotlights swinging to the music and a
-- crowd jumping on the beat. Each held fret turns its spotlight full on; the streak brings a
-- white strobe on the beat; as the quality falls the lights go red and the curtain darkens.

local wall = loadTexture("curtain.png")
local truss = loadTexture("truss.png")
local cones = loadTexture("cones.png")   -- green, red, yellow, blue, orange, white
local lamps = loadTexture("lamps.png")
local crowd = loadTexture("crowd.png")

local BEAT = 480           -- ms per beat (125 beats per minute)
local FRETS = {16, 32, 64, 128, 256}
local SPOTS = 6
local floor = math.floor

local function clamp(v)
  if v < 0 then return 0 elseif v > 1 then return 1 end
  return v
end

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

  -- Curtain, dimmed as the quality falls.
  setPos(0, 8, -40, 0, -25, 0)
  drawTexture(wall, 0, 0, 3, 1, 60, 30, 255)
  if red > 0 then
    setPos(0, 8, -39, 0, -25, 0)
    drawQuad(60, 30, 0, floor(150 * red))
  end

  -- Six spotlights below the truss, sweeping back and forth, two by two in turn.
  local sweep = getTime(BEAT * 8) / (BEAT * 8) * 2 * math.pi
  for i = 1, SPOTS do
    local x = (i - 3.5) * 9
    local angle = math.sin(sweep + i * 1.1) * 28
    local colour = i <= 5 and i or 6
    if red > 0.5 then colour = 2 end
    local held = i <= 5 and hasBit(input, FRETS[i])
    local alpha = 90 + 80 * flare
    if bar % 2 == i % 2 then alpha = alpha + 60 * pulse end
    if held then alpha = 255 end
    setPos(x, 15, -34, 0, -25, angle)
    -- The cone hangs from the lamp: its top is at the drawing position, so move half down.
    drawTexture(cones, (colour - 1) / 6, 0, 1 / 6, 1, held and 5.5 or 4, 16, floor(alpha))
    setPos(x, 15.5, -33.5, 0, -25, 0)
    drawTexture(lamps, (colour - 1) / 6, 0, 1 / 6, 1, held and 3 or 2, held and 3 or 2, 255)
  end
  setPos(0, 16.5, -34, 0, -25, 0)
  drawTexture(truss, 0, 0, 1, 1, 36, 2, 255)

  -- Strobe on the first beat of the bar once the streak is long.
  if streak >= 30 and bar == 0 and pulse > 0.75 then
    setPos(0, 8, -30, 0, -25, 0)
    drawQuad(60, 30, 0xFFFFFF, floor(120 * (pulse - 0.75) * 4))
  end

  -- The crowd in front, jumping on the beat (two halves off by half a beat).
  local jump = pulse * pulse * (0.6 + 0.8 * flare)
  local jumpOff = (1 - math.abs(beat - 0.5) * 2) ^ 2 * (0.6 + 0.8 * flare)
  setPos(-14, -5.2 + jump, -16, 0, -25, 0)
  drawTexture(crowd, 0, 0, 0.5, 1, 14, 5, 255)
  setPos(14, -5.2 + jumpOff, -16, 0, -25, 0)
  drawTexture(crowd, 0.5, 0, 0.5, 1, 14, 5, 255)
end
