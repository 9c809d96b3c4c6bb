/*
 * Reads one common-event record from the shared g_DataReader into this entry, block by block.
 * Block 1 holds the event's id, start condition, name and command list, and blocks 2 to 5 hold
 * further lists and texts. A byte after each block decides what happens next: a matching byte ends
 * the record, the next block's byte leads on, 0 refuses the record, and any other byte shows the
 * version warning. Each list grows only after its memory is charged through Gamedata_TakeList.
 */
#include "gamedata/CommonEventData.h"

#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"
#include "gamedata/GamedataNotice.h"
#include "catalog/MessageCatalog.h"

namespace {

// Block bytes that end a record's blocks or lead to the next one.
constexpr uint8_t CE_BLOCK1_ONLY = 0x8E;
constexpr uint8_t CE_BLOCK2 = 0x8F;
constexpr uint8_t CE_BLOCK3 = 0x90;
constexpr uint8_t CE_BLOCK4 = 0x91;
constexpr uint8_t CE_BLOCK5 = 0x92;

constexpr size_t STRING_MIN_BYTES = 4;

void ShowVersionWarning() {
    Gamedata_MessageBox(Msg_Translate("読み込み失敗"),
                        Msg_Translate("コモンイベントファイルの読み込みに失敗しました。\r\n"
                                           "データのバージョンが違う可能性があります、最新ツールでロードしてください。"),
                        GD_BOX_OK);
}

// Reads a counted list into `list` from the front; the list grows to the count
// but never shrinks.
template <class T, class ReadOne>
bool ReadIntoList(DataReader& in, std::vector<T>& list, size_t minItemBytes, ReadOne readOne) {
    // The per-item minimum lets ReadCount check the count against the bytes left.
    const int32_t n = in.ReadCount(minItemBytes);
    if (in.Failed()) return false;
    // The list grows only when the count is larger, and is charged first. With a smaller count,
    // items past it keep their values: textList reset to 11 entries with a count of 3 keeps
    // entries 3..10 empty.
    if (list.size() < static_cast<size_t>(n)) {
        if (!Gamedata_TakeList(in, n, sizeof(T))) return false;
        list.resize(static_cast<size_t>(n));
    }
    for (int32_t i = 0; i < n; ++i) list[static_cast<size_t>(i)] = readOne();
    return !in.Failed();
}

enum class Next { End, Go, Refuse };

// Block 1's byte: 0x8E ends, 0x8F/0x90 go on, anything else warns and goes on.
Next Block1Byte(uint8_t b) {
    // A 0 byte refuses the record, here and in blocks 2..4.
    if (b == 0) return Next::Refuse;
    if (b == CE_BLOCK1_ONLY) return Next::End;
    // Block 1 differs from the later blocks: an unknown byte warns but still reads block 2.
    if (b != CE_BLOCK2 && b != CE_BLOCK3) ShowVersionWarning();
    return Next::Go;
}

// Blocks 2..4: `ends` ends the record, `goes` leads to the next block, anything
// else warns and ends it.
Next BlockByte(uint8_t b, uint8_t ends, uint8_t goes) {
    if (b == 0) return Next::Refuse;
    if (b == ends) return Next::End;
    if (b == goes) return Next::Go;
    // Past block 1, an unknown byte ends the record, keeping what was read.
    ShowVersionWarning();
    return Next::End;
}

}  // namespace

