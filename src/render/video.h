// Display set-up and the frame's end. A screen includes this one header for all of its drawing:
// the projection and drawing position, textures and quads, text and icons, each of which has a
// header of its own below this one (so they never need the display's set-up).
#pragma once

#include "render/text.h"
#include "render/texture.h"
#include "render/view.h"
#include "render/volume_display.h"

// SDL (audio only), the GL binding and context, the fixed GL state and the projection. Ends the
// process with status 255 when any of it fails.
void initVideoSys();
// initVideoSys, then the font, the loading screen in both buffers, the menu icons and the
// default note models.
void initVideo();

// Presents the frame and clears colour and depth for the next one. For about a second after
// the volume buttons were used, the new volume is drawn over the frame first.
void flipBuffers();
