#include "ArchiveTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The fuzzer's entry runs over packed seeds and their truncations here, so the
// harness itself stays in working order between fuzzing runs.
TEST(ArchiveFuzzEntry, AcceptsSeedsAndTheirTruncations) {
    for (PackCompression c : {PackCompression::Raw, PackCompression::LzHuffman}) {
        PackOptions o;
        o.compression = c;
        std::vector<uint8_t> image;
        ASSERT_TRUE(Pack_BuildArchive(ArchiveTest_SampleMembers(3), o, image, nullptr));
        for (size_t len = image.size(); len > 0; len = len * 3 / 4)
            EXPECT_EQ(LLVMFuzzerTestOneInput(image.data(), len), 0);
    }
}
