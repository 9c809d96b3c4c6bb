/*
 * Maps a probed archive type to the key string start-up uses and to the header flag value stored
 * for that type. Both read the one settings object that Archive_KeySettings builds on first use.
 */
#include "data/archive/ArchiveSettings.h"

ArchiveKeySettings& Archive_KeySettings() {
    static ArchiveKeySettings settings;
    return settings;
}

std::string Archive_KeyStringForType(int archiveType) {
    const ArchiveKeySettings& s = Archive_KeySettings();
    switch (archiveType) {
    case ARCHIVE_TYPE_PLAIN:
        return s.type10Key;
    case ARCHIVE_TYPE_300:
        return s.type11Key;
    case ARCHIVE_TYPE_314: {
        std::string key;
        uint32_t state = s.type12Seed;
        // Each step wraps modulo 2^32. A character is state % 255, and a zero becomes a space, so
        // the key holds no zero byte.
        for (int i = 0; i < s.type12Length; ++i) {
            state = state * s.type12Mul + s.type12Add;
            char c = char(state % 255);
            key += c == 0 ? ' ' : c;
        }
        return key;
    }
    default:
        return std::string();
    }
}

uint32_t Archive_TypeFlagsForProbe(int archiveType) {
    switch (archiveType) {
    case ARCHIVE_TYPE_300:
        return 300u << 16;
    case ARCHIVE_TYPE_314:
        return 314u << 16;
    default:
        return 0;
    }
}
