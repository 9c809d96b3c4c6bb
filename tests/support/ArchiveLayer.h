#pragma once
// For tests that read through the data archives: the archive layer on, with
// ".vorn" archives below `root` standing for the folders of their names, and
// off again (handles closed) when the object goes.
#include <string>

#include "data/FileHandle.h"
#include "data/FileStreamOps.h"
#include "data/archive/ArchiveMount.h"

class ScopedArchiveLayer {
public:
    explicit ScopedArchiveLayer(const std::string& root) {
        Archive_InitLayer();
        Archive_SetExtension("vorn");
        Archive_SetKeyString(nullptr);
        Archive_SetPriority(0);
        Archive_SetLookupRoot(root);
        Archive_SetEnabled(1);
        File_InstallStreamOps(nullptr);
    }
    ~ScopedArchiveLayer() {
        File_EndLayer();
        Archive_SetEnabled(0);
        Archive_EndLayer();
    }
    ScopedArchiveLayer(const ScopedArchiveLayer&) = delete;
    ScopedArchiveLayer& operator=(const ScopedArchiveLayer&) = delete;
};