bool CommonEventData::Read() {
    DataReader& in = g_DataReader;
    // The cached link data is dropped and block 2's lists are reset to their default sizes, so a
    // record that ends at block 1 leaves neither stale code nor old lists. The fields of blocks
    // 3..5 are not reset here.
    linkedCode.reset();
    lineKinds.reset();
    textList.assign(11, std::string{});
    byteList.assign(10, 0);
    textLists.assign(10, {});
    intLists.assign(10, {});
    intList.assign(5, 0);

    // Block 1: the event itself.
    if (in.ReadByte() == 0 || in.Failed()) return false;
    id = in.ReadInt();
    trigger = in.ReadByte();
    conditionVar = in.ReadInt();
    conditionValue = in.ReadInt();
    optionByte1 = in.ReadByte();
    optionByte2 = in.ReadByte();
    name = Gamedata_ReadText(in);
    const int32_t n = in.ReadCount(EventCommand_MinBytes());
    // A count of 0 refuses the record, since the list must hold at least one command.
    if (in.Failed() || n == 0) return false;
    if (!Gamedata_ReadChargedRecords(in, commands, static_cast<size_t>(n), 1, EventCommand_MemBytes(),
                                     [](EventCommand& c) { return c.Read(); }))
        return false;
    EventCommand_EndList(commands);
    const int32_t m = in.ReadCount(1);
    // The m bytes are charged before they are read. The text after them exists only when m > 0.
    if (!Gamedata_TakeList(in, m, 1)) return false;
    extraBytes = in.ReadBytes(static_cast<size_t>(m));
    if (m > 0) extraText = Gamedata_ReadText(in);
    if (in.Failed()) return false;
    Next next = Block1Byte(in.ReadByte());
    if (in.Failed() || next == Next::Refuse) return false;
    if (next == Next::End) return true;

    // Block 2: lists kept for the editor.
    auto readText = [&] { return Gamedata_ReadText(in); };
    auto readInt = [&] { return in.ReadInt(); };
    if (!ReadIntoList(in, textList, STRING_MIN_BYTES, readText)) return false;
    if (!ReadIntoList(in, byteList, 1, [&] { return in.ReadByte(); })) return false;
    const int32_t textListCount = in.ReadCount(4);
    if (in.Failed()) return false;
    // The outer list grows like ReadIntoList, then each inner list is read with its own count.
    if (textLists.size() < static_cast<size_t>(textListCount)) {
        if (!Gamedata_TakeList(in, textListCount, sizeof(textLists[0]))) return false;
        textLists.resize(static_cast<size_t>(textListCount));
    }
    for (int32_t i = 0; i < textListCount; ++i) {
        if (!ReadIntoList(in, textLists[static_cast<size_t>(i)], STRING_MIN_BYTES, readText)) return false;
    }
    const int32_t intListCount = in.ReadCount(4);
    if (in.Failed()) return false;
    if (intLists.size() < static_cast<size_t>(intListCount)) {
        if (!Gamedata_TakeList(in, intListCount, sizeof(intLists[0]))) return false;
        intLists.resize(static_cast<size_t>(intListCount));
    }
    for (int32_t i = 0; i < intListCount; ++i) {
        if (!ReadIntoList(in, intLists[static_cast<size_t>(i)], 4, readInt)) return false;
    }
    if (!ReadIntoList(in, intList, 4, readInt)) return false;
    next = BlockByte(in.ReadByte(), CE_BLOCK2, CE_BLOCK3);
    if (in.Failed() || next == Next::Refuse) return false;
    if (next == Next::End) return true;

    // Block 3: the texts of the self-variable slots.
    block3Int = in.ReadInt();
    // All SLOT_TEXTS texts are read in order, with no count in the data.
    for (auto& s : slotTexts) s = Gamedata_ReadText(in);
    next = BlockByte(in.ReadByte(), CE_BLOCK3, CE_BLOCK4);
    if (in.Failed() || next == Next::Refuse) return false;
    if (next == Next::End) return true;

    // Block 4.
    block4Text = Gamedata_ReadText(in);
    next = BlockByte(in.ReadByte(), CE_BLOCK4, CE_BLOCK5);
    if (in.Failed() || next == Next::Refuse) return false;
    if (next == Next::End) return true;

    // Block 5: the return slot. Its closing byte only warns, 0 included.
    block5Text = Gamedata_ReadText(in);
    returnSlot = in.ReadInt();
    const uint8_t last = in.ReadByte();
    if (in.Failed()) return false;
    // The closing byte never refuses the record: 0 or any other value only warns, and the record
    // is kept.
    if (last != CE_BLOCK5) ShowVersionWarning();
    return true;
}
