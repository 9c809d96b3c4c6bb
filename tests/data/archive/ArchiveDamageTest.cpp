/*
 * Builds small archives with the packer, damages chosen bytes and checks how the reader responds.
 * PlainArchive packs three members with the header block stored plain and unkeyed, then parses the
 * header once. It hands out byte pointers into the block, the file table and the directory table,
 * so a case can overwrite one field in place. Damage to the tables must make Archive::OpenImage
 * fail with a message, while damage to one member's stored stream must fail only that member's
 * read. A last test mutates packed images and bare LZ and Huffman streams at random and relies on
 * the sanitizers to catch any out-of-bounds access.
 */
#include "ArchiveTestSupport.h"

#include "data/archive/ArchiveCodec.h"
#include "writer/archive/ArchiveEncoders.h"

#include <functional>

namespace {

// An archive whose header block is stored plain and unkeyed, so a test can
// damage one field of its tables.
struct PlainArchive {
    // Packed archive bytes; every damage case edits these in place.
    std::vector<uint8_t> image;
    // Parsed from the undamaged image, so the offsets below stay the ones the packer wrote even
    // after a case overwrites header bytes.
    ArchiveHeader h;

    PlainArchive() {
        PackOptions o;
        o.noKey = true;
        o.compressBlock = false;
        o.compression = PackCompression::LzHuffman;
        std::vector<PackMember> members = {{"Dir/a.txt", std::vector<uint8_t>(500, 'a')},
                                           {"Dir/Sub/b.bin", {1, 2, 3, 4, 5, 6, 7, 8}},
                                           {"c.dat", std::vector<uint8_t>(3000, 'c')}};
        EXPECT_TRUE(Pack_BuildArchive(members, o, image, nullptr));
        h = Archive_ParseHeader(image.data());
    }
    // Table offsets count from the block's start, which the header places at blockOffset within
    // the image.
    uint8_t* Block(uint64_t off) { return image.data() + h.blockOffset + off; }
    uint8_t* FileEntry(int index) { return Block(h.fileTableOffset + uint64_t(index) * ARCHIVE_FILE_ENTRY_SIZE); }
    uint8_t* DirEntry(int index) { return Block(h.dirTableOffset + uint64_t(index) * ARCHIVE_DIR_ENTRY_SIZE); }
    // Writes v least significant byte first.
    static void Put64(uint8_t* p, uint64_t v) {
        for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
    }
    // Entry index of the member with this name in the file table.
    int IndexOf(const std::string& name) {
        // Walks entries until one matches. Folders are entries too, so "Dir" and "Sub" are found
        // here as well as files, and only the bare name is compared, not its folder path.
        for (int i = 0;; ++i) {
            ArchiveFileEntry e = Archive_ParseFileEntry(FileEntry(i));
            // The name record starts with a 16-bit count read here. Skipping 4 bytes plus 4 per
            // counted unit reaches the stored name, which ends at a NUL for the comparison below.
            const uint8_t* n = Block(e.nameOffset) + 4 + 4 * Archive_Le16(Block(e.nameOffset));
            if (name == reinterpret_cast<const char*>(n)) return i;
        }
    }
};

}  // namespace

