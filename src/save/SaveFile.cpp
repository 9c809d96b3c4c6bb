#include "save/SaveFile.h"

#include "data/Descramble.h"
#include "data/ReadBudget.h"
#include "gamedata/GameData.h"
#include "platform/MsRand.h"
#include "save/SaveDatabase.h"
#include "save/SaveManager.h"
#include "save/SaveSections.h"
#include "save/SaveSnapshot.h"
#include "save/SaveStream.h"

SaveSections g_SaveSections;
SaveGameHooks g_SaveGameHooks;

namespace {

constexpr int kSeedAt[3] = {0, 3, 9};
constexpr int kCheckAt = 2;
constexpr int kUtf8At = 6;
constexpr int kZeroAt = 8;

// One pass over the frame and the snapshot's sections.
void WriteFrame(Game_SaveSnapshot& snapshot) {
    g_SaveOverrun = 0;
    g_SavePos = SAVE_HEADER_SIZE;  // the header stays zero for now
    Save_WriteByte(SAVE_BODY_MARKER);
    Save_WriteTitle();
    snapshot.WriteBody();
    Save_WriteByte(0);  // replay flag: saves never carry a recording
    snapshot.screen.loadSucceeded = 1;
    Save_WriteByte(SAVE_BODY_MARKER);
}

}  // namespace

bool Save_WriteTitle() {
    Save_WriteText(g_GameData.Text(TXT_TITLE), 2);
    g_SaveVersion = SAVE_FORMAT_VERSION;
    Save_WriteShort(SAVE_FORMAT_VERSION);
    return true;
}

bool Game_SaveSnapshot::WriteBody() const {
    const SaveSections& s = g_SaveSections;
    if (s.writeMap) s.writeMap(map);
    if (s.writeScreen) s.writeScreen(screen);
    variables.WriteSave();
    if (s.writePlayer) s.writePlayer(player);
    const int count = s.pictureCount ? s.pictureCount(pictures) : 0;
    if (count > SAVE_MAX_PICTURES) return false;
    Save_WriteShort(static_cast<int16_t>(count));
    for (int i = 0; i < count; ++i)
        if (s.writePicture) s.writePicture(pictures, i);
    DB_WriteVariableDBToSave(const_cast<DataBase&>(variableDB));
    return true;
}

bool Save_Loadable(int64_t imageBytes, const SaveTally& tally) {
    if (imageBytes > Save_MaxFileBytes()) return false;
    const int64_t budget = Read_MemoryBudget(imageBytes);
    return tally.records <= budget && tally.apart <= budget;
}

SaveBuildResult Save_BuildImage(Game_SaveSnapshot& snapshot, std::time_t seconds, std::vector<uint8_t>& image,
                                int64_t* imageBytes) {
    if (g_SaveSections.pictureCount && g_SaveSections.pictureCount(snapshot.pictures) > SAVE_MAX_PICTURES)
        return SAVE_BUILD_TOO_MANY_PICTURES;
    Save_BeginWrite(true);
    Save_BeginTally();
    WriteFrame(snapshot);
    const SaveTally tally = Save_EndTally();
    const int64_t measured = g_SavePos;
    if (imageBytes) *imageBytes = measured + SAVE_TRAILING_BYTES;
    // A save the loader would refuse is no save: refused before its image is
    // made, so the old file stays whole.
    if (!Save_Loadable(measured + SAVE_TRAILING_BYTES, tally)) {
        Save_BeginWrite(false);
        g_SaveMeasureOnly = false;
        return SAVE_BUILD_TOO_LARGE;
    }

    Save_BeginWrite(false);
    // Sized once from the measuring pass; the writers never need to grow it.
    g_SaveBuffer.assign(static_cast<size_t>(measured) + SAVE_TRAILING_BYTES, 0);
    WriteFrame(snapshot);
    const bool even = g_SavePos == measured && g_SaveBuffer.size() == static_cast<size_t>(measured) + SAVE_TRAILING_BYTES;
    image = std::move(g_SaveBuffer);
    Save_BeginWrite(false);
    g_SaveMeasureOnly = false;
    if (!even) {
        image.clear();
        return SAVE_BUILD_UNEVEN_PASSES;
    }
    Save_SealImage(image, seconds);
    return SAVE_BUILD_OK;
}

void Save_SealImage(std::vector<uint8_t>& image, std::time_t seconds) {
    if (image.size() < static_cast<size_t>(SAVE_HEADER_SIZE)) return;
    // The run time's generator, seeded with the time in seconds: two saves
    // within one second are identical. A private instance, so that saving
    // takes no draws from the game's own sequence.
    MsRand rng(static_cast<uint32_t>(seconds));
    uint8_t seeds[3];
    for (int pass = 0; pass < 2; ++pass) {
        for (uint8_t& s : seeds) s = static_cast<uint8_t>(rng.Next() & 0xFF);
        if (seeds[0] || seeds[1] || seeds[2]) break;
    }
    uint8_t check = 0;
    DataFile_Descramble(image, SAVE_HEADER_SIZE, image.size(), 3, seeds, DESCRAMBLE_STORE, &check, std::string());
    for (int i = 0; i < SAVE_HEADER_SIZE; ++i) image[i] = static_cast<uint8_t>((rng.Next() >> 8) & 0xFF);
    for (int k = 0; k < 3; ++k) image[kSeedAt[k]] = seeds[k];
    image[kCheckAt] = check;
    image[kZeroAt] = 0;
    image[kUtf8At] = 'U';
}
