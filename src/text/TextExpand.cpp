#include "text/TextExpand.h"

#include <algorithm>
#include <array>
#include <forward_list>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "catalog/MessageCatalog.h"
#include "data/TextUtil.h"
#include "gamedata/Database.h"
#include "interpreter/GameVariables.h"
#include "interpreter/VarCode.h"
#include "interpreter/WorkMeter.h"
#include "platform/Format.h"
#include "platform/ScriptWork.h"
#include "text/EncodedText.h"
#include "text/TextServices.h"

namespace {

// Coded numbers are int32; values from scripts may push them past it, so they
// are formed in 64 bits and saturated (the store then reports the number).
int32_t CodedNumber(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The message for a code whose "]" is missing.
const char* MissingBracketMessage(int32_t kind) {
    if (kind > CODE_VAR && kind < CODE_STRING) return Msg_Translate("エラー：\\v?の「]」が見つかりません");
    switch (kind) {
        case CODE_VAR: return Msg_Translate("エラー：\\v[の「]」が見つかりません");
        case CODE_STRING: return Msg_Translate("エラー：\\sの「]」が見つかりません");
        case CODE_SELF: return Msg_Translate("エラー：\\selfの「]」が見つかりません");
        case CODE_COMMON_SELF: return Msg_Translate("エラー：\\cselfの「]」が見つかりません");
        case CODE_SYS: return Msg_Translate("エラー：\\sysの「]」が見つかりません");
        case CODE_SYS_STRING: return Msg_Translate("エラー：\\sysSの「]」が見つかりません");
        case CODE_USER_DB:
        case CODE_VARIABLE_DB:
        case CODE_SYSTEM_DB: return Msg_Translate("エラー：\\?dbの「]」が見つかりません");
        case CODE_PICTURE_TEXT: return Msg_Translate("エラー：\\pic[の「]」が見つかりません");
        case CODE_COLOUR: return Msg_Translate("エラー：\\cの「]」が見つかりません");
        case CODE_FONT: return Msg_Translate("エラー：\\fontの「]」が見つかりません");
        case CODE_FONT_SIZE: return Msg_Translate("エラー：\\fの「]」が見つかりません");
        case CODE_LINE_HEIGHT: return Msg_Translate("エラー：\\mの「]」が見つかりません");
        case CODE_LETTER_SPACING: return Msg_Translate("エラー：\\-の「]」が見つかりません");
        case CODE_SPEED: return Msg_Translate("エラー：\\spの「]」が見つかりません");
        case CODE_LINE_GAP: return Msg_Translate("エラー：\\spaceの「]」が見つかりません");
        case CODE_ICON:
        case CODE_ICON_SHARP: return Msg_Translate("エラー：\\iの「]」が見つかりません");
        case CODE_MOVE_X: return Msg_Translate("エラー：\\mxの「]」が見つかりません");
        case CODE_MOVE_Y: return Msg_Translate("エラー：\\myの「]」が見つかりません");
        case CODE_SET_X: return Msg_Translate("エラー：\\axの「]」が見つかりません");
        case CODE_SET_Y: return Msg_Translate("エラー：\\ayの「]」が見つかりません");
        case CODE_EDGE_WIDTH: return Msg_Translate("エラー：\\wE[の「]」が見つかりません");
        case CODE_EDGE_COLOUR: return Msg_Translate("エラー：\\cE[の「]」が見つかりません");
        case CODE_SHADOW_COLOUR: return Msg_Translate("エラー：\\cS[の「]」が見つかりません");
        case CODE_ICON_SIZE: return Msg_Translate("エラー：\\isize[の「]」が見つかりません");
        case CODE_LINE_START_X: return Msg_Translate("エラー：\\bx[の「]」が見つかりません");
        case CODE_FONT_GROW: return Msg_Translate("エラー：\\f+[の「]」が見つかりません");
        default: return "";
    }
}

// Length of the fixed characters of a code that carries a number, up to and
// including its "["; 0 for codes without a number.
size_t NumberedPrefix(int32_t kind) {
    if (kind > CODE_VAR && kind < CODE_STRING) return 4;
    switch (kind) {
        case CODE_VAR: case CODE_STRING: case CODE_COLOUR: case CODE_FONT_SIZE: case CODE_LINE_HEIGHT:
        case CODE_LETTER_SPACING: case CODE_ICON: return 3;
        case CODE_SPEED: case CODE_MOVE_X: case CODE_MOVE_Y: case CODE_SET_X: case CODE_SET_Y: case CODE_ICON_SHARP:
        case CODE_EDGE_COLOUR: case CODE_EDGE_WIDTH: case CODE_SHADOW_COLOUR: case CODE_LINE_START_X:
        case CODE_FONT_GROW: return 4;
        case CODE_SYS: case CODE_PICTURE_TEXT: return 5;
        case CODE_SELF: case CODE_FONT: case CODE_SYS_STRING: return 6;
        case CODE_COMMON_SELF: case CODE_LINE_GAP: case CODE_ICON_SIZE: return 7;
        default: return 0;
    }
}

void ReportMissingBracket(int32_t kind) { Text_Report(MissingBracketMessage(kind), Text_Location(), ""); }

std::string Decimal(int32_t value) { return std::to_string(value); }

// The value of a code that says a number: a variable of a set, a self
// variable, a common event's number, a system value.
std::string NumberValue(int32_t kind, int32_t n, int32_t eventId, int32_t commonEventId, int32_t mapId) {
    if (kind >= CODE_VAR && kind < CODE_STRING) {
        const int64_t set = kind - CODE_VAR;
        return Decimal(g_Variables.ReadInt(CodedNumber(2'000'000 + set * 100'000 + int64_t{n})));
    }
    switch (kind) {
        case CODE_SELF:
            g_Variables.mapIdOverride = mapId;
            return Decimal(g_Variables.ReadInt(CodedNumber(1'000'000 + int64_t{eventId} * 10 + n)));
        case CODE_COMMON_SELF:
            return Decimal(g_Variables.ReadInt(CodedNumber(15'000'000 + int64_t{commonEventId} * 100 + n)));
        case CODE_SYS: return Text_IntToString(g_Variables.ReadInt(CodedNumber(9'000'000 + int64_t{n})));
        default: return std::string();
    }
}

// A run of bytes the tail shows: the text being expanded, a string
// variable's value read in place, or bytes the expansion made. Its places of
// "]" and ":" are found once, however many times the tail shows it.
struct ExpandSource {
    std::string owned;
    std::string_view bytes;
    std::vector<uint32_t> brackets, colons;  // ascending offsets
    // Runs of at least SKIP_RUN bytes of white space (class 0) and of "0"
    // (class 1), found on the first number read that meets one, as [begin,
    // end) pairs: a number read skips them whole however often it is read.
    mutable std::vector<std::pair<uint32_t, uint32_t>> runs[2];
    mutable bool runsFound[2] = {false, false};
    // Finding a class's runs walks the text once, charged the first time a
    // read meets a long run; a text whose CRs were taken out is charged as
    // the text it was (its bytes and the CRs).
    mutable bool runsCharged[2] = {false, false};
    size_t droppedCrs = 0;
};

// A number read skips white space and then leading zeros: runs of these
// shorter than this are walked, longer ones jumped.
constexpr size_t SKIP_RUN = 32;
enum { SKIP_SPACE = 0, SKIP_ZERO = 1 };
bool Skipped(int which, char ch) { return which == SKIP_ZERO ? ch == '0' : ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// The expansion's own count of the work it does, charged to the frame's
// meter when it ends (in one charge): bytes walked one at a time and the
// places the scan looked at closely, bytes searched for "]" and ":" and the
// places noted, texts copied, and the pieces and codes handled.
struct ExpandWork {
    uint64_t scanned = 0;
    uint64_t passed = 0;  // bytes the scan for codes passed
    uint64_t looked = 0;
    uint64_t searched = 0;
    uint64_t marks = 0;
    uint64_t copyUnits = 0;
    uint64_t steps = 0;
    uint64_t ownBytes = 0;  // the memory its tails took for themselves
    void Copied(size_t bytes) { copyUnits += Interp_TextCopyUnits(bytes); }
    ~ExpandWork() {
        ScriptWork_Charge(steps * INTERP_EXPAND_STEP_UNITS + marks * INTERP_EXPAND_MARK_UNITS +
                          looked * INTERP_EXPAND_LOOK_UNITS + copyUnits + Interp_ExpandOwnUnits(ownBytes) +
                          ScriptWork_UnitsOfBytes(scanned, INTERP_SCAN_BYTES_PER_UNIT) + Interp_ExpandPassUnits(passed) +
                          ScriptWork_UnitsOfBytes(searched, INTERP_TEXT_COPY_BYTES_PER_UNIT));
    }
};

// The text from the code being expanded to the end, as the codes after it
// have already left it. It is a stack of pieces of sources, the front piece
// last, so a value put in front costs a piece, not its bytes: a long value
// pushed further back by the codes before it, and then cut at the
// expansion bound, is never copied. Places are counted from the tail's bottom
// (`bottom_` up to `top_`), which putting bytes in front or taking them off
// does not move; each piece keeps the highest place of a "]" and a ":" in it
// or behind it, so a search from the front stops at the first piece it needs.
//
// The CRs of the text are taken out before its codes are handled (each is
// dropped whatever surrounds it, and a code sees only the text after it, from
// which the CRs after it are gone either way), so the text's bytes between
// them lie in one piece. The units stay those of a CR handled as a code: its
// piece put in front (the bytes up to the next code, the CR first, walked as
// a number read walks them), the bound checked with it, the CR taken off (the
// rest walked again). Every charge a piece's bytes draw is drawn for the
// part of a piece between two CRs (a "part"), as when each CR began a piece
// of its own: a walk stops at a part's end, and pieces put in front, taken
// off or cut away are counted by their parts.
class ExpandTail {
public:
    // Room for the pieces of a text of a few codes (about two a code), taken once.
    ExpandTail(ExpandWork& work, size_t codes) : work_(work) { pieces_.reserve(std::min<size_t>(2 * codes + 2, 64)); }
    // What it took for itself: its pieces' room and the sources it made
    // (each a node of its list; a value short enough sits inside it).
    ~ExpandTail() {
        work_.ownBytes += pieces_.capacity() * sizeof(Piece) + madeCount_ * (sizeof(ExpandSource) + 2 * sizeof(void*));
    }
    ExpandTail(const ExpandTail&) = delete;
    ExpandTail& operator=(const ExpandTail&) = delete;

    // The text without its CRs, and where each was in it (ascending, each
    // place once): its pieces end their parts there.
    void SetDroppedCrs(const ExpandSource* whole, const std::vector<uint32_t>* bounds) {
        whole_ = whole;
        bounds_ = bounds;
    }

    size_t Size() const { return static_cast<size_t>(top_ - bottom_); }

    // Bytes of `source` from `b` to `e`, put in front.
    void PushFront(const ExpandSource& source, size_t b, size_t e) {
        if (e <= b) return;
        ++work_.steps;
        pieces_.push_back(
            Piece{&source, static_cast<uint32_t>(b), static_cast<uint32_t>(e), top_, {-1, -1}, {-1, -1}, 0, 0});
        top_ += static_cast<int64_t>(e - b);
        Recount(pieces_.size() - 1, e, nullptr, true);
    }
    // Bytes of the text from `b` to `e`, put in front where a code begins.
    // `e` is where the code handled before it began, or where a CR was (the
    // place's number among the CRs' places, `cr`; npos for a code), where
    // the front piece of the text goes on: the bytes join it.
    void PushText(size_t b, size_t e, size_t cr) {
        if (e <= b) return;
        if (cr == std::string::npos || !JoinsFront(e)) {
            PushFront(*whole_, b, e);
            return;
        }
        ++work_.steps;
        JoinFront(b, e, cr, true);
    }
    // A CR where the text from `b` to `e` (the next code, or a CR) begins:
    // the units of its piece put in front with the bytes up to the next
    // code, of the bound checked with it on top and of the CR taken off, and
    // the bytes joined to the front piece. True when the bound cut the tail.
    bool PassCr(size_t b, size_t e, size_t cr, size_t limit) {
        ++work_.steps;
        for (const int which : {SKIP_SPACE, SKIP_ZERO}) ChargeWalk(*whole_, which, b, e, true);
        if (e > b) {
            if (cr != std::string::npos && JoinsFront(e)) {
                JoinFront(b, e, cr, false);
            } else {
                pieces_.push_back(Piece{whole_, static_cast<uint32_t>(b), static_cast<uint32_t>(e), top_, {-1, -1},
                                        {-1, -1}, 0, 0});
                top_ += static_cast<int64_t>(e - b);
                Recount(pieces_.size() - 1, e, nullptr, false);
            }
        }
        const bool cut = KeepFront(limit, 1);
        ++work_.steps;
        // Taking the CR off leaves the rest of its piece (as the bound left
        // it), walked again.
        if (e > b && !pieces_.empty() && pieces_.back().source == whole_ && pieces_.back().b == b) {
            const size_t to = std::min<size_t>(e, pieces_.back().e);
            for (const int which : {SKIP_SPACE, SKIP_ZERO}) ChargeWalk(*whole_, which, b, to, false);
        }
        return cut;
    }
    // Bytes made by the expansion, copied into a source of their own.
    void PushFront(std::string_view bytes) {
        if (bytes.empty()) return;
        ExpandSource& source = NewSource();
        source.owned.assign(bytes);
        source.bytes = source.owned;
        work_.Copied(bytes.size());
        Mark(source, work_);
        PushFront(source, 0, source.bytes.size());
    }
    void DropFront(size_t n) {
        n = std::min(n, Size());
        while (n > 0) {
            Piece& front = pieces_.back();
            const size_t length = front.e - front.b;
            const size_t to = front.b + std::min(n, length);
            // A part taken off whole costs a step, and so does one cut into.
            work_.steps += InnerBounds(front, front.b, to) + (to == front.e ? 1 : 0);
            if (length <= n) {
                n -= length;
                top_ -= static_cast<int64_t>(length);
                pieces_.pop_back();
                continue;
            }
            top_ -= static_cast<int64_t>(n);
            const bool partStarts = IsInnerBound(front, to);
            front.b = to;
            front.partsLo = static_cast<uint32_t>(std::upper_bound(Parts(front).first, Parts(front).second, to) - bounds_->begin());
            // The part cut into is walked again (where it ends the piece, as
            // the piece's bytes are counted anew).
            if (partStarts) {
                Recount(pieces_.size() - 1, front.e, nullptr, false);
            } else if (PartEnd(front, to) == front.e) {
                ++work_.steps;
                Recount(pieces_.size() - 1, front.e, nullptr, true);
            } else {
                Recount(pieces_.size() - 1, front.e, nullptr, false);
                ++work_.steps;
                ChargeWalks(front, to);
            }
            n = 0;
        }
    }
    // The first place at or after `from` that holds c (']' or ':'), or npos.
    size_t Find(char c, size_t from) const {
        if (from >= Size()) return std::string::npos;
        const int which = c == ']' ? 0 : 1;
        const int64_t place = top_ - 1 - static_cast<int64_t>(from);
        const size_t k = PieceAt(place);
        const Piece& piece = pieces_[k];
        const std::vector<uint32_t>& marks = which == 0 ? piece.source->brackets : piece.source->colons;
        const size_t offset = piece.e - 1 - static_cast<size_t>(place - piece.lo);
        const auto it = std::lower_bound(marks.begin(), marks.end(), offset);
        int64_t found = -1;
        if (it != marks.end() && *it < piece.e) {
            found = piece.lo + static_cast<int64_t>(piece.e - 1 - *it);
        } else if (k > 0) {
            found = pieces_[k - 1].highest[which];
        }
        if (found < bottom_) return std::string::npos;
        return static_cast<size_t>(top_ - 1 - found);
    }
    // Text_ParseNumber on the bytes from `from`. White space and leading
    // zeros change nothing but where the digits begin, so their runs are
    // jumped (a value of megabytes of spaces read by a thousand codes is
    // walked by none); past ten digits the value is saturated whatever
    // follows, so a read looks at a bounded number of bytes.
    int32_t ParseNumber(size_t from) const {
        if (from >= Size()) return 0;
        int64_t place = SkipFrom(top_ - 1 - static_cast<int64_t>(from), SKIP_SPACE);
        if (place < bottom_) return 0;
        bool negative = false;
        const char sign = ByteAt(place);
        if (sign == '+' || sign == '-') {
            negative = sign == '-';
            if (--place < bottom_) return 0;
        }
        place = SkipFrom(place, SKIP_ZERO);
        if (place < bottom_) return 0;
        int64_t value = 0;
        Walk(static_cast<size_t>(top_ - 1 - place), [&](char ch) {
            if (ch < '0' || ch > '9') return false;
            value = value * 10 + (ch - '0');
            return value < 10'000'000'000LL;
        });
        if (negative) value = -value;
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    // Keeps at most `limit` bytes from the front, `above` of them bytes on
    // top that are not in the tail (a CR about to be taken off); true when
    // something was cut. Bytes past the limit can never reach the result,
    // which is cut there too.
    bool KeepFront(size_t limit, size_t above = 0) {
        if (Size() + above <= 2 * limit) return false;
        const int64_t bottom = top_ - static_cast<int64_t>(limit - above);
        size_t gone = 0;
        uint64_t parts = 0;
        while (gone < pieces_.size() &&
               pieces_[gone].lo + static_cast<int64_t>(pieces_[gone].e - pieces_[gone].b) <= bottom) {
            parts += 1 + InnerBounds(pieces_[gone], pieces_[gone].b, pieces_[gone].e);
            ++gone;
        }
        pieces_.erase(pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(gone));
        if (!pieces_.empty()) {
            Piece& back = pieces_.front();
            if (back.lo < bottom) {
                const size_t e = back.e - static_cast<size_t>(bottom - back.lo);
                // The parts of it wholly under the bound go with the pieces.
                parts += InnerBounds(back, e - 1, back.e);
                back.e = e;
                back.partsHi = static_cast<uint32_t>(std::lower_bound(Parts(back).first, Parts(back).second, e) - bounds_->begin());
                back.lo = bottom;
            }
        }
        work_.steps += parts + 1;
        bottom_ = bottom;
        return true;
    }
    // The first `limit` bytes from the front, appended to `out`.
    void AppendFront(size_t limit, std::string& out) const {
        const size_t base = out.size();
        const size_t length = std::min(limit, Size());
        out.reserve(base + length);
        for (size_t k = pieces_.size(); k-- > 0 && out.size() - base < limit;) {
            const Piece& piece = pieces_[k];
            out.append(piece.source->bytes.substr(piece.b, std::min<size_t>(piece.e - piece.b, limit - (out.size() - base))));
        }
        work_.Copied(out.size() - base);
    }

    // Finds the places of "]" and ":" in a source: a search for each that
    // skips the bytes between at the speed of a copy.
    static void Mark(ExpandSource& source, ExpandWork& work) {
        const std::string_view bytes = source.bytes;
        for (const char c : {']', ':'}) {
            std::vector<uint32_t>& marks = c == ']' ? source.brackets : source.colons;
            for (size_t at = bytes.find(c); at != std::string_view::npos; at = bytes.find(c, at + 1))
                marks.push_back(static_cast<uint32_t>(at));
            work.marks += marks.size();
            work.searched += bytes.size();
        }
    }

private:
    struct Piece {
        const ExpandSource* source;
        // The bytes of the source shown (a source's offsets fit 32 bits, as
        // its marks do; so a piece fits a cache line).
        uint32_t b, e;
        int64_t lo;          // the place of its last byte
        int64_t highest[2];  // of a "]" and a ":" here or behind; -1 for none
        int64_t kept[2];     // of a byte not skipped (SKIP_*) here or behind; -1 for none
        // The CRs' places strictly inside its bytes, where its parts begin:
        // (*bounds_)[partsLo] up to partsHi.
        uint32_t partsLo, partsHi;
    };

    // The places of "]" and ":" and of the first bytes not skipped in the
    // piece's bytes from its start to `to`; behind them, those of `behind`
    // (the piece as it was) or of the piece below. `charge`: the walks are
    // charged (the bytes are one part).
    void Recount(size_t k, size_t to, const Piece* behind, bool charge) {
        Piece& piece = pieces_[k];
        const Piece* below = behind != nullptr ? behind : k > 0 ? &pieces_[k - 1] : nullptr;
        const int64_t top = piece.lo + static_cast<int64_t>(piece.e - 1);
        for (int which = 0; which < 2; ++which) {
            const std::vector<uint32_t>& marks = which == 0 ? piece.source->brackets : piece.source->colons;
            const auto it = std::lower_bound(marks.begin(), marks.end(), piece.b);
            if (it != marks.end() && *it < to) {
                piece.highest[which] = top - static_cast<int64_t>(*it);
            } else {
                piece.highest[which] = below != nullptr ? below->highest[which] : -1;
            }
            const size_t o = Past(*piece.source, which, piece.b, to, charge);
            if (o < to) {
                piece.kept[which] = top - static_cast<int64_t>(o);
            } else {
                piece.kept[which] = below != nullptr ? below->kept[which] : -1;
            }
        }
    }

    // The front piece of the text goes on at `e` (where a CR was).
    bool JoinsFront(size_t e) const {
        return !pieces_.empty() && pieces_.back().source == whole_ && pieces_.back().b == e;
    }
    // The text's bytes from `b` to `e` joined to the front piece, a part
    // of their own (walked, when `charge`); `e` is CR place number `cr`.
    void JoinFront(size_t b, size_t e, size_t cr, bool charge) {
        Piece& front = pieces_.back();
        const Piece was = front;
        front.b = b;
        front.partsLo = static_cast<uint32_t>(cr);
        if (was.partsLo == was.partsHi) front.partsHi = static_cast<uint32_t>(cr + 1);
        top_ += static_cast<int64_t>(e - b);
        // Its places of its old bytes stay: its last byte's place is its bottom.
        Recount(pieces_.size() - 1, e, &was, charge);
    }
    // The CRs' places inside the piece (none but in a piece of the text).
    using Places = std::vector<uint32_t>::const_iterator;
    std::pair<Places, Places> Parts(const Piece& piece) const {
        return {bounds_->begin() + piece.partsLo, bounds_->begin() + piece.partsHi};
    }
    // How many of them lie after `from` and at or before `to`.
    size_t InnerBounds(const Piece& piece, size_t from, size_t to) const {
        if (piece.partsLo == piece.partsHi || to <= from) return 0;
        const auto [begin, end] = Parts(piece);
        const auto first = std::upper_bound(begin, end, static_cast<uint32_t>(from));
        return static_cast<size_t>(std::upper_bound(first, end, static_cast<uint32_t>(to)) - first);
    }
    bool IsInnerBound(const Piece& piece, size_t at) const {
        if (piece.partsLo == piece.partsHi) return false;
        const auto [begin, end] = Parts(piece);
        return std::binary_search(begin, end, static_cast<uint32_t>(at));
    }
    // The end of the part of the piece that begins at or holds `from`.
    size_t PartEnd(const Piece& piece, size_t from) const {
        if (piece.partsLo == piece.partsHi) return piece.e;
        const auto [begin, end] = Parts(piece);
        const auto it = std::upper_bound(begin, end, static_cast<uint32_t>(from));
        return it == end ? piece.e : *it;
    }
    // The walks of both classes over the part that begins at `from`.
    void ChargeWalks(const Piece& piece, size_t from) const {
        for (const int which : {SKIP_SPACE, SKIP_ZERO}) ChargeWalk(*piece.source, which, from, PartEnd(piece, from), false);
    }
    // The units of a walk of the bytes from j to e (after a CR when `cr`)
    // to the first byte not skipped: the bytes looked at, up to SKIP_RUN;
    // past them the noted run is looked up (a step, and the runs' finding
    // once).
    void ChargeWalk(const ExpandSource& source, int which, size_t j, size_t e, bool cr) const {
        const size_t length = e - j + (cr ? 1 : 0);
        const size_t stop = std::min(length, SKIP_RUN);
        for (size_t x = 0; x < stop; ++x) {
            ++work_.scanned;
            const char ch = cr ? (x == 0 ? '\r' : source.bytes[j + x - 1]) : source.bytes[j + x];
            if (!Skipped(which, ch)) return;
        }
        if (stop >= length) return;
        ChargeRuns(source, which);
    }
    // The first offset from j, before e, of a byte of the source not
    // skipped (e for none). It walks SKIP_RUN bytes at most and looks the
    // long runs up; `charge`: its walk is charged (the bytes are one part).
    size_t Past(const ExpandSource& source, int which, size_t j, size_t e, bool charge) const {
        const size_t start = j;
        const size_t stop = std::min(e, j + SKIP_RUN);
        for (; j < stop; ++j) {
            if (!Skipped(which, source.bytes[j])) {
                if (charge) work_.scanned += j - start + 1;
                return j;
            }
        }
        if (charge) work_.scanned += j - start;
        if (j >= e) return e;
        // SKIP_RUN skipped bytes in a row lie in a run noted whole.
        if (charge) ChargeRuns(source, which);
        const auto& runs = Runs(source, which);
        const auto it = std::upper_bound(runs.begin(), runs.end(), static_cast<uint32_t>(j - 1),
                                         [](uint32_t at, const std::pair<uint32_t, uint32_t>& run) { return at < run.first; });
        if (it == runs.begin()) {
            for (; j < e && Skipped(which, source.bytes[j]); ++j) {
                if (charge) ++work_.scanned;
            }
            return j;
        }
        return std::min<size_t>(std::prev(it)->second, e);
    }
    // A run looked up: a step, and the runs' finding the first time.
    void ChargeRuns(const ExpandSource& source, int which) const {
        ++work_.steps;
        if (!source.runsCharged[which]) {
            source.runsCharged[which] = true;
            work_.scanned += source.bytes.size() + source.droppedCrs;
        }
    }
    static const std::vector<std::pair<uint32_t, uint32_t>>& Runs(const ExpandSource& source, int which) {
        auto& runs = source.runs[which];
        if (source.runsFound[which]) return runs;
        source.runsFound[which] = true;
        const std::string_view bytes = source.bytes;
        for (size_t i = 0; i < bytes.size();) {
            if (!Skipped(which, bytes[i])) {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < bytes.size() && Skipped(which, bytes[end])) ++end;
            if (end - i >= SKIP_RUN) runs.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(end));
            i = end;
        }
        return runs;
    }
    // The place of the first byte not skipped at `place` or behind it; below
    // bottom_ when there is none. The walk is charged to the end of its part.
    int64_t SkipFrom(int64_t place, int which) const {
        const size_t k = PieceAt(place);
        const Piece& piece = pieces_[k];
        const size_t from = piece.e - 1 - static_cast<size_t>(place - piece.lo);
        const size_t partEnd = PartEnd(piece, from);
        if (partEnd < piece.e) ChargeWalk(*piece.source, which, from, partEnd, false);
        const size_t o = Past(*piece.source, which, from, piece.e, partEnd == piece.e);
        if (o < piece.e) return piece.lo + static_cast<int64_t>(piece.e - 1 - o);
        return k > 0 ? pieces_[k - 1].kept[which] : -1;
    }
    char ByteAt(int64_t place) const {
        const Piece& piece = pieces_[PieceAt(place)];
        return piece.source->bytes[piece.e - 1 - static_cast<size_t>(place - piece.lo)];
    }
    // The piece that holds a place. The places asked nearly all lie in the
    // front pieces (a code, its number and its "]"), so the search gallops
    // from the front: it costs the pieces it passes, not the tail's length
    // (a search of the whole tail misses the cache at every step of a tail
    // of millions of pieces).
    size_t PieceAt(int64_t place) const {
        const auto after = [](int64_t p, const Piece& piece) { return p < piece.lo; };
        size_t bound = pieces_.size(), step = 1;
        while (true) {
            const size_t probe = bound > step ? bound - step : 0;
            if (probe == 0 || pieces_[probe].lo <= place) {
                const auto it = std::upper_bound(pieces_.begin() + static_cast<std::ptrdiff_t>(probe),
                                                 pieces_.begin() + static_cast<std::ptrdiff_t>(bound), place, after);
                return static_cast<size_t>(it - pieces_.begin()) - 1;
            }
            bound = probe;
            step *= 2;
        }
    }
    // Calls f on each byte from `from` towards the back while it returns true.
    template <typename F>
    void Walk(size_t from, F f) const {
        if (from >= Size()) return;
        uint64_t seen = 0;
        const int64_t place = top_ - 1 - static_cast<int64_t>(from);
        for (size_t k = PieceAt(place) + 1; k-- > 0;) {
            const Piece& piece = pieces_[k];
            size_t j = piece.b;
            if (place < piece.lo + static_cast<int64_t>(piece.e - piece.b)) j = piece.e - 1 - static_cast<size_t>(place - piece.lo);
            for (; j < piece.e; ++j) {
                ++seen;
                if (!f(piece.source->bytes[j])) {
                    work_.scanned += seen;
                    return;
                }
            }
        }
        work_.scanned += seen;
    }

    ExpandWork& work_;
    std::vector<Piece> pieces_;
    std::forward_list<ExpandSource> made_;  // none made for a text without codes
    size_t madeCount_ = 0;
    ExpandSource& NewSource() {
        ++madeCount_;
        return made_.emplace_front();
    }
    int64_t bottom_ = 0, top_ = 0;
    const ExpandSource* whole_ = nullptr;        // the text, once its CRs are out
    const std::vector<uint32_t>* bounds_ = nullptr;  // where they were
};

// The values of the codes met in one expansion. A string variable is read in
// place, up to its first NUL and the expansion bound, and its marks found
// once; a system string or a picture's text is asked once, as nothing an
// expansion does changes them. Expansions joined into one text stand
// together (see ExpandJoin): a database read that moves cells copies the
// cells read in place by every one of them.
class ExpandValues {
public:
    ExpandValues(ExpandWork& work, int32_t eventId, int32_t commonEventId, int32_t mapId)
        : work_(work), eventId_(eventId), commonEventId_(commonEventId), mapId_(mapId), below_(standing_) {
        standing_ = this;
    }
    ~ExpandValues() { standing_ = below_; }
    ExpandValues(const ExpandValues&) = delete;
    ExpandValues& operator=(const ExpandValues&) = delete;

    // A text held in place, taken whole up to the expansion bound, its marks
    // found once however many codes bring it.
    const ExpandSource* Whole(const std::string* text, bool variableDb = false) {
        const auto it = stored_.find(std::make_pair(text, true));
        if (it != stored_.end()) return it->second;
        ExpandSource& whole = sources_.emplace_front();
        whole.bytes = std::string_view(*text).substr(0, TEXT_EXPAND_LIMIT);
        ExpandTail::Mark(whole, work_);
        stored_[std::make_pair(text, true)] = &whole;
        if (variableDb) variableDbCells_.emplace_back(text, &whole);
        return &whole;
    }

    // A database cell's text (or a string variable's, where the coded number
    // lands on one) in place, with the read's lengthening and reports; the
    // error text where the read gives it; null where only a copy is read.
    const std::string* PeekCell(int32_t code) {
        static const std::string kError(VAR_ERROR_TEXT);
        if (code >= VAR_USER_DB_FIRST) {
            const VarDbCell cell = Var_DecodeDbCell(code);
            if (cell.which < 0) return &kError;
            if (cell.which == DB_KIND_VARIABLE) BeforeLengthening(cell.type, cell.data);
            const std::string* text = VarDb_PeekString(cell, nullptr);
            return text == nullptr ? &kError : text;
        }
        if (code >= VAR_RETIRED_FIRST && code <= VAR_RETIRED_LAST) return nullptr;
        return g_Variables.PeekString(code);
    }

    // Puts the value of a value code in front of the tail.
    void PushValue(ExpandTail& tail, int32_t kind, int32_t n) {
        const ExpandSource* source = nullptr;
        if (kind == CODE_STRING || kind == CODE_COMMON_SELF) source = Stored(kind, n);
        if (kind == CODE_SYS_STRING) {
            const int32_t code = CodedNumber(9'900'000 + int64_t{n});
            if (code >= VAR_SYSTEM_STRING_FIRST && code <= VAR_SYSTEM_STRING_LAST) source = Asked(kind, code);
        }
        if (kind == CODE_PICTURE_TEXT) source = Asked(kind, n);
        if (source != nullptr) {
            tail.PushFront(*source, 0, source->bytes.size());
            return;
        }
        const std::string value = ValueText(kind, n);
        tail.PushFront(std::string_view(value).substr(0, TEXT_EXPAND_LIMIT));
    }

private:
    // A read of a row the variable database lacks lengthens the type. Rows
    // moved keep their texts where they are, unless a row is short of the
    // type's texts and gets them then: the cells read in place so far are
    // copied first (a type is found whole once an expansion).
    void BeforeLengthening(int type, int data) {
        bool held = false;
        for (const ExpandValues* values = standing_; values != nullptr; values = values->below_)
            held = held || !values->variableDbCells_.empty();
        if (!held || type < 0 || type >= static_cast<int>(g_VariableDB.tables.size())) return;
        const DBTable& table = g_VariableDB.tables[static_cast<size_t>(type)];
        if (data < static_cast<int>(table.rows.size()) || !shapedTypes_.insert(type).second) return;
        const size_t texts = static_cast<size_t>(table.StringItemCount());
        const bool whole = std::all_of(table.rows.begin(), table.rows.end(),
                                       [&](const DBRecord& row) { return row.strings.size() == texts; });
        if (whole) return;
        for (ExpandValues* values = standing_; values != nullptr; values = values->below_) values->KeepCells();
    }
    // The cells read in place copied, as their rows are about to move.
    void KeepCells() {
        for (const auto& [text, source] : variableDbCells_) {
            source->owned.assign(source->bytes);
            source->bytes = source->owned;
            work_.Copied(source->bytes.size());
            stored_.erase(std::make_pair(text, true));
        }
        variableDbCells_.clear();
    }

    static std::string_view UpToNul(std::string_view text) {
        const size_t nul = text.find('\0');
        return nul == std::string_view::npos ? text : text.substr(0, nul);
    }

    const ExpandSource* Keep(std::string_view bytes, std::string owned) {
        ExpandSource& source = sources_.emplace_front();
        source.owned = std::move(owned);
        source.bytes = source.owned.empty() ? bytes : std::string_view(source.owned);
        source.bytes = UpToNul(source.bytes.substr(0, TEXT_EXPAND_LIMIT));
        ExpandTail::Mark(source, work_);
        return &source;
    }
    // A string variable or a common event's string, in place; null for any
    // other code the number lands on (read as before, with its report).
    const ExpandSource* Stored(int32_t kind, int32_t n) {
        const bool common = kind == CODE_COMMON_SELF;
        if (common && (n < 5 || n > 9)) return nullptr;
        const int32_t code = common ? CodedNumber(15'000'000 + int64_t{commonEventId_} * 100 + n)
                                    : CodedNumber(3'000'000 + int64_t{n});
        const std::string* text = g_Variables.PeekString(code);
        if (text == nullptr) return nullptr;
        // A common event's string is taken whole, NULs and all.
        if (common) return Whole(text);
        const auto it = stored_.find(std::make_pair(text, false));
        if (it != stored_.end()) return it->second;
        const ExpandSource* source = Keep(*text, std::string());
        stored_[std::make_pair(text, false)] = source;
        return source;
    }
    // n is the system string's code, or the picture's number.
    const ExpandSource* Asked(int32_t kind, int32_t n) {
        const auto key = std::make_pair(kind, n);
        const auto it = asked_.find(key);
        if (it != asked_.end()) return it->second;
        std::string value = kind == CODE_SYS_STRING ? g_Variables.ReadString(n) : Text_PictureText(n);
        if (kind == CODE_PICTURE_TEXT) work_.Copied(value.size());
        const ExpandSource* source = Keep(std::string_view(), std::move(value));
        asked_[key] = source;
        return source;
    }
    std::string ValueText(int32_t kind, int32_t n) {
        switch (kind) {
            case CODE_STRING: return std::string(UpToNul(g_Variables.ReadString(CodedNumber(3'000'000 + int64_t{n}))));
            case CODE_COMMON_SELF:
                if (n >= 5 && n <= 9)
                    return g_Variables.ReadString(CodedNumber(15'000'000 + int64_t{commonEventId_} * 100 + n));
                return NumberValue(kind, n, eventId_, commonEventId_, mapId_);
            case CODE_SYS_STRING:
                return std::string(UpToNul(g_Variables.ReadString(CodedNumber(9'900'000 + int64_t{n}))));
            default: return NumberValue(kind, n, eventId_, commonEventId_, mapId_);
        }
    }

    ExpandWork& work_;
    int32_t eventId_, commonEventId_, mapId_;
    std::forward_list<ExpandSource> sources_;
    std::map<std::pair<const std::string*, bool>, const ExpandSource*> stored_;  // true: taken whole
    std::map<std::pair<int32_t, int32_t>, const ExpandSource*> asked_;
    std::vector<std::pair<const std::string*, ExpandSource*>> variableDbCells_;  // read in place
    std::set<int> shapedTypes_;
    // The expansions standing, the newest first (an expansion made while
    // others wait for it stands on them).
    static inline ExpandValues* standing_ = nullptr;
    ExpandValues* below_;
};

// Replaces the database code at the front of the tail; returns true when it
// inserted a data name or a string cell (the text then gets a second pass).
bool ExpandDatabaseCode(ExpandTail& text, int32_t kind, ExpandValues& values) {
    DataBase& db = kind == CODE_USER_DB ? g_UserDB : kind == CODE_VARIABLE_DB ? g_VariableDB : g_SystemDB;
    const int64_t base = kind == CODE_USER_DB ? 1000 : kind == CODE_VARIABLE_DB ? 1100 : 1300;
    enum { TYPE_NAME, DATA_NAME, CELL } form = TYPE_NAME;
    size_t last = 5;
    int32_t type = 0, data = 0;
    const size_t c1 = text.Find(':', 0);
    if (c1 != std::string::npos) {
        type = text.ParseNumber(5);
        const size_t c2 = text.Find(':', c1 + 1);
        if (c2 == std::string::npos) {
            form = DATA_NAME;
            last = c1 + 1;
        } else {
            form = CELL;
            data = text.ParseNumber(c1 + 1);
            last = c2 + 1;
        }
    }
    const size_t e = text.Find(']', last);
    if (e == std::string::npos) {
        ReportMissingBracket(kind);
        return false;
    }
    const int32_t f = text.ParseNumber(last);
    std::string value;
    bool again = false;
    if (form != CELL) {
        // A name is read in place, as a cell is: a long one said by many
        // codes is neither copied nor searched again.
        const DataBase* from = &db;
        const std::string* name =
            form == TYPE_NAME ? db.DB_PeekTypeName(f) : db.DB_PeekDataName(type, f, &value, &from, 0);
        again = form == DATA_NAME;
        // A short data name of the variable database lies inside its list of
        // names, which a read lengthening a type may move: it is copied.
        if (name != nullptr && form == DATA_NAME && from == &g_VariableDB && name->size() < 64) {
            value = *name;
            name = nullptr;
        }
        if (name != nullptr) {
            text.DropFront(e + 1);
            const ExpandSource* source = values.Whole(name, from == &g_VariableDB);
            text.PushFront(*source, 0, source->bytes.size());
            return again;
        }
        if (form == TYPE_NAME) value = Msg_Translate("×NoData");
    } else {
        const int32_t code = CodedNumber((base + type) * 1'000'000 + int64_t{data} * 100 + f);
        // A cell is read in place: a long one brought by many codes is
        // neither copied nor searched again, and what the result keeps of it
        // is copied once, with the result.
        const std::string* cell = values.PeekCell(code);
        if (cell != nullptr && *cell != VAR_ERROR_TEXT) {
            text.DropFront(e + 1);
            const ExpandSource* source = values.Whole(cell, kind == CODE_VARIABLE_DB);
            text.PushFront(*source, 0, source->bytes.size());
            return true;
        }
        value = cell != nullptr ? std::string(VAR_ERROR_TEXT) : g_Variables.ReadString(code);
        if (value == VAR_ERROR_TEXT) {
            value = Decimal(g_Variables.ReadInt(code));
        } else {
            again = true;
        }
    }
    text.DropFront(e + 1);
    text.PushFront(value.size() > TEXT_EXPAND_LIMIT ? std::string_view(value).substr(0, TEXT_EXPAND_LIMIT)
                                                    : std::string_view(value));
    return again;
}

// The run a formatting code becomes, with its value clamped.
std::string FormatRun(int32_t kind, int32_t n) {
    const auto withClose = [](std::string run) { return run + '\x01'; };
    const auto head = [](uint8_t length, uint8_t command) {
        return std::string{TEXT_RUN_START, static_cast<char>(length), static_cast<char>(command)};
    };
    const int64_t wide = n;
    std::string run;
    switch (kind) {
        case CODE_COLOUR: {
            if (n > 9999) {
                Text_Report(Msg_Translate("エラー：\\cの[]内は9999以下までしか受け付けません"),
                            Fmt_Format(Msg_Translate("指定色 > %d"), n), Text_Location());
            }
            run = head(6, RUN_COLOUR);
            Text_AppendDigits3(run, std::clamp(n, 0, 9999));
            return withClose(run);
        }
        case CODE_FONT: {
            // The digit is written as given, wrapped to a byte (the reader
            // keeps the slot to 0..3). A byte that would be a NUL or a line
            // feed inside the run becomes the digit 0 instead: the slot the
            // reader gives such a byte, without cutting or splitting the text.
            if (n < 0 || n > 3) Text_Report(Msg_Translate("エラー：\\fontの[ ]内の値が0～3の範囲を超えています"), "", "");
            run = head(4, RUN_FONT_SLOT);
            uint8_t digit = static_cast<uint8_t>((wide + TEXT_DIGIT_BIAS) & 0xFF);
            if (digit == 0 || digit == '\n') digit = TEXT_DIGIT_BIAS;
            run += static_cast<char>(digit);
            return withClose(run);
        }
        case CODE_FONT_SIZE:
            run = head(5, RUN_FONT_SIZE);
            Text_AppendDigits2(run, std::clamp(n, 2, 999));
            return withClose(run);
        case CODE_LINE_HEIGHT: {
            const int width = Text_Geometry().width;
            int v = std::max(n, 1);
            if (width >= 1) v = std::min(v, width);
            run = head(5, RUN_LINE_HEIGHT);
            Text_AppendDigits2(run, v);
            return withClose(run);
        }
        case CODE_LETTER_SPACING:
            if ((n < -100 || n > 100) && Text_TestPlay()) {
                Text_Report(Msg_Translate("エラー：\\-の数値が-100～100の範囲を超えています"), Text_IntToString(n),
                            Text_Location());
            }
            run = head(3, RUN_LETTER_SPACING);
            run += static_cast<char>(std::clamp(n, -100, 100) + 120);
            return run;
        case CODE_SPEED:
            run = head(6, RUN_SPEED);
            Text_AppendDigits3(run, n <= 0 ? 65535 : std::min(n, 60000));
            return withClose(run);
        case CODE_LINE_GAP:
            run = head(4, RUN_LINE_GAP);
            Text_AppendDigits2(run, static_cast<int>(std::clamp<int64_t>(wide + 1000, 0, 2000)));
            return run;
        case CODE_ICON:
        case CODE_ICON_SHARP:
            run = head(5, kind == CODE_ICON ? RUN_ICON : RUN_ICON_SHARP);
            Text_AppendDigits3(run, std::clamp(n, 0, 9999));
            return run;
        case CODE_MOVE_X: case CODE_MOVE_Y: case CODE_SET_X: case CODE_SET_Y: case CODE_LINE_START_X:
        case CODE_FONT_GROW: {
            const uint8_t command = kind == CODE_MOVE_X ? RUN_MOVE_X : kind == CODE_MOVE_Y ? RUN_MOVE_Y
                                    : kind == CODE_SET_X ? RUN_SET_X : kind == CODE_SET_Y ? RUN_SET_Y
                                    : kind == CODE_LINE_START_X ? RUN_LINE_START_X : RUN_FONT_GROW;
            run = head(5, command);
            Text_AppendDigits2(run, static_cast<int>(std::clamp<int64_t>(wide + 5000, 0, 10000)));
            return withClose(run);
        }
        case CODE_EDGE_COLOUR:
        case CODE_SHADOW_COLOUR:
            run = head(5, kind == CODE_EDGE_COLOUR ? RUN_EDGE_COLOUR : RUN_SHADOW_COLOUR);
            Text_AppendDigits3(run, std::clamp(n, -1, 9999) + 1);
            return run;
        case CODE_EDGE_WIDTH:
            run = head(5, RUN_EDGE_WIDTH);
            Text_AppendDigits2(run, std::clamp(n, 1, 5));
            return withClose(run);
        case CODE_ICON_SIZE:
            run = head(5, RUN_ICON_SIZE);
            Text_AppendDigits3(run, std::clamp(n, 0, 999));
            return run;
        default: return run;
    }
}

// Codes without a number: how many bytes they take and the command of their run.
bool PlainCode(int32_t kind, size_t* bytes, uint8_t* command) {
    struct Row { int32_t kind; size_t bytes; uint8_t command; };
    static constexpr Row kRows[] = {
        {CODE_ESCAPED_BACKSLASH, 2, RUN_BACKSLASH}, {CODE_LONE_BACKSLASH, 1, RUN_BACKSLASH},
        {CODE_EDGE_ON, 2, RUN_EDGE_ON}, {CODE_EDGE_OFF, 2, RUN_EDGE_OFF}, {CODE_RUBY, 3, RUN_RUBY},
        {CODE_REVEAL_FOLLOW_ON, 2, RUN_REVEAL_FOLLOW_ON}, {CODE_REVEAL_FOLLOW_OFF, 2, RUN_REVEAL_FOLLOW_OFF},
        {CODE_WAIT, 2, RUN_WAIT}, {CODE_KEY_WAIT, 2, RUN_KEY_WAIT}, {CODE_AUTO_CLOSE, 2, RUN_AUTO_CLOSE},
        {CODE_ALIGN_LEFT, 3, RUN_ALIGN_LEFT}, {CODE_ALIGN_CENTRE, 3, RUN_ALIGN_CENTRE},
        {CODE_ALIGN_RIGHT, 3, RUN_ALIGN_RIGHT}, {CODE_IMAGE, 5, RUN_IMAGE},
        {CODE_ANTIALIAS_ON, 3, RUN_ANTIALIAS_ON}, {CODE_ANTIALIAS_OFF, 3, RUN_ANTIALIAS_OFF},
        {CODE_IMAGE_SHARP, 6, RUN_IMAGE_SHARP}, {CODE_SHADOW_ON, 4, RUN_SHADOW_ON},
        {CODE_SHADOW_OFF, 4, RUN_SHADOW_OFF},
    };
    for (const Row& row : kRows) {
        if (row.kind != kind) continue;
        *bytes = row.bytes;
        *command = row.command;
        return true;
    }
    return false;
}

// A text's expansion made, known by its length, and able to write itself
// onto the end of a string (while the expansion that made it stands).
using ExpandWriter = std::function<void(std::string&)>;

// The join of several texts' expansions into one text. Each expansion, its
// text ready but not yet written, hands its writer here and waits while the
// next text is expanded; the last one's hand-in takes room for them all at
// once and writes each in order. So every length is known before a byte is
// written, and each text is made once, in place.
class ExpandJoin {
public:
    ExpandJoin(std::string& out, std::vector<std::string>& texts, char separator, int32_t eventId,
               int32_t commonEventId, int32_t mapId, std::vector<Text_JoinedPart>& parts)
        : out_(out), texts_(texts), separator_(separator), eventId_(eventId), commonEventId_(commonEventId),
          mapId_(mapId), parts_(parts) {}
    void Run() { Next(); }
    // The text being expanded is ready at `length` bytes.
    void Made(size_t length, const ExpandWriter& write) {
        ready_.push_back(Ready{length, &write});
        Next();
    }

private:
    struct Ready {
        size_t length;
        const ExpandWriter* write;
    };
    void Next();

    std::string& out_;
    std::vector<std::string>& texts_;
    char separator_;
    int32_t eventId_, commonEventId_, mapId_;
    std::vector<Text_JoinedPart>& parts_;
    std::vector<Ready> ready_;
};

// The bytes ExpandTail::Past walks in a source's bytes from j to e (to the
// first byte not skipped, that one included, or to e), or npos where it would
// look the source's long runs up instead.
size_t PastWalk(std::string_view bytes, int which, size_t j, size_t e) {
    const size_t stop = std::min(e, j + SKIP_RUN);
    for (size_t x = j; x < stop; ++x) {
        if (!Skipped(which, bytes[x])) return x - j + 1;
    }
    return stop >= e ? e - j : std::string::npos;
}

// The short road of a short text whose codes each say a number written in
// place (the number codes of variables, self and common self numbers and
// system values, each closed before the next code begins): its values read
// from the last code to the first, as the full expansion reads them, and the
// text made straight from them, drawing the units the full expansion draws
// for it (the tail's pieces, its walks of the bytes after each code and of
// each number, the values made and searched, the result copied), the text
// appended to *result or handed to the join. False, having read and drawn
// nothing, for any other text.
constexpr size_t SHORT_ROAD_BYTES = 1024;
constexpr size_t SHORT_ROAD_CODES = 8;

bool ExpandShortRoad(const std::string& text, const std::vector<int32_t>& kinds,
                     const std::vector<int32_t>& positions, ExpandWork& work, int32_t eventId,
                     int32_t commonEventId, int32_t mapId, std::string* result, ExpandJoin* join) {
    const size_t codes = kinds.size();
    if (text.size() > SHORT_ROAD_BYTES || codes > SHORT_ROAD_CODES) return false;
    const std::string_view t = text;
    struct Code {
        size_t at, close;
        int32_t n;
    };
    std::array<Code, SHORT_ROAD_CODES> found;  // each code's entry is set before it is read
    uint64_t scanned = 0, steps = 0;
    size_t end = t.size();
    for (size_t i = codes; i-- > 0;) {
        const int32_t kind = kinds[i];
        const size_t at = static_cast<size_t>(positions[i]);
        if (!((kind >= CODE_VAR && kind < CODE_STRING) || kind == CODE_SELF || kind == CODE_COMMON_SELF ||
              kind == CODE_SYS) ||
            at >= end)
            return false;
        const size_t close = t.find(']', at);
        if (close == std::string::npos || close >= end) return false;
        // The code's piece put in front: its backslash walked once a class.
        steps += 2;
        scanned += 2;
        // Its number: white space, a sign, zeros and the digits walked.
        size_t q = at + NumberedPrefix(kind);
        const size_t spaces = PastWalk(t, SKIP_SPACE, q, end);
        if (spaces == std::string::npos) return false;
        q += spaces - 1;
        bool negative = false;
        if (t[q] == '+' || t[q] == '-') negative = t[q++] == '-';
        const size_t zeros = PastWalk(t, SKIP_ZERO, q, end);
        if (zeros == std::string::npos) return false;
        q += zeros - 1;
        scanned += spaces + zeros;
        int64_t value = 0;
        for (;; ++q) {
            ++scanned;
            const char ch = t[q];
            if (ch < '0' || ch > '9') break;
            value = value * 10 + (ch - '0');
            if (value >= 10'000'000'000LL) break;
        }
        const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
        if (kind == CODE_COMMON_SELF && n >= 5 && n <= 9) return false;  // a string
        // The code taken off: what follows it in its piece walked again.
        ++steps;
        if (close + 1 < end) {
            const size_t afterSpace = PastWalk(t, SKIP_SPACE, close + 1, end);
            const size_t afterZero = PastWalk(t, SKIP_ZERO, close + 1, end);
            if (afterSpace == std::string::npos || afterZero == std::string::npos) return false;
            scanned += afterSpace + afterZero;
        }
        found[i] = Code{at, close, n};
        end = at;
    }
    if (end > 0) {
        // The text before the first code put in front.
        const size_t leadSpace = PastWalk(t, SKIP_SPACE, 0, end);
        const size_t leadZero = PastWalk(t, SKIP_ZERO, 0, end);
        if (leadSpace == std::string::npos || leadZero == std::string::npos) return false;
        ++steps;
        scanned += leadSpace + leadZero;
    }
    // The whole text searched for "]" and ":" and its places noted.
    work.searched += 2 * t.size();
    work.marks += static_cast<uint64_t>(std::count(t.begin(), t.end(), ']') + std::count(t.begin(), t.end(), ':'));
    std::array<std::string, SHORT_ROAD_CODES> values;
    size_t length = t.size();
    for (size_t i = codes; i-- > 0;) {
        const Code& code = found[i];
        values[i] = NumberValue(kinds[i], code.n, eventId, commonEventId, mapId);
        const std::string_view v = values[i];
        // Made, searched, put in front and walked once a class.
        work.Copied(v.size());
        work.searched += 2 * v.size();
        ++steps;
        scanned += PastWalk(v, SKIP_SPACE, 0, v.size()) + PastWalk(v, SKIP_ZERO, 0, v.size());
        length = length - (code.close + 1 - code.at) + v.size();
    }
    work.scanned += scanned;
    work.steps += steps;
    const ExpandWriter write = [&](std::string& out) {
        const size_t base = out.size();
        out.reserve(base + length);
        size_t from = 0;
        for (size_t i = 0; i < codes; ++i) {
            out.append(t, from, found[i].at - from);
            out += values[i];
            from = found[i].close + 1;
        }
        out.append(t, from, std::string::npos);
        work.Copied(out.size() - base);
    };
    if (join != nullptr) {
        join->Made(length, write);
    } else {
        write(*result);
    }
    return true;
}

void TakeAtLine(std::string& text) {
    const size_t lf = text.find('\n');
    if (lf == std::string::npos) {
        text.clear();
        return;
    }
    int32_t number = 0;
    if (lf - 1 >= 10) {
        Text_Report(Msg_Translate("＠後に数字だけでなく、文字が入っている可能性があります"), "", "");
    } else {
        number = Text_ParseNumber(text.substr(1, lf - 1), 0);
    }
    g_Variables.WriteInt(9'000'000, number);
    text.erase(0, lf + 1);
}

}  // namespace

bool g_TextExpandShortRoad = true;

namespace {

// Appends a text as it stands to `out`: a copy the expansion did not make,
// charged as an append.
void AppendWhole(std::string& out, const std::string& text) {
    out += text;
    ScriptWork_Charge(Interp_TextAppendUnits(text.size()));
}

void ReportCut() {
    Text_Report(Fmt_Format(Msg_Translate("エラー：文字列の展開結果が長すぎるため、%dバイトで切り詰めました"),
                           static_cast<int>(TEXT_EXPAND_LIMIT)),
                Text_Location(), "");
}

// The expansion of a text whose first scan found codes (kinds, positions,
// and the places it looked at): returned, or handed to the join (the last
// pass's text made straight where the join puts it).
std::string ExpandFound(int32_t eventId, int32_t commonEventId, int32_t mapId, bool valueOnly, std::string text,
                        std::vector<int32_t>& kinds, std::vector<int32_t>& positions, size_t looked,
                        ExpandJoin* join) {
    // Each pass scans the text afresh and handles its codes from the last to
    // the first, so a code nested in the brackets of an earlier one is
    // expanded first. The text is rebuilt once a pass, from its end.
    int passes = 1;
    bool cut = false;
    ExpandWork work;
    work.looked = looked;
    work.passed = text.size();
    std::optional<ExpandValues> held;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0) {
            kinds.clear();
            positions.clear();
            work.looked += Text_ScanCodes(text, kinds, positions, valueOnly);
            work.passed += text.size();
            if (kinds.empty()) break;
        }
        if (!held) held.emplace(work, eventId, commonEventId, mapId);
        ExpandValues& values = *held;
        // The CRs the scan found are taken out in one walk: each is dropped
        // whatever surrounds it (see ExpandTail), so the codes are handled in
        // the text without them, at places moved back by the CRs before.
        const size_t crs = static_cast<size_t>(std::count(kinds.begin(), kinds.end(), CODE_CR));
        std::string withoutCrs;
        std::vector<uint32_t> crPlaces;
        ExpandSource whole;
        whole.bytes = text;
        if (crs > 0) {
            withoutCrs.reserve(text.size() - crs);
            crPlaces.reserve(crs);
            size_t from = 0;
            for (size_t i = 0; i < kinds.size(); ++i) {
                if (kinds[i] != CODE_CR) continue;
                const size_t at = static_cast<size_t>(positions[i]);
                withoutCrs.append(text, from, at - from);
                if (crPlaces.empty() || crPlaces.back() != withoutCrs.size())
                    crPlaces.push_back(static_cast<uint32_t>(withoutCrs.size()));
                from = at + 1;
            }
            withoutCrs.append(text, from, std::string::npos);
            whole.bytes = withoutCrs;
            whole.droppedCrs = crs;
        }
        ExpandTail::Mark(whole, work);
        work.searched += 2 * crs;  // the text searched as it was
        ExpandTail tail(work, kinds.size() - crs);
        tail.SetDroppedCrs(&whole, &crPlaces);
        size_t end = text.size();
        size_t at = whole.bytes.size();  // `end` in the text without CRs
        size_t crsBefore = crs;          // the CRs before `end`
        size_t place = crPlaces.size();  // the number of the last CR's place
        size_t atCr = std::string::npos; // `place` when the code handled before was a CR
        for (size_t i = kinds.size(); i-- > 0;) {
            ++work.steps;
            const int32_t kind = kinds[i];
            const size_t p = std::min(static_cast<size_t>(positions[i]), end);
            if (kind == CODE_CR) {
                --crsBefore;
                const size_t b = p - crsBefore;
                while (place > 0 && crPlaces[place - 1] >= b) --place;
                cut = tail.PassCr(b, at, atCr, TEXT_EXPAND_LIMIT) || cut;
                end = p;
                at = b;
                atCr = place;
                continue;
            }
            const size_t b = p - crsBefore;
            tail.PushText(b, at, atCr);
            end = p;
            at = b;
            atCr = std::string::npos;
            cut = tail.KeepFront(TEXT_EXPAND_LIMIT) || cut;
            if (tail.Size() == 0) continue;
            if (kind >= CODE_USER_DB && kind <= CODE_SYSTEM_DB) {
                if (ExpandDatabaseCode(tail, kind, values)) passes = 2;
                continue;
            }
            size_t bytes = 0;
            uint8_t command = 0;
            if (PlainCode(kind, &bytes, &command)) {
                tail.DropFront(bytes);
                tail.PushFront(Text_PlainRun(command));
                continue;
            }
            const int32_t n = tail.ParseNumber(NumberedPrefix(kind));
            size_t e = tail.Find(']', 0);
            if (e == std::string::npos) {
                ReportMissingBracket(kind);
                e = 1;
            }
            const bool isValue = (kind >= CODE_VAR && kind <= CODE_SYS_STRING) || kind == CODE_PICTURE_TEXT;
            tail.DropFront(e + 1);
            if (isValue) {
                values.PushValue(tail, kind, n);
            } else {
                tail.PushFront(FormatRun(kind, n));
            }
        }
        tail.PushText(0, at, atCr);
        cut = tail.KeepFront(TEXT_EXPAND_LIMIT) || cut;
        if (tail.Size() > TEXT_EXPAND_LIMIT) cut = true;
        if (join != nullptr && pass + 1 == passes) {
            // Its report comes before the next text's expansion, as when
            // each was expanded whole in turn.
            if (cut) ReportCut();
            cut = false;
            join->Made(std::min(tail.Size(), TEXT_EXPAND_LIMIT),
                       [&](std::string& out) { tail.AppendFront(TEXT_EXPAND_LIMIT, out); });
            join = nullptr;
            text.clear();
        } else {
            std::string made;
            tail.AppendFront(TEXT_EXPAND_LIMIT, made);
            text = std::move(made);
        }
    }
    if (cut) ReportCut();
    // A second pass that found no code leaves the first pass's text.
    if (join != nullptr) {
        join->Made(text.size(), [&](std::string& out) { AppendWhole(out, text); });
        text.clear();
    }
    return text;
}

// The expansion returned, or (`join` given) handed to the join.
std::string ExpandCodes(int32_t eventId, int32_t commonEventId, int32_t mapId, bool valueOnly, bool wrap,
                        const std::string* prefix, const std::string* suffix, bool allowAtLine, std::string text,
                        ExpandJoin* join) {
    if (allowAtLine && !text.empty() && text[0] == '@') TakeAtLine(text);
    if (wrap) {
        if (prefix != nullptr) text.insert(0, *prefix);
        if (suffix != nullptr) text += *suffix;
    }
    std::vector<int32_t> kinds, positions;
    const size_t looked = Text_ScanCodes(text, kinds, positions, valueOnly);
    if (!kinds.empty()) {
        ScriptWork_Charge(INTERP_EXPAND_CALL_UNITS);
        if (g_TextExpandShortRoad) {
            // Declined, the short road has drawn nothing.
            ExpandWork work;
            std::string made;
            if (ExpandShortRoad(text, kinds, positions, work, eventId, commonEventId, mapId, &made, join)) {
                work.looked += looked;
                work.passed += text.size();
                return made;
            }
        }
        return ExpandFound(eventId, commonEventId, mapId, valueOnly, std::move(text), kinds, positions, looked, join);
    }
    // A text without a code costs its scan alone (what ExpandWork would draw).
    ScriptWork_Charge(INTERP_EXPAND_CALL_UNITS + looked * INTERP_EXPAND_LOOK_UNITS + Interp_ExpandPassUnits(text.size()));
    if (join == nullptr) return text;
    join->Made(text.size(), [&](std::string& out) { AppendWhole(out, text); });
    return std::string();
}

void ExpandJoin::Next() {
    const size_t i = ready_.size();
    if (i < texts_.size()) {
        ExpandCodes(eventId_, commonEventId_, mapId_, false, false, nullptr, nullptr, false, std::move(texts_[i]),
                    this);
        return;
    }
    size_t total = out_.size();
    for (const Ready& r : ready_) total += r.length + 1;
    out_.reserve(total);
    parts_.clear();
    for (const Ready& r : ready_) {
        const size_t start = out_.size();
        (*r.write)(out_);
        parts_.push_back(Text_JoinedPart{start, out_.size() - start});
        out_ += separator_;
    }
}

}  // namespace

std::string Text_ExpandCodes(int32_t eventId, int32_t commonEventId, int32_t mapId, bool valueOnly, bool wrap,
                             const std::string* prefix, const std::string* suffix, bool allowAtLine,
                             std::string text) {
    return ExpandCodes(eventId, commonEventId, mapId, valueOnly, wrap, prefix, suffix, allowAtLine, std::move(text),
                       nullptr);
}

void Text_ExpandJoined(std::string* out, std::vector<std::string> texts, char separator, int32_t eventId,
                       int32_t commonEventId, int32_t mapId, std::vector<Text_JoinedPart>* parts) {
    ExpandJoin(*out, texts, separator, eventId, commonEventId, mapId, *parts).Run();
}