// Each case damages one field of an archive that first opened; the archive must then refuse to
// open and give a reason.
TEST(ArchiveDamage, DamagedTablesDoNotOpen) {
    struct Case {
        const char* what;
        std::function<void(PlainArchive&)> damage;
    } cases[] = {
        {"wrong magic", [](PlainArchive& a) { a.image[0] = 'X'; }},
        {"wrong version", [](PlainArchive& a) { a.image[2] = 7; }},
        {"block offset past the end", [](PlainArchive& a) { PlainArchive::Put64(&a.image[16], a.image.size() + 1); }},
        {"block size past the end", [](PlainArchive& a) { a.image[4] = 0xFF, a.image[5] = 0xFF; }},
        {"file table past the block", [](PlainArchive& a) { PlainArchive::Put64(&a.image[24], 1u << 30); }},
        {"directory table past the block", [](PlainArchive& a) { PlainArchive::Put64(&a.image[32], ~0ull - 8); }},
        {"name offset past the block", [](PlainArchive& a) { PlainArchive::Put64(a.FileEntry(1), 1u << 20); }},
        {"name length past the block", [](PlainArchive& a) {
             uint8_t* e = a.FileEntry(a.IndexOf("c.dat"));
             uint64_t name = Archive_Le64(e);
             // The name record's leading 16-bit count becomes 0xFFFF, so the skip to the stored
             // name reaches far past the block.
             a.Block(name)[0] = 0xFF, a.Block(name)[1] = 0xFF;
         }},
        {"data offset past the end", [](PlainArchive& a) { PlainArchive::Put64(a.FileEntry(a.IndexOf("c.dat")) + 40, 1ull << 40); }},
        {"data offset wraps", [](PlainArchive& a) { PlainArchive::Put64(a.FileEntry(a.IndexOf("c.dat")) + 40, ~0ull - 10); }},
        {"Huffman size past the end", [](PlainArchive& a) { PlainArchive::Put64(a.FileEntry(a.IndexOf("c.dat")) + 64, 1ull << 33); }},
        {"LZ size shorter than its header", [](PlainArchive& a) { PlainArchive::Put64(a.FileEntry(a.IndexOf("c.dat")) + 56, 3); }},
        {"directory count huge", [](PlainArchive& a) { PlainArchive::Put64(a.DirEntry(0) + 16, 1ull << 60); }},
        {"first entry past the block", [](PlainArchive& a) { PlainArchive::Put64(a.DirEntry(0) + 24, ~0ull); }},
        {"subdirectory link past the table", [](PlainArchive& a) { PlainArchive::Put64(a.FileEntry(a.IndexOf("Dir")) + 40, 1u << 20); }},
        {"subdirectory links back to the root", [](PlainArchive& a) { PlainArchive::Put64(a.FileEntry(a.IndexOf("Dir")) + 40, 0); }},
        {"root has a parent", [](PlainArchive& a) { PlainArchive::Put64(a.DirEntry(0) + 8, 32); }},
        {"cut short", [](PlainArchive& a) { a.image.pop_back(); }},
        {"header only", [](PlainArchive& a) { a.image.resize(40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh archive per case keeps the damage from piling up across cases.
        PlainArchive a;
        // The undamaged image must open, so a later refusal can only come from this case's damage.
        ASSERT_TRUE(Archive::OpenImage(a.image, "", false, nullptr));
        c.damage(a);
        std::string error;
        EXPECT_FALSE(Archive::OpenImage(a.image, "", false, &error));
        // A refusal without a message counts as a failure too.
        EXPECT_FALSE(error.empty());
    }
}

TEST(ArchiveDamage, DirectoryCycleIsRefused) {
    // Sub points back at Dir: Dir's entry list then names Dir again.
    PlainArchive a;
    // Both folders sit in the file table and are found by their own names.
    int dirIndex = a.IndexOf("Dir");
    int subIndex = a.IndexOf("Sub");
    // A folder entry's link lies 40 bytes in, the same field the damage cases treat as a
    // subdirectory link.
    uint64_t dirLink = Archive_Le64(a.FileEntry(dirIndex) + 40);
    PlainArchive::Put64(a.FileEntry(subIndex) + 40, dirLink);
    std::string error;
    EXPECT_FALSE(Archive::OpenImage(a.image, "", false, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ArchiveDamage, DamagedMembersFailToOpenAlone) {
    // The tables are sound but a member's stored stream is not: that member
    // fails with a message, the others still read.
    PlainArchive a;
    // The entry is parsed before the edit and only its length field changes. The tables stay
    // sound, so the archive opens and the mismatch shows only when c.dat is decoded.
    ArchiveFileEntry e = Archive_ParseFileEntry(a.FileEntry(a.IndexOf("c.dat")));
    PlainArchive::Put64(a.FileEntry(a.IndexOf("c.dat")) + 48, e.size + 1);  // claims one byte more
    auto archive = Archive::OpenImage(a.image, "", false, nullptr);
    ASSERT_TRUE(archive);
    std::vector<uint8_t> got;
    std::string error;
    EXPECT_FALSE(Archive_ReadMember(*archive, "c.dat", got, &error));
    EXPECT_FALSE(error.empty());
    // The reader's message is streamed in, so a failure here shows why.
    EXPECT_TRUE(Archive_ReadMember(*archive, "Dir/a.txt", got, &error)) << error;
    EXPECT_EQ(got, std::vector<uint8_t>(500, 'a'));
    // The stored bytes of a member overwritten with noise.
    PlainArchive b;
    // A second, clean archive keeps this damage apart from the one above.
    ArchiveFileEntry bad = Archive_ParseFileEntry(b.FileEntry(b.IndexOf("a.txt")));
    // Overwrites huffmanSize bytes from the member's start (dataStart plus its dataOffset) with
    // 11, 48, 85 and so on, stepping by 37 and wrapping at 256.
    for (uint64_t i = 0; i < bad.huffmanSize; ++i) b.image[b.h.dataStart + bad.dataOffset + i] = uint8_t(i * 37 + 11);
    archive = Archive::OpenImage(b.image, "", false, nullptr);
    ASSERT_TRUE(archive);
    // The tables were untouched, so the archive opens and only the read of a.txt fails.
    EXPECT_FALSE(Archive_ReadMember(*archive, "Dir/a.txt", got, &error));
}

// Mutated archives and codec streams must never read outside their buffers;
// the sanitizers of the test build catch any that do.
TEST(ArchiveDamage, TenThousandMutationsStayInBounds) {
    // A fixed seed makes every run apply the same mutations, so a failure reproduces.
    std::mt19937 rng(99);
    std::vector<std::vector<uint8_t>> seeds;
    for (int variant = 0; variant < 4; ++variant) {
        PackOptions o;
        // The four variants cover each pairing of unkeyed or keyed with a plain or compressed
        // block. Variant 1 also uses a span of 1, and variant 3 uses Auto compression.
        o.noKey = variant % 2 == 0;
        o.compressBlock = variant >= 2;
        o.compression = variant == 3 ? PackCompression::Auto : PackCompression::LzHuffman;
        o.huffmanSpanK = variant == 1 ? 1 : 255;
        std::vector<uint8_t> image;
        std::vector<PackMember> members = {{"Dir/a.txt", std::vector<uint8_t>(2500, 'a')},
                                           {"Dir/Sub/b.bin", {1, 2, 3, 4, 5, 6, 7, 8}},
                                           {"c.dat", {'c', 'c', 'd'}}};
        ASSERT_TRUE(Pack_BuildArchive(members, o, image, nullptr));
        seeds.push_back(image);
    }
    std::vector<uint8_t> text;
    // The 20-character phrase repeats, with one byte raised by one at i = 0, 97, 194 and so on.
    // The text stays repetitive but is not strictly periodic.
    for (int i = 0; i < 3000; ++i) text.push_back(uint8_t("the quick brown fox "[i % 20] + (i % 97 == 0)));
    // Seeds 4 and 5 are bare codec streams, fed below to their own decoders.
    seeds.push_back(Archive_LzEncode(text.data(), text.size()));
    seeds.push_back(Archive_HuffmanEncode(text.data(), text.size()));

    int opened = 0;
    for (int round = 0; round < 10000; ++round) {
        // Rounds cycle through the six seeds in turn, about 1,667 mutations each.
        const size_t which = size_t(round) % seeds.size();
        std::vector<uint8_t> m = seeds[which];
        const int edits = 1 + int(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            switch (rng() % 4) {
            case 0: m[rng() % m.size()] ^= uint8_t(1u << (rng() % 8)); break;
            case 1: m[rng() % m.size()] = uint8_t(rng()); break;
            // Truncates to between 1 and the current size, never to zero, so later rng() %
            // m.size() never divides by zero.
            case 2: m.resize(rng() % m.size() + 1); break;
            default: m[rng() % std::min<size_t>(m.size(), 64)] = uint8_t(rng()); break;  // the header
            }
        }
        if (which < 4) {
            // Every third round passes true as the third argument, so both settings of that flag
            // meet mutated input.
            auto a = Archive::OpenImage(m, "", round % 3 == 0, nullptr);
            if (!a) continue;
            ++opened;
            // Reads every member plus DIR/SUB, a folder path. Results go unchecked because the
            // input is damaged; only the reads themselves are exercised.
            for (const char* path : {"Dir/a.txt", "Dir/Sub/b.bin", "c.dat", "DIR/SUB"}) {
                std::vector<uint8_t> out;
                Archive_ReadMember(*a, path, out, nullptr);
            }
            ArchiveSearch s;
            ArchiveFindRecord r;
            // The empty body just drives the search over every entry.
            for (bool ok = a->FindFirst("*", s, r); ok; ok = a->FindNext(s, r)) {
            }
        } else {
            // The output holds more than the 3000 encoded bytes, and each decoder is given its
            // size as the limit.
            std::vector<uint8_t> out(8192);
            if (which == 4)
                Archive_LzDecode(m.data(), m.size(), out.data(), out.size());
            else
                Archive_HuffmanDecode(m.data(), m.size(), out.data(), out.size());
        }
    }
    EXPECT_GT(opened, 0);  // some mutations leave a readable archive
}
