#include "render/models.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/gl_api.h"

T3DModel* defaultNoteModel = nullptr;
T3DModel* defaultNotePullModel = nullptr;
T3DModel* defaultNoteBgModel = nullptr;

static const float modelScale = 0.8f;

// Appends triangle (a, b, c) of the 12 numbers on a line (corners A..D at 0, 3, 6, 9).
static void addTriangle(std::vector<float>& list, const float* n, int a, int b, int c)
{
    for (int corner : {a, b, c})
        for (int axis = 0; axis < 3; axis++)
            list.push_back(n[corner * 3 + axis] * modelScale);
}

T3DModel::T3DModel(const char* rawFile)
{
    FILE* file = rawFile ? fopen(rawFile, "r") : nullptr;
    if (!file)
        return;
    std::vector<float> collected;
    char line[1024];
    int count = 0;
    // fgets hands a longer line over in pieces of 1023 bytes; each piece is parsed on its own.
    while (fgets(line, sizeof(line), file) && count < MODEL_MAX_TRIANGLES) {
        float n[12];
        int found = sscanf(line, "%f %f %f %f %f %f %f %f %f %f %f %f", &n[0], &n[1], &n[2],
                           &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11]);
        if (found >= 9) {
            addTriangle(collected, n, 0, 1, 2);
            count++;
        }
        if (found == 12 && count < MODEL_MAX_TRIANGLES) {
            addTriangle(collected, n, 0, 2, 3);
            count++;
        }
    }
    fclose(file);
    if (count == 0)
        return;
    triangleCount = count;
    vertices = new float[collected.size()];
    memcpy(vertices, collected.data(), collected.size() * sizeof(float));
    indices = new unsigned short[3 * count];
    for (int j = 0; j < 3 * count; j++)
        indices[j] = static_cast<unsigned short>(j);
}

T3DModel::~T3DModel()
{
    delete[] vertices;
    delete[] indices;
    for (unsigned char*& cache : colorCache) {
        delete[] cache;
        cache = nullptr;
    }
}

static unsigned char shadeChannel(int channel, float shade)
{
    float value = (channel & 0xFF) * shade;
    if (value <= 0.0f)
        return 0;
    return static_cast<unsigned char>(value);
}

void T3DModel::Draw(int slot, int const* color, float const* light, int alpha)
{
    // Only the colour slots have a cache; other slots draw nothing.
    if (!vertices || !indices || alpha <= 0 || slot < 0 || slot >= MODEL_COLOR_SLOTS)
        return;
    unsigned char a = static_cast<unsigned char>(alpha > 255 ? 255 : alpha);
    int vertexCount = 3 * triangleCount;
    unsigned char*& cache = colorCache[slot];
    if (!cache) {
        cache = new unsigned char[4 * vertexCount];
        for (int i = 0; i < vertexCount; i++) {
            const float* v = vertices + 3 * i;
            float shade = v[0] * light[0] + v[1] * light[1] - v[2] * light[2] + light[3];
            if (shade > 1.0f)
                shade = 1.0f;
            cache[4 * i + 0] = shadeChannel(color[0], shade);
            cache[4 * i + 1] = shadeChannel(color[1], shade);
            cache[4 * i + 2] = shadeChannel(color[2], shade);
            cache[4 * i + 3] = a;
        }
    } else {
        for (int i = 0; i < vertexCount; i++)
            cache[4 * i + 3] = a;
    }
    // A model has vertex colours and no texture coordinates: with texturing left on by the last
    // text or textured quad it would be multiplied by one texel of that texture (a clear one
    // of the font hides it completely).
    GL->glDisable(GL_TEXTURE_2D);
    // An opaque model writes its colours unblended.
    if (a == 255)
        GL->glDisable(GL_BLEND);
    GL->DrawTri_VxCr(vertices, cache, indices, triangleCount);
    if (a == 255)
        GL->glEnable(GL_BLEND);
}
