/*
 * Serialises common events. A record has a fixed head, its commands written by the event writer,
 * an extra byte block, and then up to four more blocks chosen by lastBlock. The file writer
 * reserves ten zero header bytes, then writes the version and record count, the records, and a
 * closing byte. It then seals the bytes with kind letter 'C'. The extra-file writer puts a magic
 * number and a count before the same records and does not seal them.
 */
#include "writer/CommonEventWriter.h"

#include "writer/EventWriter.h"

namespace {

// Writes an int32 element count, then each element through writeOne. A nested list is written by
// calling this again inside writeOne.
template <class T, class WriteOne>
void WriteList(ByteWriter& w, const std::vector<T>& list, WriteOne writeOne) {
    w.I32(static_cast<int32_t>(list.size()));
    for (const auto& v : list) writeOne(v);
}

}  // namespace

void Writer_CommonEventRecord(ByteWriter& w, const CommonEventData& ce, int lastBlock) {
    w.U8(1).I32(ce.id).U8(ce.trigger).I32(ce.conditionVar).I32(ce.conditionValue);
    w.U8(ce.optionByte1).U8(ce.optionByte2).Str(ce.name);
    Writer_EventCommands(w, ce.commands);
    w.I32(static_cast<int32_t>(ce.extraBytes.size()));
    w.Bytes(ce.extraBytes.data(), ce.extraBytes.size());
    // extraText is written only when there are extra bytes, so a record with an empty block
    // carries just the zero count.
    if (!ce.extraBytes.empty()) w.Str(ce.extraText);
    // A marker opens each block, and the last block repeats its own marker to close it. lastBlock
    // 2 writes 0x8F, the block-two lists, then 0x8F again. lastBlock 1 or less writes only 0x8E.
    if (lastBlock <= 1) {
        w.U8(0x8E);
        return;
    }
    w.U8(0x8F);

    auto str = [&](const std::string& s) { w.Str(s); };
    auto i32 = [&](int32_t v) { w.I32(v); };
    WriteList(w, ce.textList, str);
    WriteList(w, ce.byteList, [&](uint8_t v) { w.U8(v); });
    WriteList(w, ce.textLists, [&](const std::vector<std::string>& l) { WriteList(w, l, str); });
    WriteList(w, ce.intLists, [&](const std::vector<int32_t>& l) { WriteList(w, l, i32); });
    WriteList(w, ce.intList, i32);
    if (lastBlock == 2) {
        w.U8(0x8F);
        return;
    }
    w.U8(0x90);

    w.I32(ce.block3Int);
    // The slot texts are written back to back with no count before them.
    for (const auto& s : ce.slotTexts) w.Str(s);
    if (lastBlock == 3) {
        w.U8(0x90);
        return;
    }
    w.U8(0x91);

    w.Str(ce.block4Text);
    if (lastBlock == 4) {
        w.U8(0x91);
        return;
    }
    w.U8(0x92);

    w.Str(ce.block5Text).I32(ce.returnSlot).U8(0x92);
}

std::vector<uint8_t> Writer_CommonEventFile(const std::vector<CommonEventData>& list,
                                            const CommonEventWriteOptions& options) {
    return Writer_CommonEventFileWithCopies(list, CommonEventData(), 0, options);
}

std::vector<uint8_t> Writer_CommonEventFileWithCopies(const std::vector<CommonEventData>& list,
                                                      const CommonEventData& copy, int copies,
                                                      const CommonEventWriteOptions& options) {
    ByteWriter w(options.seal.utf8);
    w.Bytes(std::string(10, '\0'));
    // The count adds copies to the list size, which matches the records appended below when copies
    // is positive.
    w.U8(options.version).I32(static_cast<int32_t>(list.size()) + copies);
    for (const auto& ce : list) Writer_CommonEventRecord(w, ce, options.lastBlock);
    if (copies > 0) {
        // One record's bytes again and again: tens of thousands of records
        // are quicker copied than each written.
        ByteWriter one(options.seal.utf8);
        // The copy is encoded once into its own writer with the same UTF-8 setting. Those bytes
        // are then appended copies times, so every copy is identical, including its id.
        Writer_CommonEventRecord(one, copy, options.lastBlock);
        for (int i = 0; i < copies; ++i) w.Bytes(one.Data().data(), one.Data().size());
    }
    w.U8(options.closing);
    std::vector<uint8_t> file = w.Take();
    DataFileSealOptions seal = options.seal;
    // The kind letter is always 'C', whatever the caller's seal options hold.
    seal.kindLetter = 'C';
    Writer_SealDataFile(file, DATAFILE_STANDARD, seal);
    return file;
}

std::vector<uint8_t> Writer_CommonExtraFile(const std::vector<CommonEventData>& list, bool utf8, int lastBlock) {
    ByteWriter w(utf8);
    // This file has no header, no closing byte and no sealing: just magic, count and records.
    w.I32(utf8 ? CE_MAGIC_UTF8 : CE_MAGIC_CODEPAGE).I32(static_cast<int32_t>(list.size()));
    for (const auto& ce : list) Writer_CommonEventRecord(w, ce, lastBlock);
    return w.Take();
}
