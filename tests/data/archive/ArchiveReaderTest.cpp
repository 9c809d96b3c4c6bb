/*
 * Tests the archive reader against archives built by the packer. It covers key derivation and the
 * XOR decipher, upper-case name forms, and round trips over every combination of packer options.
 * It also covers case-insensitive lookup and folder changes, per-member key strings, partial
 * Huffman coding, member streams, wildcard folder search, probe-type key strings, and random trees
 * with random options. AllVariants lists the option sets and Describe names each one for the
 * failure trace.
 */
#include "ArchiveTestSupport.h"

#include "data/archive/ArchiveSettings.h"

#include <cstring>
#include <set>

namespace {

struct Variant {
    const char* name;
    PackOptions options;
};

// 5 compression modes, times keyed or not, times plain or compressed block, times spans of 255, 1
// and 0, gives 60 variants.
std::vector<Variant> AllVariants() {
    std::vector<Variant> v;
    const std::pair<const char*, PackCompression> modes[] = {
        {"auto", PackCompression::Auto}, {"raw", PackCompression::Raw}, {"lz", PackCompression::Lz},
        {"huffman", PackCompression::Huffman}, {"lz+huffman", PackCompression::LzHuffman}};
    for (auto [name, mode] : modes) {
        for (int keyed = 0; keyed < 2; ++keyed) {
            for (int block = 0; block < 2; ++block) {
                for (uint8_t span : {uint8_t(255), uint8_t(1), uint8_t(0)}) {
                    PackOptions o;
                    o.compression = mode;
                    o.noKey = keyed == 0;
                    o.compressBlock = block == 1;
                    o.huffmanSpanK = span;
                    // A key string is set only on keyed variants.
                    o.keyString = keyed ? "KeyOfTest" : "";
                    v.push_back({name, o});
                }
            }
        }
    }
    return v;
}

std::string Describe(const Variant& v) {
    // For example, an unkeyed, plain-block auto variant with span 255 reads "auto nokey raw-block
    // span 255".
    return std::string(v.name) + (v.options.noKey ? " nokey" : " key") +
           (v.options.compressBlock ? " packed-block" : " raw-block") + " span " +
           std::to_string(v.options.huffmanSpanK);
}

}  // namespace

