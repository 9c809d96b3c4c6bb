/*
 * Reads data-file headers through a fixed table of layouts and runs the XOR scrambler over a range
 * of bytes. A reader calls DataFile_ReadHeader, then DataFile_UnscrambleBody, parses, and then
 * calls DataFile_VerifyBody over the parsed range. A failed check renames the file, shows a
 * message and ends the program through the exit hook. Every pass reseeds the shared generator
 * returned by Plat_Rand, so that generator's state is changed after any call that runs a pass.
 */
#include "data/Descramble.h"

#include <cstdlib>

#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "data/FileHelpers.h"
#include "data/PathResolve.h"
#include "platform/Format.h"
#include "platform/MsRand.h"

namespace {

// The scrambler's constants, shared with the editor's writer: the stride of each
// pass and the right shift applied to every 15-bit draw.
constexpr size_t kPassStride[3] = {1, 3, 7};
// Example: a draw of 0x7ABC shifted right by 4 is 0x7AB, and masked to 0xAB, the byte that is
// XORed in.
constexpr int kDrawShift = 4;

// A damaged file is moved at most this many times ("x" appended per try).
constexpr int kBrokenRenameTries = 64;

// While null, DataFile_EndProgram calls std::exit.
DataFileExitHook g_exitHook = nullptr;

// Indexed by DataFileKind, so the rows must stay in the enum's order; -1 in the first signature
// slot turns the plain check off for that kind.
constexpr DataFileLayout kLayouts[] = {
    // headerSize, seeds,      check, utf8, signature V O R N kind
    {10, {0, 3, 9}, 2, 6, {1, 4, 5, 7, 8}},
    {10, {0, 8, 6}, -1, 9, {1, 4, 5, 7, 8}},
    {20, {0, 3, 9}, 2, 16, {10, 11, 12, 13, 14}},
    {20, {0, 3, 9}, 2, 6, {-1, -1, -1, -1, -1}},
};

// The sum wraps modulo 256: 200 + 100 gives 44. An empty range gives 0.
uint8_t SumRange(std::span<const uint8_t> buffer, size_t start, size_t end) {
    unsigned sum = 0;
    for (size_t i = start; i < end; ++i)
        sum += buffer[i];
    return static_cast<uint8_t>(sum);
}

// The rename can fail and return an empty name; the message and the exit still follow.
void HandleDamagedFile(const std::string& fileName) {
    DataFile_RenameBroken(fileName);
    Data_MessageBox(Fmt_Format(Msg_Translate("ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。"),
                               fileName.c_str()),
                    Msg_Translate("読み込みエラー"));
    DataFile_EndProgram(1);
}

}  // namespace

const DataFileLayout& DataFile_Layout(DataFileKind kind) {
    return kLayouts[kind];
}

bool DataFile_ReadHeader(std::span<const uint8_t> file, DataFileKind kind, char kindLetter,
                         DataFileHeader* out) {
    const DataFileLayout& layout = DataFile_Layout(kind);
    *out = DataFileHeader{};
    // Set before the size check, so bodyStart is filled even when false is returned.
    out->bodyStart = layout.headerSize;
    if (file.size() < layout.headerSize)
        return false;
    for (int k = 0; k < 3; ++k)
        out->seeds[k] = file[layout.seedAt[k]];
    out->hasCheck = layout.checkAt >= 0;
    if (out->hasCheck)
        out->check = file[layout.checkAt];
    // Any byte other than 'U' means the strings are not UTF-8.
    out->utf8 = file[layout.utf8At] == 'U';
    if (layout.signatureAt[0] >= 0) {
        // Maps always expect 'M' as the fifth letter, whatever kindLetter is passed.
        const char signature[5] = {'V', 'O', 'R', 'N', kind == DATAFILE_MAP ? 'M' : kindLetter};
        // Plain only when all five bytes match; any single mismatch clears it.
        out->plain = true;
        for (int k = 0; k < 5; ++k)
            if (file[layout.signatureAt[k]] != static_cast<uint8_t>(signature[k]))
                out->plain = false;
    }
    return true;
}

