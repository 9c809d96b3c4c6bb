/*
 * Connects the variable store to the shared save stream: WriteSave builds the section image and
 * appends it, and ReadSave reads the section at g_SavePos and moves the position past it.
 */
#include <algorithm>
#include <vector>

#include "interpreter/VarSaveImage.h"
#include "interpreter/VarServices.h"
#include "save/SaveStream.h"

bool Game_Variables::WriteSave() const {
    std::vector<uint8_t> image;
    Vars_WriteImage(*this, static_cast<int32_t>(Var_Random(1)), image);
    Save_TakeApartMemory(Vars_ImageCharge(*this));
    Save_WriteBytes(image.data(), image.size());
    return true;
}

bool Game_Variables::ReadSave(bool applySeed, int saveVersion, bool stringsUtf8) {
    // The image ends at g_SaveSize but never past the buffer, so a size larger than the buffer
    // cannot send the reader beyond it.
    const int64_t size = std::clamp<int64_t>(g_SaveSize, 0, static_cast<int64_t>(g_SaveBuffer.size()));
    if (g_SavePos < 0 || g_SavePos > size) {
        g_SaveOverrun = 1;
        return false;
    }
    VarImageReadOptions options;
    options.saveVersion = saveVersion;
    options.stringsUtf8 = stringsUtf8;
    VarImageReadResult result;
    if (!Vars_ReadImage(*this, g_SaveBuffer.data(), static_cast<size_t>(size), static_cast<size_t>(g_SavePos),
                        options, &result)) {
        if (result.overrun) g_SaveOverrun = 1;
        if (result.overBudget) Save_NoteOverBudget();
        return false;
    }
    g_SavePos = static_cast<int64_t>(result.end);
    // Mode 2 installs the saved state in the generator.
    if (applySeed) Var_Random(2, static_cast<uint32_t>(result.randomState));
    return true;
}
