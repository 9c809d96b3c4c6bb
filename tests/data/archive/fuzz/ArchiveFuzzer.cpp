// libFuzzer entry for the archive reader: the input is an archive image (keyed
// with the default key string). Every member and folder it names is opened and
// read. Built as a fuzzer by build-fuzzer.sh with clang; the test program also
// links it and feeds it packed seeds.
#include "data/archive/Archive.h"
#include "data/archive/ArchiveCodec.h"
#include "data/archive/ArchiveStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    for (bool decipher : {false, true}) {
        auto archive = Archive::OpenImage(image, "", decipher, nullptr);
        if (!archive) continue;
        // Walk the tree through the folder search and read every member.
        std::vector<std::string> folders{""};
        for (size_t i = 0; i < folders.size() && i < 64; ++i) {
            ArchiveSearch search;
            ArchiveFindRecord record;
            for (bool ok = archive->FindFirst(folders[i] + "*", search, record); ok;
                 ok = archive->FindNext(search, record)) {
                if (record.name == "." || record.name == "..") continue;
                std::string path = folders[i] + record.name;
                if (record.isDirectory) {
                    folders.push_back(path + "/");
                } else {
                    std::vector<uint8_t> out;
                    Archive_ReadMember(*archive, path, out, nullptr);
                }
            }
        }
    }
    // The same bytes as bare codec streams.
    std::vector<uint8_t> out(1 << 16);
    Archive_LzDecode(data, size, out.data(), out.size());
    Archive_HuffmanDecode(data, size, out.data(), out.size());
    return 0;
}