bool DataFile_Descramble(std::span<uint8_t> buffer, size_t start, size_t end, int passCount,
                         const uint8_t seeds[3], int mode, uint8_t* checkByte,
                         const std::string& fileName) {
    // passCount is clamped to 0..3, and the range to the buffer, with an empty range when start
    // lies past end.
    if (passCount < 0)
        passCount = 0;
    if (passCount > 3)
        passCount = 3;
    if (end > buffer.size())
        end = buffer.size();
    if (start > end)
        start = end;

    // When every seed in use is 0 the call returns at once and skips both the store and the verify
    // steps. With passCount 0 this test is skipped, so a verify-only call still sums and compares.
    if (passCount >= 1) {
        bool allZero = true;
        for (int k = 0; k < passCount; ++k)
            allZero = allZero && seeds[k] == 0;
        if (allZero)
            return true;
    }
    // In store mode the sum is taken before the passes, that is, over the plain bytes.
    if (mode < 0 && checkByte)
        *checkByte = SumRange(buffer, start, end);

    MsRand& rng = Plat_Rand();
    for (int k = 0; k < passCount; ++k) {
        rng.Seed(seeds[k]);
        const size_t stride = kPassStride[k];
        // Example: start 10, end 20, stride 3 touches 10, 13, 16 and 19. At 19, end - i is 1, not
        // more than the stride, so the loop stops before i could step past end.
        for (size_t i = start; i < end; i += stride) {
            buffer[i] ^= static_cast<uint8_t>((rng.Next() >> kDrawShift) & 0xFF);
            if (end - i <= stride)
                break;
        }
    }

    if (mode > 0) {
        // With no checkByte the expected sum is 0.
        const uint8_t expected = checkByte ? *checkByte : 0;
        if (SumRange(buffer, start, end) != expected) {
            HandleDamagedFile(fileName);
            return false;
        }
    }
    return true;
}

void DataFile_UnscrambleBody(std::span<uint8_t> file, const DataFileHeader& header,
                             const std::string& fileName) {
    // A plain body is left as it is; the verify step is a separate call.
    if (header.plain)
        return;
    // All three passes in mode NONE: the same call scrambles and descrambles, because XOR with the
    // same stream undoes itself.
    DataFile_Descramble(file, header.bodyStart, file.size(), 3, header.seeds, DESCRAMBLE_NONE,
                        nullptr, fileName);
}

bool DataFile_VerifyBody(std::span<uint8_t> file, const DataFileHeader& header, size_t parseEnd,
                         const std::string& fileName) {
    if (!header.hasCheck)
        return true;
    if (header.seeds[0] == 0 && header.seeds[1] == 0 && header.seeds[2] == 0)
        return true;
    uint8_t check = header.check;
    const uint8_t noSeeds[3] = {0, 0, 0};
    // passCount 0 runs no passes, so this only sums [bodyStart, parseEnd) of the already
    // descrambled body and compares the sum with the header's check byte.
    return DataFile_Descramble(file, header.bodyStart, parseEnd, 0, noSeeds, DESCRAMBLE_VERIFY,
                               &check, fileName);
}

std::string DataFile_RenameBroken(const std::string& path) {
    std::string target = path + ".broken";
    // Example: with data.dat.broken and data.dat.brokenx both taken, the third try moves the file
    // to data.dat.brokenxx.
    for (int attempt = 0; attempt < kBrokenRenameTries; ++attempt) {
        SafeFileError error = SAFE_OK;
        if (File_RenameNoReplace(path, target, &error))
            return target;
        // Only a name clash is worth another name; anything else fails alike.
        if (error != SAFE_EXISTS)
            return {};
        target += 'x';
    }
    return {};
}

void DataFile_SetExitHook(DataFileExitHook hook) {
    g_exitHook = hook;
}

// A hook may return, so code after this call still runs and must report failure itself, as
// DataFile_Descramble does.
void DataFile_EndProgram(int code) {
    if (g_exitHook)
        g_exitHook(code);
    else
        std::exit(code);
}
