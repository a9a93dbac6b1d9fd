// The volume display: the new master volume over whatever screen is up, for about a second after
// the volume buttons were used.
#pragma once

// Draws the volume display over the frame while it is due (flipBuffers calls it).
void drawVolumeDisplay();
