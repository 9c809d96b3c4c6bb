#pragma once
#include <cstdint>
#include <string>

// The values that the reader, start-up and our packer must agree on: the default
// key string, the key strings of the archive types that start-up builds at run
// time, and the parameters of the descriptor file that names the archive
// extension and carries a key string. They live here, in one place, as settings
// whose defaults are our own choices; vorn-pack reads the same settings.

// Used whenever no key string (or an empty one) is set.
constexpr const char* ARCHIVE_DEFAULT_KEY_STRING = "QMZTRVKP";
constexpr size_t ARCHIVE_MAX_KEY_STRING = 63;

// Archive types as the probe reports them (bits 16..31 of the header flags
// stored as 0, 300 and 314).
constexpr int ARCHIVE_TYPE_PLAIN = 10;
constexpr int ARCHIVE_TYPE_300 = 11;
constexpr int ARCHIVE_TYPE_314 = 12;

struct ArchiveDescriptorParams {
    uint32_t fileSize = 256;      // the descriptor's fixed size
    uint32_t extIndexOffset = 2;  // header byte naming the extension (0..7)
    uint32_t seedOffset = 5;      // header byte that seeds the generator
    uint32_t lengthOffset = 9;    // header byte holding the key length n (1..127)
    uint32_t rangeStart = 16;     // scrambled range [rangeStart, rangeEnd)
    uint32_t rangeEnd = 240;
    uint32_t keyStart = 20;       // first key character
    uint32_t keySpan = 216;       // key characters are keySpan / n bytes apart
    uint32_t guardOffset = 248;   // past the scrambled range
    uint8_t guardValue = 0xA7;
    int shift = 4;                // right shift of every 15-bit draw, as the data-file scrambler's
};

struct ArchiveKeySettings {
    // Types 10 and 11: fixed texts of 30 and 40 characters.
    std::string type10Key = "Vr7kP2mQx9LwT4nZc8bY3hJd6sFg1a";
    std::string type11Key = "Hq5tXm2RvK8pLz4wN7cB1yG6dS3jF9aE0uTo5iMe";
    // Type 12: 45 characters from a linear congruential generator.
    uint32_t type12Seed = 0x5EED1234u;
    uint32_t type12Mul = 1103515245u;
    uint32_t type12Add = 12345u;
    int type12Length = 45;
    ArchiveDescriptorParams descriptor;
};

// The settings in force. Tests and tools may change them; start-up leaves them.
ArchiveKeySettings& Archive_KeySettings();

// The key string that start-up builds for a probed archive type (10, 11 or 12);
// empty for any other type.
std::string Archive_KeyStringForType(int archiveType);

// The header flag value (bits 16..31) stored for a probe type 10, 11 or 12.
uint32_t Archive_TypeFlagsForProbe(int archiveType);
