#pragma once
// For tests that ship a game's data in archives: packing as vorn-pack does,
// with the key of the plain archive type, which the player finds by probing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/archive/ArchiveSettings.h"
#include "writer/archive/ArchivePacker.h"

inline PackOptions PlainPack_Options() {
    PackOptions options;
    options.typeFlags = Archive_TypeFlagsForProbe(ARCHIVE_TYPE_PLAIN);
    options.keyString = Archive_KeyStringForType(ARCHIVE_TYPE_PLAIN).substr(0, ARCHIVE_MAX_KEY_STRING);
    return options;
}

// Packs `folder` into `archive`, the archive's folder made.
inline void PlainPack_Folder(const std::string& folder, const std::string& archive) {
    std::string error;
    std::filesystem::create_directories(std::filesystem::path(archive).parent_path());
    ASSERT_TRUE(Pack_ArchiveFolder(folder, archive, PlainPack_Options(), &error)) << error;
}
