#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "text/TextEngine.h"

// The numbered pictures a game shows: images, divided images, windows and
// shapes, screen captures and text. One Game_Picture per number lives in the
// single list g_Pictures, sorted by number with no number twice.
//
// Interpolated properties are a target and the value the running transition
// started from; what shows now is
//   target + (start - target) * max(0, framesLeft) / max(1, framesTotal).
// An argument of -1,000,000 keeps a value, blend 15 keeps the blend and a tone
// with bit 0x1000000 keeps the tone.

inline constexpr int32_t PICTURE_KEEP = -1000000;
inline constexpr int32_t PICTURE_KEEP_TONE_BIT = 0x1000000;

// Show kinds as the show operations and the delayed-command queue number them.
enum PictureShowKind : int32_t {
    PICTURE_KIND_FILE = 0,
    PICTURE_KIND_TEXT = 1,
    PICTURE_KIND_MOVE = 2,
    PICTURE_KIND_ERASE = 3,
    PICTURE_KIND_WINDOW = 4,
    PICTURE_KIND_CORNERS = 5,
    PICTURE_KIND_MOVE_CORNERS = 6,
};

class Game_Picture {
public:
    Game_Picture();
    // Every member back to its default; the text engine, the strings and the
    // cell lists stay, the queue of delayed commands is emptied.
    void Reset();

    // --- sources (PictureSource.cpp) ---
    // Shows the source through the shared picture image cache. False after a
    // reported failure; the image members are then unchanged.
    bool LoadSource(int32_t columns, int32_t rows, std::string name);
    // A file or a screen capture, with the cut prefix taken off `name`; false
    // when the file cannot be loaded (the screenshot always shows).
    bool LoadFileSource(int32_t columns, int32_t rows, std::string& name);
    // The same load into an image and cells of the picture's own.
    bool LoadSourceCells(int32_t columns, int32_t rows, std::string name);
    // Gives the picture a work screen of its own for filters to draw into.
    void SplitCells();
    // Deletes the work screen and its cells and shows the shared image again.
    void RemoveWorkScreen();

    // --- effects and filters (PictureEffects.cpp) ---
    // One effect kind 0..27 of the picture effect command on this picture.
    void ApplyEffect(int32_t kind, int32_t value1, int32_t value2, int32_t value3, int32_t frames);
    // Every effect back to rest (the filters are left as they are).
    void ResetEffects();
    // One entry of `filters` ([type, v1, v2, v3, v4]) drawn into the work
    // screen, made first when there is none; the shared image is never touched.
    void ApplyFilter(const std::vector<int32_t>& entry);
    // Undoes every filter; nothing when there is no work screen.
    void RemoveFilters();
    // A fresh work screen from the image shown now with every entry of
    // `filters` applied again (after a copy or an image reload).
    void ReapplyFilters();

    // --- queries (PictureQueries.cpp) ---
    // Property 0..22 of the picture; -1 for any other index.
    int32_t GetProperty(int index);
    // The debug window's watch line for a delayed show (0), move (1) or
    // erase (2), or "" when the picture is not watched.
    std::string TraceWatch(int operation) const;

    // --- show (PictureShow.cpp) ---
    // blendWord: blend mode in bits 0..3, 0x100 follows the map, 0x200 tiles a
    // window's pieces. kind: PICTURE_KIND_FILE or PICTURE_KIND_WINDOW.
    void Show(int32_t columns, int32_t rows, int32_t x, int32_t y, int32_t pattern, int32_t opacity,
              int32_t blendWord, int32_t frames, int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor,
              int32_t tone, int32_t delay, bool relative, int32_t kind, std::string name);
    // Corners 0..3: top left, top right, bottom left, bottom right.
    void ShowEx(int32_t columns, int32_t rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                int32_t x3, int32_t y3, int32_t pattern, int32_t opacity, int32_t blendWord, int32_t frames,
                int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t tone, int32_t delay,
                bool relative, int32_t kind, std::string name);
    void ShowText(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blendWord, int32_t frames,
                  int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t tone, int32_t delay,
                  bool relative, const Text_SharedString& text);

