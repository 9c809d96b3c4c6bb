#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "writer/ByteWriter.h"
#include "writer/DataFileSeal.h"

// How a common-event file is laid out. lastBlock 1..5 picks the layout of an
// editor that stores blocks up to that one; the newest writes all five.
struct CommonEventWriteOptions {
    int lastBlock = 5;
    uint8_t version = 0xC9;  // 0x8F, 0x90 or 0xC9
    uint8_t closing = 0x90;  // 0x8F or 0x90
    DataFileSealOptions seal;  // seeds and UTF-8 flag; the kind letter is 'C'
};

// One record as CommonEventData::Read expects it.
void Writer_CommonEventRecord(ByteWriter& w, const CommonEventData& ce, int lastBlock = 5);
// A whole CommonEvent.dat.
std::vector<uint8_t> Writer_CommonEventFile(const std::vector<CommonEventData>& list,
                                            const CommonEventWriteOptions& options = {});
// A whole CommonEvent.dat of the records of list followed by `copies` records
// alike to copy (a game of a great many events, written quickly).
std::vector<uint8_t> Writer_CommonEventFileWithCopies(const std::vector<CommonEventData>& list,
                                                      const CommonEventData& copy, int copies,
                                                      const CommonEventWriteOptions& options = {});
// A ".common" file: magic, count, records; never scrambled.
std::vector<uint8_t> Writer_CommonExtraFile(const std::vector<CommonEventData>& list, bool utf8 = true,
                                            int lastBlock = 5);
