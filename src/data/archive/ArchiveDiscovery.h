#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Before any game file is read, start-up learns whether the game is packed, with
// which extension and which key string: a descriptor file beside the program
// (or in the game folder) names the extension and hides a key string, and a
// probe of the candidate archive's header classifies it.

// The archive extension with its dot; ".vorn" until a descriptor names another.
extern std::string g_ArchiveExt;

constexpr int ARCHIVE_EXTENSION_COUNT = 8;
extern const char* const g_ArchiveExtList[ARCHIVE_EXTENSION_COUNT];
constexpr int ARCHIVE_DESCRIPTOR_NAME_COUNT = 5;
extern const char* const g_ArchiveDescriptorNames[ARCHIVE_DESCRIPTOR_NAME_COUNT];

// Probe results.
constexpr int ARCHIVE_PROBE_MISSING = -1;      // no file and no folder of that name
constexpr int ARCHIVE_PROBE_FOLDER = 0;        // no file, but the plain folder exists
constexpr int ARCHIVE_PROBE_NOT_ARCHIVE = -2;  // not an archive (or shorter than its header)
constexpr int ARCHIVE_PROBE_UNKNOWN_TYPE = -3; // version 8 of a type we do not know
constexpr int ARCHIVE_PROBE_TOO_OLD = 9;       // archive magic, another version

// Looks in `folder` (ending in a separator) for the descriptor: each base name
// in order, within it each extension in order; the first file that exists is the
// descriptor. When it is sound its extension is stored in g_ArchiveExt and its
// key string returned; otherwise the result is empty and g_ArchiveExt stays.
std::string Archive_LocateDataArchive(const std::string& folder);

// Reads a descriptor image: true with the key string and the extension index
// when the guard byte is right and the length and index are in range. Seeds the
// run time's shared generator, as the scheme consumes its draws.
bool Archive_ReadDescriptor(const std::vector<uint8_t>& bytes, std::string* keyString, int* extensionIndex);

// Classifies the file at `path` by its 64-byte header: 10, 11 or 12 for the
// archive types, or one of the ARCHIVE_PROBE_ values.
int Shell_ProbeDataArchive(const std::string& path);

// Names of the files in `folder` whose names end in `extension` (ASCII case
// ignored), sorted so the result does not depend on the file system's order.
std::vector<std::string> Archive_ListFolderArchives(const std::string& folder, const std::string& extension);