    // --- moves (PictureMove.cpp) ---
    // Position, pattern, opacity, blend, zoom (both or neither), angle and tone
    // over frames; relative adds the position to the current one. A picture
    // in free-transform mode shifts its corner figure instead.
    void Move(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blend, int32_t frames, int32_t zoomX,
              int32_t zoomY, int32_t angle, int32_t tone, int32_t delay, bool relative);
    // The four corners (top left, top right, bottom left, bottom right); an
    // image picture enters free-transform mode from the rectangle it occupies.
    void MoveEx(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                int32_t pattern, int32_t opacity, int32_t blend, int32_t frames, int32_t zoomX, int32_t zoomY,
                int32_t angle, int32_t tone, int32_t delay, bool relative);

    // --- erase and the per-frame update (PictureUpdate.cpp) ---
    // A timed erase; frames below 1 end the picture at once.
    void Erase(int32_t frames, int32_t delay, int32_t tone);
    // Ends the picture and hands its image to the release bookkeeping.
    void EraseNow();
    // One frame: due delayed commands, text reveal, effect counters, cell
    // animation, movie playback and the transition countdown.
    void Update();

    // --- drawing (PictureDraw.cpp) ---
    // render 0 only works out and stores the layout (drawn rectangle, corners,
    // loop offsets, text origin); the property queries use it so.
    void Draw(int render);

    // --- the save section (PictureSave.cpp) ---
    // Appends the picture's record to the save stream. Always true.
    bool WriteSave();
    // Reads one record. rebuild (the live game): the image, cells and text
    // measures are made again; otherwise only the members are filled (a save
    // snapshot), and nothing outside the picture is touched. False when the
    // record runs past the image (g_SaveOverrun set).
    bool ReadSave(bool rebuild);

    // The value a transition shows now, by the interpolation rule.
    double ShownX() const;
    double ShownY() const;
    int32_t ShownOpacity() const;
    double ShownZoomX() const;
    double ShownZoomY() const;
    int32_t ShownAngle() const;

    int32_t graphic = 0;
    int32_t previousGraphic = 0;
    Game_TextEngine text;
    std::vector<int32_t> cells;
    std::string releaseName;
    std::string source;
    double targetX = 0, startX = 0;
    double targetY = 0, startY = 0;
    int32_t targetPattern = 1, startPattern = 1;
    int32_t targetOpacity = 0, startOpacity = 0;
    int32_t targetBlend = 0, startBlend = 0;
    int32_t framesLeft = 0;
    int32_t framesTotal = 0;
    int32_t targetAngle = 0, startAngle = 0;
    int32_t cellWidth = 0, previousCellWidth = 0;
    int32_t cellHeight = 0, previousCellHeight = 0;
    double targetZoomX = 100.0, startZoomX = 100.0;
    double targetZoomY = 100.0, startZoomY = 100.0;
    int32_t targetTone[3] = {0, 0, 0};
    int32_t startTone[3] = {0, 0, 0};
    int32_t loopOffsetX = 0, loopOffsetY = 0;
    double targetCornerX[4] = {0, 0, 0, 0}, startCornerX[4] = {0, 0, 0, 0};
    double targetCornerY[4] = {0, 0, 0, 0}, startCornerY[4] = {0, 0, 0, 0};
    uint8_t freeTransform = 0;
    // Delayed commands, kept in step: [countdown, kind, arguments...] and
    // [string argument, optional watch line].
    std::vector<std::vector<std::string>> queuedTexts;
    std::vector<std::vector<int32_t>> queuedArgs;
    uint8_t isText = 0;
    uint8_t isWindow = 0;
    uint8_t followsMap = 0;
    uint8_t windowPieceMode = 0;
    int16_t targetAnchor = 0, startAnchor = 0;
    int32_t number = -1;
    int32_t columns = 1;  // a window: its width in pixels
    int32_t rows = 1;     // a window: its height in pixels
    uint8_t erasing = 0;
    uint8_t removed = 0;
    uint8_t blank = 1;
    double drawnLeft = -100.0, drawnRight = -100.0, drawnTop = -100.0, drawnBottom = -100.0;
    double drawnCornerX[4] = {0, 0, 0, 0}, drawnCornerY[4] = {0, 0, 0, 0};

