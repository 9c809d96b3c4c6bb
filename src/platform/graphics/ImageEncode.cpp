/*
 * Writes a byte buffer through SafeFile, by full path or by a name below a base folder with its
 * folders made; true only on SAFE_OK.
 */
#include "platform/SafeFile.h"
#include "platform/graphics/ImageCodec.h"

bool Gfx_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return SafeFile_WritePath(path, bytes.data(), bytes.size()) == SAFE_OK;
}

bool Gfx_WriteFileBelow(const std::string& base, const std::string& name, const std::vector<uint8_t>& bytes) {
    return SafeFile_Write(base, name, bytes.data(), bytes.size(), SAFE_MAKE_FOLDERS) == SAFE_OK;
}
