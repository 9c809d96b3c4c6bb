#pragma once
#include <cstdint>

// One of the two full-screen image layers around the map: the panorama behind
// the tiles and the fog over them. Each shows one image that drifts at a set
// speed, follows the map's scrolling by a parallax divisor, takes the map
// shake and wraps around. The settings that pick the image live in the screen
// state (g_Screen); the layer notices a change at its next draw and reloads.
//
// The two roles keep their offset in different pairs: the panorama draws from
// phaseX/phaseY and accumulates in driftX/driftY, the fog the other way round.
// Offsets and accumulators count eighths of a pixel.
class Game_ScrollLayer {
public:
    int32_t appliedIndex = -1;  // the index setting when last applied
    int32_t entry = -1;         // graphic-cache entry of the image, -1 none
    int32_t width = 2, height = 2;
    int32_t phaseX = 0, phaseY = 0;
    int32_t driftX = 0, driftY = 0;

    // Back to the state of a new layer: the next draw applies the settings.
    void ResetState();

    // The index setting (-1 none, -2 by file, 0.. a system database row) made current.
    void ApplyPanorama();
    void ApplyFog();
    // The file text of the screen state read: a name, or up to four lines
    // (name, scroll x, scroll y, parallax).
    void LoadPanoramaFile();
    void LoadFogFile();
    // One frame of drift; the scene calls them once a frame in its update.
    void ScrollPanorama();
    void ScrollFog();
    // The layer over the whole screen with the blend its role asks for.
    void DrawPanorama();
    void DrawFog();

private:
    struct Role;
    void Apply(const Role& r);
    void LoadFile(const Role& r);
    void Scroll(const Role& r);
    void Draw(const Role& r);
};

// The scene's two layers (set at every scene reset) so that a system-variable
// write can re-apply a layer at once; null while no scene exists.
extern Game_ScrollLayer* g_PanoramaLayer;
extern Game_ScrollLayer* g_FogLayer;
// The fog's file text changed and must be read at the next draw (the
// panorama's flag, g_PanoramaByFile, lives with the map's set-up).
extern int32_t g_FogByFile;

// The numbers of a layer's file text read the layer's way: the value of a
// line's leading digits (0 when there are none).
int32_t Layer_ParseLineNumber(const char* begin, const char* end);