    // Effect state, by the effect kind that sets it.
    int32_t fx0Colour = 0, fx0FramesTotal = 0, fx0FramesLeft = 0;
    int32_t fx17Colour = 0, fx17FramesTotal = 0, fx17FramesLeft = 0;
    int32_t fx1TargetColour = 0x646464, fx1StartColour = 0x646464, fx1FramesTotal = 0, fx1FramesLeft = 0;
    int32_t fx2TargetA = 0, fx2StartA = 0, fx2TargetB = 0, fx2StartB = 0, fx2FramesTotal = 0, fx2FramesLeft = 0;
    int32_t fx3A = 0, fx3B = 0, fx3C = 0, fx3Frames = 0, fx3Period = 0;
    int32_t fx4TargetA = 0, fx4StartA = 0, fx4TargetB = 0, fx4StartB = 0, fx4TargetC = 100, fx4StartC = 100,
            fx4FramesTotal = 0, fx4FramesLeft = 0;
    int32_t fx5Colour = 0, fx5Frames = 0, fx5Phase = 0, fx5Variant = 0;
    int32_t fx7A = 0, fx7B = 0, fx7Period = 0, fx7Frames = 0, fx7C = 0;
    int32_t fx8A = 0, fx8B = 0, fx8FramesLeft = 0, fx8FramesTotal = 0, fx8Variant = 0, fx8Cell = 0;
    int32_t fx11TargetA = 0, fx11StartA = 0, fx11TargetB = 0, fx11StartB = 0, fx11FramesTotal = 0,
            fx11FramesLeft = 0;
    int32_t fx12TargetA = 100, fx12StartA = 100, fx12TargetB = 100, fx12StartB = 100, fx12FramesTotal = 0,
            fx12FramesLeft = 0;
    int32_t fx13Target = 0, fx13Start = 0, fx13FramesTotal = 0, fx13FramesLeft = 0;
    int32_t fx14Target = 0, fx14Start = 0, fx14FramesTotal = 0, fx14FramesLeft = 0;

    int32_t showOrigin[4] = {-1, -1, -1, -1};  // map, map event, common event, line
    int32_t moveOrigin[4] = {-1, -1, -1, -1};
    int32_t shape = -1;  // -1 none, 0 square, 1 line, 2 circle, 3 triangle, 4/5 gradient across/down
    int32_t shapeParam = -1;
    int32_t shapeFilled = 1;
    int32_t nearestSampling = 0;
    int32_t moviePosition = -1;
    int32_t moviePlaying = -1;
    int32_t movieLoop = 0;
    int32_t movieVolume = 100;
    int32_t movieRate = 100;
    int32_t movieApplyPending = 0;
    uint8_t updateFlags[3] = {0, 0, 0};
    std::vector<std::vector<int32_t>> filters;
    int32_t workScreen = -1;
    int32_t baseGraphic = -1;
    std::vector<int32_t> baseCells;
    int32_t maskMode = 0;
    int32_t captureKind = 0;  // 2 the screen capture, 1 the map capture, -1 anything else
    int32_t cutOn = 0;
    int32_t cutX = 0, cutWidth = 0, cutY = 0, cutHeight = 0;
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t isMovie = 0;
    int32_t drawnOpacity = -1;

private:
    void ConvertPosition(int32_t blendWord, bool relative, double* x, double* y);
    void AdvanceTransition(bool corners);
    void RestartFromShown();
    bool TakeMoveTargets(int32_t pattern, int32_t opacity, int32_t blend, int32_t zoomX, int32_t zoomY,
                         int32_t angle, int32_t tone);
    void UpdateEffects();
    void UpdateMovie();
    // Window and shape pictures, on the drawn rectangle (game pixels).
    void DrawWindow(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double angle);
    void DrawShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void ClampCut();
    bool Enqueue(int32_t delay, int32_t kind, std::vector<int32_t> args, std::string text);

public:
    // The bytes of the texts this picture holds: its name, its text with the
    // engine's copies of it, and the strings of its delayed commands.
    int64_t TextBytes() const;
};

