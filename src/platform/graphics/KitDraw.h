#pragma once
#include <cstdint>
#include <string>

// Drawing onto the current draw target (the back buffer, or a screen graph) with
// the global state: blend mode and parameter, brightness per colour, sampling and
// mask use. Coordinates outside the target are clipped.

void KitDraw_SetBlendMode(int mode, int param);
void KitDraw_SetBright(int r, int g, int b);
// 0 nearest; every other value bilinear.
void KitDraw_SetSampleMode(int mode);
// Packed 0xRRGGBB.
uint32_t KitDraw_MakeColor(int r, int g, int b);

// -2 selects the back buffer; other values must be screen graphs. 0 / -1.
int KitScreen_SetDrawTarget(int target);
int KitScreen_GetDrawTarget();
// Fills the draw target with opaque black (transparent for alpha screens).
int KitScreen_ClearDrawTarget();
// Saves the rectangle of the current draw target as a JPEG (quality 0..100;
// sampling 1 = 4:4:4, otherwise 4:2:0).
int KitScreen_SaveJpeg(int x1, int y1, int x2, int y2, const std::string& path, int quality = 95, int sampling = 1);
// The same for a name a game gave below a folder the player chose: its folders
// are made, and nothing goes through a link (platform/SafeFile.h).
int KitScreen_SaveJpegBelow(int x1, int y1, int x2, int y2, const std::string& base, const std::string& name,
                            int quality = 95, int sampling = 1);

// `trans` nonzero lets an image's alpha channel count.
int KitDraw_Graph(int x, int y, int graph, int trans);
int KitDraw_GraphRect(int dx, int dy, int sx, int sy, int w, int h, int graph, int trans);
// The half-open rectangle (x1, y1)-(x2, y2); x2 < x1 or y2 < y1 mirrors.
int KitDraw_GraphStretched(int x1, int y1, int x2, int y2, int graph, int trans);
int KitDraw_GraphStretchedF(float x1, float y1, float x2, float y2, int graph, int trans);
// The image's centre on (x, y), scaled and turned clockwise by angle (radians).
int KitDraw_GraphRotatedF(float x, float y, double scale, double angle, int graph, int trans, int flipX = 0,
                          int flipY = 0);
// Image point (cx, cy) on (x, y), scaled by sx, sy and turned clockwise by angle about it.
int KitDraw_GraphRotatedAt(int x, int y, int cx, int cy, double sx, double sy, double angle, int graph, int trans,
                           int flipX = 0, int flipY = 0);
int KitDraw_GraphRotatedAtFast(float x, float y, float cx, float cy, float sx, float sy, float angle, int graph,
                               int trans, int flipX = 0, int flipY = 0);
// Free quadrangle, corners top left, top right, bottom right, bottom left. Drawn as
// two affine triangles split along the top-left to bottom-right diagonal.
int KitDraw_GraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int graph,
                       int trans);
// Fills (x1, y1)-(x2, y2) with tiles of the graph scaled by `scale`, the pattern
// shifted by the tile origin (ox, oy) in image pixels and turned clockwise by angle
// about the rectangle's top-left corner.
int KitDraw_GraphTiled(int x1, int y1, int x2, int y2, int ox, int oy, double scale, double angle, int graph,
                       int trans);

// Shapes in colour 0xRRGGBB, the brightness applied. Boxes are half-open; lines
// leave out their end point; ovals are centred on the pixel (cx, cy); triangles
// fill the pixels whose centres lie inside, with the top-left rule on the edges.
int KitDraw_Box(int x1, int y1, int x2, int y2, uint32_t color, int fill);
int KitDraw_Line(int x1, int y1, int x2, int y2, uint32_t color, int thickness = 1);
int KitDraw_Oval(int cx, int cy, int rx, int ry, uint32_t color, int fill, int thickness = 1);
int KitDraw_Triangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill);
