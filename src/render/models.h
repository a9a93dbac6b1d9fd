// Note models: triangle lists read from the plain-text .raw format, drawn with per-vertex
// colours lit once per colour slot and cached, so a frame's note costs one colour-array draw.
#pragma once
#include <cstdint>

// Slots 0..4 are the five lanes; slot 5 holds the star-power colour shared by every lane.
const int MODEL_COLOR_SLOTS = 6;
const int MODEL_SLOT_STAR = 5;
const int MODEL_MAX_TRIANGLES = 21845;  // vertex indices are 16-bit

class T3DModel {
public:
    unsigned short* indices = nullptr;  // 0, 1, 2, ... one per vertex
    float* vertices = nullptr;          // x, y, z of three corners per triangle
    unsigned char* colorCache[MODEL_COLOR_SLOTS] = {};  // R, G, B, A per vertex, built on first Draw
    int32_t triangleCount = 0;

    // Loads the file; a file that cannot be opened gives a model without triangles.
    explicit T3DModel(const char* rawFile);
    ~T3DModel();
    T3DModel(const T3DModel&) = delete;
    T3DModel& operator=(const T3DModel&) = delete;

    bool valid() const { return triangleCount > 0; }
    // Draws at the current drawing position. slot 0..5 picks the colour cache, built from color
    // and light (L0..L3) on the slot's first draw; later draws only change the alpha.
    void Draw(int slot, int const* color, float const* light, int alpha);
};

extern T3DModel* defaultNoteModel;
extern T3DModel* defaultNotePullModel;
extern T3DModel* defaultNoteBgModel;