class Game_PictureList {
public:
    std::vector<Game_Picture> pictures;
    // Delayed commands waiting in all pictures: counted afresh every frame,
    // and one more with each command queued in between.
    int64_t queued = 0;
    int32_t count = 0;
    int32_t index[32] = {};
    int32_t lastFound = 0;

    void RebuildIndex();
    // withImages also empties the picture image cache and deletes its handles.
    void Clear(bool withImages);
    // The save section: an int16 count and the records of that many pictures
    // from the start of the list (at most 32,767; a longer list is cut with a
    // report, so the count always matches the records).
    bool WriteSave();
    // Reads the section into this list: the list takes the stored count, every
    // record is read, then removed pictures are taken out. False on a count
    // that overruns or that no writer makes (negative, more records than bytes
    // left): the overrun flag is set and the list is left as it was.
    bool ReadSave(bool rebuild);
};

extern Game_PictureList g_Pictures;

// Position of the first picture of g_Pictures whose number is >= n (the count
// of pictures when there is none).
void Picture_FindIndex(int32_t n, int32_t& out);
// The picture with this number, or null.
Game_Picture* Picture_Find(int32_t number);

// At most this many pictures live at once, however they were made (shows,
// show ranges, copies): each is a record of over a kilobyte.
inline constexpr int64_t PICTURE_LIVE_CAP = 100000;
// Gives every number low..high (low <= high) a record, the missing ones
// fresh, in one pass over the list (an insert per number would move every
// picture above it each time), then hands each record of the range in turn to
// `each` with whether it was just made. False, with the report of too many
// pictures and nothing changed, when the pictures then live would pass
// PICTURE_LIVE_CAP. The list's index is rebuilt afterwards.
bool Picture_ForEachInRange(int32_t low, int32_t high, const std::function<void(Game_Picture&, bool made)>& each);
// Whether the numbers low..high (low <= high) may all have a record under
// PICTURE_LIVE_CAP; false after the report.
bool Picture_RoomForRange(int32_t low, int32_t high);
// The report of a show or copy refused because it would pass
// PICTURE_LIVE_CAP, naming the range asked for.
void Picture_ReportLiveCap(int32_t low, int32_t high);

// Draw class of a picture number: -2 up to -100,000 (under the tile map), -1
// up to -1 (under the characters), 0 up to 99,999 (under the windows), 1 above.
int Picture_NumberClass(int32_t number);

// The picture image cache: one entry per (name, columns, rows), shared by every
// picture that shows it. Pictures copy its handles and never delete them.
extern std::vector<std::string> g_PictureImageNames;
extern std::vector<int32_t> g_PictureImageColumns;
extern std::vector<int32_t> g_PictureImageRows;
extern std::vector<int32_t> g_PictureImageHandles;
extern std::vector<std::vector<int32_t>> g_PictureImageCells;
extern std::vector<int32_t> g_PictureImageFlags;  // bit 0 movie, bit 1 loops
extern std::vector<int32_t> g_PictureImageWidths, g_PictureImageHeights;
extern std::vector<int32_t> g_PictureImageCellWidths, g_PictureImageCellHeights;
// Names pictures let go in this frame, and the picture that let each go.
extern std::map<std::string, int32_t> g_ReleasedImages;
extern std::map<std::string, int32_t> g_ReleasedImageOwners;

// Deletes every cached picture image and empties the cache.
void Picture_ClearImageCache();
// Deletes the images of released names that no other picture shows.
void Picture_PurgeImageCache();
// Drops every entry of a name (letter case ignored) and loads it again into
// every picture that shows it: a screen capture was taken anew.
void Picture_ReloadImageFile(const std::string& name);

