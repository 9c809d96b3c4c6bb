/*
 * Builds Game.dat. It writes a zeroed header, then the option bytes, the texts, a closing-offset
 * field, the hidden-text length, the 16-bit values, two offset tables, the hidden bytes and the
 * closing byte. Fields that depend on later sizes are written as zero first and patched
 * afterwards. The file is then sealed with the Game.dat layout.
 */
#include "writer/GameDatWriter.h"

#include "data/TextEncoding.h"
#include "gamedata/GameData.h"
#include "writer/ByteWriter.h"

GameDatFields Writer_DefaultGameDat() {
    GameData defaults;
    defaults.SetDefaults();
    GameDatFields fields;
    fields.options = defaults.options;
    fields.texts = defaults.texts;
    fields.values = defaults.values;
    return fields;
}

std::vector<uint8_t> Writer_BuildGameDat(const GameDatFields& fields) {
    // Texts are stored in the code page of the file's own language setting.
    int language = fields.options.size() > OPT_LANGUAGE ? static_cast<int8_t>(fields.options[OPT_LANGUAGE]) : 1;
    if (language < 1)
        language = 1;
    ByteWriter w(fields.seal.utf8, Text_LocaleForLanguage(language));
    for (int i = 0; i < 10; ++i)
        w.U8(0);
    w.I32(static_cast<int32_t>(fields.options.size()));
    w.Bytes(fields.options.data(), fields.options.size());
    w.I32(static_cast<int32_t>(fields.texts.size()));
    for (size_t i = 0; i < fields.texts.size(); ++i)
        w.Str(i == 2 ? std::string() : fields.texts[i]);
    const size_t closingField = w.Size();
    w.I32(0);
    const int32_t length = static_cast<int32_t>(fields.hiddenText.size());
    w.I32(length);
    w.I32(static_cast<int32_t>(fields.values.size()));
    for (int16_t v : fields.values)
        w.I16(v);
    const size_t tableFields = w.Size();
    w.I32(0).I32(0);

    // The hidden bytes sit after the two tables; entry pairs add up to their offsets.
    const size_t table1 = w.Size();
    // Each table holds one 16-bit entry per hidden byte, so each is twice the text's length.
    const size_t table2 = table1 + 2 * fields.hiddenText.size();
    const size_t hidden = table2 + 2 * fields.hiddenText.size();
    for (int32_t i = 0; i < length; ++i)
        w.I16(static_cast<int16_t>(i * 37 + 5));
    for (int32_t i = 0; i < length; ++i)
        w.I16(static_cast<int16_t>(static_cast<uint16_t>(hidden + i - (i * 37 + 5))));
    w.Bytes(fields.hiddenText);
    // This is patched just before the closing byte is appended, so the field holds that byte's
    // offset.
    w.PatchI32(closingField, static_cast<int32_t>(w.Size()));
    w.PatchI32(tableFields, static_cast<int32_t>(table1));
    w.PatchI32(tableFields + 4, static_cast<int32_t>(table2));
    w.U8(fields.closingByte);

    std::vector<uint8_t> file = w.Take();
    Writer_SealDataFile(file, DATAFILE_GAMEDAT, fields.seal);
    return file;
}