TEST(ArchiveKeys, MakeKeyKnownAnswers) {
    struct Case {
        const char* key;
        ArchiveKey expect;
    } cases[] = {
        {"QMZTRVKP", {0x73, 0xBB, 0x5D, 0x5A, 0xB6, 0x72, 0x05}},
        {"", {0x73, 0xBB, 0x5D, 0x5A, 0xB6, 0x72, 0x05}},  // the default alone
        {"ab", {0x8F, 0xCD, 0x69, 0x19, 0x9A, 0x7E, 0x91}},  // default appended
        {"abcdefgh", {0x1A, 0x51, 0x13, 0x23, 0x23, 0xA6, 0x7B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Archive_MakeKey(c.key), c.expect);
    }
    uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ArchiveKey k = Archive_MakeKey("x");
    // The key is indexed by stream position modulo 7, so position 12345 starts at k[12345 % 7],
    // which is k[4].
    Archive_XorDecipher(bytes, 10, 12345, k);
    EXPECT_EQ(bytes[0], 1 ^ k[12345 % 7]);
    // XOR undoes itself: deciphering again from the same position restores every byte, the last
    // one included.
    Archive_XorDecipher(bytes, 10, 12345, k);
    EXPECT_EQ(bytes[9], 10);
}

TEST(ArchiveNames, NameFormPadsAndUpperCases) {
    ArchiveNameForm f = Archive_MakeNameForm(65001, "abcd/rest");
    EXPECT_EQ(f.units, 2);  // a length that is a multiple of 4 gets a whole zero word
    EXPECT_EQ(f.upper, std::string("ABCD\0\0\0\0", 8));
    // Parity is the sum of the upper-case bytes, here 65+66+67+68 = 266; the zero padding adds
    // nothing.
    EXPECT_EQ(f.parity, 'A' + 'B' + 'C' + 'D');
    // A Shift_JIS trail byte that looks like a letter keeps its case.
    EXPECT_EQ(Archive_UpperName(932, "\x83\x61" "a"), "\x83\x61" "A");
    // In code page 1200 the bytes pair into 16-bit units. The unit 'a' with a zero high byte is
    // upper-cased, while the unit 0x61,0x30 keeps its low byte.
    EXPECT_EQ(Archive_UpperName(1200, std::string("a\0\x61\x30", 4)), std::string("A\0\x61\x30", 4));
}

TEST(ArchiveReader, EveryFormRoundTripsThroughPackerAndReader) {
    const std::vector<PackMember> members = ArchiveTest_SampleMembers();
    for (const Variant& v : AllVariants()) {
        SCOPED_TRACE(Describe(v));
        // Each variant is opened both with and without deciphering.
        for (bool decipher : {false, true}) {
            auto a = ArchiveTest_Open(members, v.options, decipher);
            ASSERT_TRUE(a);
            for (const PackMember& m : members) {
                SCOPED_TRACE(m.path);
                std::vector<uint8_t> got;
                std::string error;
                ASSERT_TRUE(Archive_ReadMember(*a, m.path, got, &error)) << error;
                EXPECT_EQ(got, m.data);
            }
        }
    }
}

TEST(ArchiveReader, LookupIgnoresCaseAndNeedsEveryFolder) {
    std::vector<PackMember> members = ArchiveTest_SampleMembers();
    // A/B is a file inside folder A, used to check that a file cannot be walked into.
    members.push_back({"A/B", {1, 2, 3}});
    auto a = ArchiveTest_Open(members, PackOptions{});
    ASSERT_TRUE(a);
    ArchiveFileEntry e;
    uint64_t dir = 0;
    struct Case {
        const char* path;
        bool found;
    } cases[] = {
        {"mapdata/map001.MPS", true}, {"MapData\\Map001.mps", true}, {"/MapData/Map001.mps", true},
        {"readme.txt", true},         {"MapData", false},             {"A/B/FILE.TXT", false},
        {"A/B", true},                {"MapData/Deep/Deeper/X.TXT", true}, {"Nothing/x", false},
        {"MapData/Map001.mps/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Backslashes and a leading slash are accepted. A folder is not found as a member, and
        // neither is any path through a file or a missing folder.
        EXPECT_EQ(a->FindEntry(c.path, &e, &dir), c.found);
        EXPECT_EQ(a->CurrentDir(), 0u);  // the walk never leaves the root behind
    }
    // ChangeDir does move the current folder, and later lookups are relative to it.
    EXPECT_TRUE(a->ChangeDir("MapData/Deep", false));
    EXPECT_TRUE(a->FindEntry("Deeper/x.txt", &e, &dir));
    EXPECT_TRUE(a->ChangeDir("..", false));
    EXPECT_TRUE(a->FindEntry("Map001.mps", &e, &dir));
    EXPECT_TRUE(a->ChangeDir("/", false));
    // After "/" has returned to the root, ".." fails there.
    EXPECT_FALSE(a->ChangeDir("..", false));  // the root has no parent
    ArchiveNameForm failed;
    // With true as the second argument, the name form of the failing part, NOPE, is reported, and
    // the current folder stays at the root.
    EXPECT_FALSE(a->ChangeDir("MapData/Nope/x", true, &failed));
    EXPECT_EQ(failed.upper.substr(0, 4), "NOPE");
    EXPECT_EQ(a->CurrentDir(), 0u);
}

TEST(ArchiveReader, FileKeyStringNamesMemberThenFoldersOutward) {
    PackOptions o;
    o.keyString = "abc";
    auto a = ArchiveTest_Open({{"Data/Map/Map001.mps", {9, 9}}, {"top.txt", {1}}}, o);
    ASSERT_TRUE(a);
    ArchiveFileEntry e;
    uint64_t dir = 0;
    ASSERT_TRUE(a->FindEntry("Data/Map/Map001.mps", &e, &dir));
    // The result is the archive's key string, then the member's upper-case name, then each
    // folder's name from the inner one outward: abc + MAP001.MPS + MAP + DATA.
    EXPECT_EQ(a->MakeFileKeyString(dir, e), "abcMAP001.MPSMAPDATA");
    ASSERT_TRUE(a->FindEntry("top.txt", &e, &dir));
    // A member in the root adds no folder names.
    EXPECT_EQ(a->MakeFileKeyString(dir, e), "abcTOP.TXT");
    // The wrong key string does not open the archive (the header block is keyed).
    std::vector<uint8_t> image;
    ASSERT_TRUE(Pack_BuildArchive({{"x", {1}}}, o, image, nullptr));
    std::string error;
    // abd differs from abc in one letter and still does not open.
    EXPECT_FALSE(Archive::OpenImage(image, "abd", false, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ArchiveReader, PartialHuffmanCoversHeadAndTail) {
    PackOptions o;
    o.compression = PackCompression::Huffman;
    o.huffmanSpanK = 1;
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 % 13);
    std::vector<uint8_t> image;
    auto a = ArchiveTest_Open({{"m.bin", data}}, o, false, &image);
    ArchiveFileEntry e;
    ASSERT_TRUE(a->FindEntry("m.bin", &e, nullptr));
    ASSERT_TRUE(e.IsHuffman());
    // With span 1, 5000 − 2048 = 2952 bytes lie outside the Huffman stream, so the stored length
    // is huffmanSize plus 2952.
    EXPECT_EQ(a->StoredLength(e), e.huffmanSize + 5000 - 2048);
    std::vector<uint8_t> got;
    ASSERT_TRUE(Archive_ReadMember(*a, "m.bin", got, nullptr));
    EXPECT_EQ(got, data);
}

TEST(ArchiveReader, StreamSeeksReadsAndReportsEnd) {
    for (PackCompression c : {PackCompression::Raw, PackCompression::Lz}) {
        SCOPED_TRACE(int(c));
        PackOptions o;
        o.compression = c;
        std::vector<uint8_t> data(100);
        for (size_t i = 0; i < 100; ++i) data[i] = uint8_t(i);
        auto a = ArchiveTest_Open({{"d/f.bin", data}}, o);
        auto s = ArchiveStream::Open(*a, "D/F.BIN", nullptr);
        ASSERT_TRUE(s);
        uint8_t buf[16];
        // Seeking before the start clamps to 0 and still returns 0; whence 0 counts from the start
        // and 2 from the end.
        EXPECT_EQ(s->Seek(-5, 0), 0);
        EXPECT_EQ(s->Tell(), 0u);
        EXPECT_EQ(s->Seek(90, 0), 0);
        // Only 10 of the 16 requested bytes remain after position 90.
        EXPECT_EQ(s->Read(buf, 1, 16), 10);
        EXPECT_EQ(buf[0], 90);
        // Reaching the end exactly does not set Eof; the next read, which returns 0, does.
        EXPECT_FALSE(s->Eof());
        EXPECT_EQ(s->Read(buf, 1, 16), 0);
        EXPECT_TRUE(s->Eof());
        // Seeking past the end clamps to the length and clears Eof.
        EXPECT_EQ(s->Seek(10, 2), 0);
        EXPECT_EQ(s->Tell(), 100u);
        EXPECT_FALSE(s->Eof());
        EXPECT_EQ(s->Seek(-4, 2), 0);
        EXPECT_EQ(s->Read(buf, 4, 4), 1);  // whole items only
        // From 96, the four remaining bytes make one 4-byte item, so its last byte is 99.
        EXPECT_EQ(buf[3], 99);
    }
}

TEST(ArchiveReader, FolderSearchMatchesWildcardsAndAddsDots) {
    auto a = ArchiveTest_Open(ArchiveTest_SampleMembers(), PackOptions{});
    auto names = [&](const char* pattern) {
        std::string all;
        ArchiveSearch s;
        ArchiveFindRecord r;
        for (bool ok = a->FindFirst(pattern, s, r); ok; ok = a->FindNext(s, r))
            all += r.name + (r.isDirectory ? "/" : "") + " ";
        return all;
    };
    // The root's listing ends with "./" and has no "../". Names keep their packed case while the
    // pattern's case does not matter, as basicdata below shows.
    EXPECT_EQ(names("*"), "BasicData/ MapData/ Picture/ readme.txt ./ ");
    EXPECT_EQ(names("basicdata/*.dat"), "Empty.dat Game.dat ");
    EXPECT_EQ(names("MapData/*"), "Deep/ Map001.mps ./ ../ ");
    // "?" matches exactly one character.
    EXPECT_EQ(names("MapData/map00?.mps"), "Map001.mps ");
    EXPECT_EQ(names("Nope/*"), "");
    ArchiveSearch s;
    ArchiveFindRecord r;
    // A pattern with no wildcard finds that one entry and reports its size of 20000.
    ASSERT_TRUE(a->FindFirst("Picture/TITLE.PNG", s, r));
    EXPECT_EQ(r.size, 20000u);
}

TEST(ArchiveReader, ProbeTypesHaveTheirKeyStrings) {
    // Known types have key strings of 30, 40 and 45 characters; an unknown type gets an empty one.
    EXPECT_EQ(Archive_KeyStringForType(ARCHIVE_TYPE_PLAIN).size(), 30u);
    EXPECT_EQ(Archive_KeyStringForType(ARCHIVE_TYPE_300).size(), 40u);
    std::string k12 = Archive_KeyStringForType(ARCHIVE_TYPE_314);
    EXPECT_EQ(k12.size(), 45u);
    // The 45-character key string holds no NUL byte.
    EXPECT_EQ(k12.find('\0'), std::string::npos);
    EXPECT_EQ(Archive_KeyStringForType(-3), "");
    // An archive packed with a type's key opens with the key start-up builds.
    PackOptions o;
    // Truncated to ARCHIVE_MAX_KEY_STRING characters before packing.
    o.keyString = k12.substr(0, ARCHIVE_MAX_KEY_STRING);
    o.typeFlags = Archive_TypeFlagsForProbe(ARCHIVE_TYPE_314);
    auto a = ArchiveTest_Open({{"x.txt", {1, 2, 3}}}, o);
    ASSERT_TRUE(a);
    // The header's type comes out as 314 from the probe's type flags.
    EXPECT_EQ(a->Header().ArchiveType(), 314u);
}

TEST(ArchiveReader, RandomTreesRoundTripWithRandomOptions) {
    // A fixed seed makes the 12 random trees the same on every run.
    std::mt19937 rng(4242);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<PackMember> members;
        std::set<std::string> used;
        const int count = 1 + int(rng() % 40);
        while (int(members.size()) < count) {
            std::string path;
            // Paths have 0 to 3 folders named Dir0 to Dir2 and end in f<n>.bin with n below 1000,
            // for example Dir1/Dir0/f17.bin.
            const int depth = int(rng() % 4);
            for (int d = 0; d <= depth; ++d) {
                if (d) path += '/';
                path += d < depth ? "Dir" + std::to_string(rng() % 3) : "f" + std::to_string(rng() % 1000) + ".bin";
            }
            std::string upper = Archive_UpperName(65001, path);
            // The upper-case form is compared because lookups ignore case; a repeated path is
            // drawn again.
            if (!used.insert(upper).second) continue;
            // A file may not share a folder's name: skip paths that would collide.
            bool clash = false;
            for (const std::string& u : used)
                if (u != upper && (u.rfind(upper + "/", 0) == 0 || upper.rfind(u + "/", 0) == 0)) clash = true;
            if (clash) {
                used.erase(upper);
                continue;
            }
            // One member in three may reach 69,999 bytes; the rest stay under 300.
            std::vector<uint8_t> data(rng() % 3 == 0 ? rng() % 70000 : rng() % 300);
            // An alphabet of 1 to 256 values ranges from one repeated byte to evenly spread random
            // bytes.
            const unsigned alphabet = 1 + rng() % 256;
            for (auto& b : data) b = uint8_t(rng() % alphabet);
            members.push_back({path, data});
        }
        PackOptions o;
        o.compression = PackCompression(rng() % 5);
        o.noKey = rng() % 2;
        o.compressBlock = rng() % 2;
        // A span of 255 one round in three, otherwise 0 to 39.
        o.huffmanSpanK = uint8_t(rng() % 3 == 0 ? 255 : rng() % 40);
        // Half the rounds use an empty key string, the rest one letter repeated 1 to 63 times.
        o.keyString = rng() % 2 ? "" : std::string(1 + rng() % 63, char('a' + rng() % 26));
        // The third argument is random too, so both of its settings are covered across rounds.
        auto a = ArchiveTest_Open(members, o, rng() % 2);
        ASSERT_TRUE(a);
        for (const PackMember& m : members) {
            std::vector<uint8_t> got;
            std::string error;
            ASSERT_TRUE(Archive_ReadMember(*a, m.path, got, &error)) << m.path << ": " << error;
            EXPECT_EQ(got, m.data) << m.path;
        }
    }
}