// Delayed commands: at most PICTURE_QUEUED_TOTAL_CAP wait in all pictures
// together (each is a few hundred bytes, so this bounds their memory). One
// picture may hold any share of it: a picture trailing another, or a path
// queued at once, waits behind hundreds of commands. A command with a delay
// past the total is not queued; the operation that met it says so once with
// Picture_ReportQueueFull.
inline constexpr int64_t PICTURE_QUEUED_TOTAL_CAP = 1000000;
// Delayed commands refused since the last report.
extern int64_t g_PictureQueueRefusals;
// The report of the commands refused on the numbers first..last, when there
// were any; the count starts again.
void Picture_ReportQueueFull(int32_t first, int32_t last);
// The bytes of every picture's texts; they count with the strings (the
// variable store's total bound).
int64_t Picture_TextBytes();
// Whether texts growing by `grow` bytes fit under the strings' total bound;
// false after the report naming first..last. What fits is recorded as stored.
bool Picture_RoomForTexts(int64_t grow, int32_t first, int32_t last);

// Range operations of the show command: every number first..last is shown,
// missing numbers get a fresh record. A range of 10,000 numbers or more is
// warned about; one beyond PICTURE_RANGE_CAP numbers is refused with a report.
inline constexpr int64_t PICTURE_RANGE_CAP = 100000;
// The range warning of those operations: true when first..last may go ahead.
bool Picture_RangeAllowed(int32_t first, int32_t last);
void Picture_ShowRange(int32_t first, int32_t last, const std::string& source, int32_t columns, int32_t rows,
                       int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blendWord, int32_t frames,
                       int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t tone, int32_t delay,
                       bool relative, bool window);
void Picture_ShowExRange(int32_t first, int32_t last, const std::string& source, int32_t columns, int32_t rows,
                         const int32_t corners[8], int32_t pattern, int32_t opacity, int32_t blendWord,
                         int32_t frames, int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t tone,
                         int32_t delay, bool relative);
// The text is taken over (held once by every picture of the range).
void Picture_ShowTextRange(int32_t first, int32_t last, std::string text, int32_t x, int32_t y,
                           int32_t pattern, int32_t opacity, int32_t blendWord, int32_t frames, int32_t zoomX,
                           int32_t zoomY, int32_t angle, int32_t anchor, int32_t tone, int32_t delay, bool relative);

// Once per frame: every picture updated, the removed ones taken out, released
// images purged.
void Picture_UpdateAll();
// Before a save copies the pictures: a movie whose open waits keeps the place
// and state the kit answers a game (its open done now where they need its
// length), not those the last update read as far as they were known.
void Picture_SettleMovies();
// Draws every picture of one draw class in number order.
void Picture_DrawClass(int cls);
// Images again after a lost device (mode 0: into the same handles) or a mode
// change (mode 1: new handles).
void Picture_ReloadAll(int mode);

// The kit volume (0..10,000) of a movie at `percent` of the music master
// volume: 10,000 - q^3 / 100 with q = 100 - percent * master / 100, for any
// values a script or a save may hold.
int Picture_MovieKitVolume(int32_t percent);

// Tone argument (three packed percentages, 100 neutral) as -255..255 each.
void Picture_DecodeTone(int32_t tone, int32_t out[3]);
// The share of the width and the height that lies left of and above an
// anchor point (0 top left, 1 centre, 2 bottom left, 3 top right, 4 bottom
// right, 5 top centre, 6 bottom centre).
void Picture_AnchorShare(int anchor, double* ax, double* ay);
// Offset of an anchor point from the top-left corner of a w x h cell.
void Picture_AnchorOffset(int anchor, int32_t w, int32_t h, int32_t* dx, int32_t* dy);
// A window source name that names a shape: sets shape and param; false for an
// unknown name, and *badTriangle for a "<TRI-" name with another direction.
bool Picture_ParseShape(const std::string& name, int32_t* shape, int32_t* param, int32_t* filled, bool* badTriangle);
// "<CUT/Xa-b/Yc-d>name": the cut rectangle and the rest. False when the name
// has no cut prefix.
bool Picture_ParseCut(const std::string& name, int32_t* x, int32_t* w, int32_t* y, int32_t* h, std::string* rest);
