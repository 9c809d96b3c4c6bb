#include "platform/audio/MoviePicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/audio/SoundData.h"

namespace {

// Pictures above these sizes are refused before anything is allocated for them.
constexpr uint32_t MOVIE_MAX_SIDE = 4096;
constexpr uint64_t MOVIE_MAX_PIXELS = 4096ull * 2304ull;
// The frame count is looked for in the file's last slice of this size first
// (an ordinary movie's last picture page lies there), then by bisecting the
// file with probes of this size, so that a movie followed by a long sound
// track, another stream or a hole of a terabyte has its count found at open
// without reading more than a few MiB of it.
constexpr uint64_t MOVIE_COUNT_SLICE = 512 * 1024;
constexpr uint64_t MOVIE_COUNT_PROBE = 128 * 1024;
// A place this many frames ahead is looked for by a seek rather than by
// decoding on.
constexpr int64_t MOVIE_PICTURE_STEP_FRAMES = 64;
// Decoding ahead, the most packets read and not yet handed to the decoder:
// a movie that falls behind reads on to its next keyframe and passes over
// what lies before it; one whose keyframes lie further apart than this stops
// reading, and is looked for by a seek once its place is far ahead.
constexpr size_t MOVIE_WAITING_PACKETS = 64;
constexpr uint64_t MOVIE_WAITING_BYTES = uint64_t{16} << 20;
// Decoding ahead, a movie whose picture shown lies more than this many frames
// behind its clock is behind: its decoder will not reach its next keyframe on
// the packets before it in time, so the reading looks ahead of the clock for
// that keyframe, and hands it to the decoder early enough for its picture to
// be finished when the clock reaches it (the packets before it are passed
// over, as they are once the keyframe is read at its time). A movie that
// keeps up is never this far behind; one that is, without the keyframe early,
// showed its last picture until the decode of the next keyframe's had ended,
// after its time: a few frames past a keyframe's distance, with four HD
// movies sharing a core.
constexpr int64_t MOVIE_BEHIND_FRAMES = 8;
// How far ahead of the clock the keyframe is handed on: twice the frames the
// last one handed early took to be finished, as many as have gone by without
// a picture, and at least this many; at most the keyframe distance (the
// pictures between are passed over): a decoder that takes longer than half
// of it for a keyframe still shows each at its time.
constexpr int64_t MOVIE_KEY_LEAD_FRAMES = 8;
// Keyframes this close together come soon enough whatever: the keyframe is
// read at its time, as it always was.
constexpr int64_t MOVIE_KEY_AHEAD_MIN_DISTANCE = 4 * MOVIE_BEHIND_FRAMES;
// Decoding ahead, a movie more than MOVIE_BEHIND_FRAMES behind its clock
// shows a finished picture however late it is within this much of the
// movie's time, even where keyframes lie closer, and within this much more
// than the latest picture refused as late: a movie of keyframes alone (a
// keyframe distance of one frame) whose decoder takes two frames' time for a
// picture, as four HD movies sharing a core do, had every picture refused as
// late and showed none for seconds; one whose decoder takes longer than this
// still shows its pictures, after refusing one. A movie that is not that far
// behind refuses its late pictures, so that its decoder keeps to the newest.
constexpr int64_t MOVIE_LATE_SHOWN_US = 500000;
// Passing over packets for the keyframe at or after the clock, the reading
// looks at most this many frames past the clock for it (a keyframe distance
// is rarely longer): nothing it passes over is kept, so what it costs is the
// reading's own, on the frame's meter.
constexpr int64_t MOVIE_SKIP_LOOK_FRAMES = 256;
// The most one Ogg page takes (header of 255 lacing values and 255 segments
// of 255 bytes).
constexpr size_t MOVIE_MAX_PAGE_BYTES = 27 + 255 + 255 * 255;
}  // namespace

bool TheoraStream::Open(KitMovieReader* file) {
    file_ = file;
    if (!Restart()) return false;
    frameUs_ = std::max<int64_t>(1, static_cast<int64_t>(1000000.0 * info_.fps_denominator / info_.fps_numerator));
    totalFrames_ = CountFrames();
    countKnown_ = totalFrames_ > 0;
    if (!countKnown_) totalFrames_ = MOVIE_MAX_FRAMES;  // counted as it plays
    return true;
}

int64_t TheoraStream::PageFrame(const ogg_page& page) const {
    if (!decoderReady_ || ogg_page_serialno(&page) != serial_) return -1;
    const ogg_int64_t gp = ogg_page_granulepos(&page);
    if (gp < 0) return -1;
    const int64_t frame = GranuleFrame(gp);
    return frame >= 0 && frame < totalFrames_ ? frame : -1;
}

// The frame a granule position stands for, as libtheora counts it (the
// keyframe's number and the frames since; streams of version 3.2.1 on count
// from 1), read from the headers, so that the main thread never asks the
// decoder its thread is using.
int64_t TheoraStream::GranuleFrame(ogg_int64_t granule) const {
    if (granule < 0) return -1;
    const int shift = info_.keyframe_granule_shift;
    const ogg_int64_t keyframe = granule >> shift;
    const ogg_int64_t since = granule - (keyframe << shift);
    const bool countsFromOne =
        info_.version_major > 3 ||
        (info_.version_major == 3 &&
         (info_.version_minor > 2 || (info_.version_minor == 2 && info_.version_subminor >= 1)));
    return keyframe + since - (countsFromOne ? 1 : 0);
}

bool TheoraStream::ShowFrame(int64_t target, Surface& surface) {
    if (!decoderReady_) return false;
    // Decoding ahead, nothing here waits on the decoder's thread, the first
    // picture and a seek's included: until it is finished the graph shows
    // what it showed.
    const bool ahead = Movie_DecodesAhead();
    // Read ahead of the clock for its keyframe, the reading stands past it;
    // a place at or after where the reading passed the clock is on its way.
    if (aheadFrom_ >= 0 && target >= current_) aheadFrom_ = -1;
    const int64_t readTo = aheadFrom_ >= 0 ? aheadFrom_ : current_;
    handTo_ = target;
    const bool farAhead = target - current_ > MOVIE_PICTURE_STEP_FRAMES &&
                          (!checked_ || target - checkedTarget_ > MOVIE_PICTURE_STEP_FRAMES);
    if (seek_ != Seek::None) {
        // A seek under way goes on for its place while the place moves on a
        // little; a place behind it or far past it is looked for anew.
        if (target < seekTarget_ || target - seekTarget_ > MOVIE_PICTURE_STEP_FRAMES) seek_ = Seek::None;
    }
    if (seek_ == Seek::None && (target < readTo || farAhead || mustJump_)) {
        leaving_ = mustJump_;
        mustJump_ = false;
        seek_ = Seek::Place;
        seekTarget_ = target;
        bisection_.Start(file_->Size(), target);
    }
    // A picture more than a keyframe's distance behind the clock is not
    // shown: the reading passes over to the last keyframe before the clock,
    // so the pictures from there on come in its place.
    // A keyframe decoded ahead of its time is held until the clock reaches it.
    decoder_->SetWindow(ahead ? OldestWorthShowing(target) : -1, ahead ? target : INT64_MAX, ahead ? placeFrom_ : -1);
    if (ahead) WatchEarlyKeyframe(target);
    // What the thread finished since the last frame, unless it belongs to a
    // place a seek leaves.
    bool shown = ahead && seek_ == Seek::None && decoder_->TakePicture(surface);
    if (shown) NoteShown(target);
    if (seek_ != Seek::None && !StepSeek()) return shown;
    if (lastShown_ < 0) {
        // A new place: late from its frame on.
        lastShown_ = target;
        paceClock_ = paceShown_ = target;
    }
    bool ended = false;
    WatchFallingBehind(target, ahead);
    Hand(ahead, false);  // what waited for room since the last frame
    while (current_ < Reach(target, ahead) && Movie_Left(Movie_Unit::Packets) && Movie_Left(Movie_Unit::Pictures)) {
        if (!skipping_ && (waiting_.size() >= MOVIE_WAITING_PACKETS || waitingBytes_ >= MOVIE_WAITING_BYTES)) {
            // The decoder has that much to do before the clock: a movie
            // behind it passes over what waits rather than stop reading
            // short of its next keyframe; one keeping up waits for room.
            if (!ahead || target - lastShown_ <= MOVIE_BEHIND_FRAMES) break;
            SkipToKeyframe(ahead);
        }
        ogg_packet op;
        const Movie_Got got = NextPacket(op);
        if (got == Movie_Got::Later) break;
        if (got == Movie_Got::End) {
            holdBack_ = false;  // the stream's last keyframe
            Hand(ahead, true);
            ended = true;
            // The stream ends here: a movie whose count was not found near
            // the end of its file learns it now, and one whose packet ran
            // on past its bound ends here as a cut one ends at its cut.
            if (!countKnown_ || packetTooLarge_) {
                totalFrames_ = std::max<int64_t>(1, current_ + 1);
                countKnown_ = true;
            }
            break;
        }
        Movie_Draw(Movie_Unit::Packets);
        const int64_t frame = current_ + 1;
        // Of keyframes that follow one another before the place only the
        // last is decoded: each is kept until a packet that needs it comes,
        // and the packets before it that wait for the decoder are passed
        // over. Since a jump, packets before the keyframe it is made for are
        // passed over.
        const bool key = th_packet_iskeyframe(&op) == 1;
        if (key) {
            if (lastKeyframe_ >= 0) keyframeDistance_ = std::max(keyframeDistance_, frame - lastKeyframe_);
            keyframeBefore_ = lastKeyframe_;
            lastKeyframe_ = frame;
        }
        // Passing over for the keyframe at or after the clock: nothing
        // before it is kept but the last keyframe before the clock (the
        // stream's last picture, should it end first).
        if (skipping_ && !key) {
            current_ = frame;
            continue;
        }
        if (key && frame >= target) skipping_ = false;
        if (key && frame < target) {
            PassOver(ahead);
            Waiting held;
            held.packet.bytes = op.bytes;  // decoded as a packet of its own
            held.frame = frame;
            held.key = true;
            held.bytes.assign(op.packet, op.packet + op.bytes);
            waitingBytes_ += held.bytes.size();
            waiting_.push_back(std::move(held));
            holdBack_ = true;
            current_ = frame;
            continue;
        }
        if (!decoding_ && frame < keyframe_) {
            PassOver(false);
            current_ = frame;
            continue;
        }
        if (key) PassOver(ahead);  // the place's own keyframe needs none before it
        if (!ahead) {
            decoding_ = true;
            current_ = frame;
            holdBack_ = false;
            Hand(false, true);  // a keyframe held for it
            Movie_DrawPicture(uint64_t{info_.frame_width} * info_.frame_height);
            decoder_->Decode(op, {}, nullptr, false, frame);  // done here: the bytes stay where libogg holds them
            continue;
        }
        Waiting next;
        next.charge = Snd_TakeMemory(op.bytes);
        if (!next.charge) {
            // No memory to keep it now: it is taken again at the next frame,
            // by when the decoder has given back some of what it holds.
            pending_ = op;
            havePending_ = true;
            break;
        }
        decoding_ = true;
        current_ = frame;
        holdBack_ = false;
        next.packet = op;
        next.frame = frame;
        next.key = key;
        next.bytes.assign(op.packet, op.packet + op.bytes);
        waitingBytes_ += next.bytes.size();
        waiting_.push_back(std::move(next));
        const bool early = key && frame > target;
        if (early) {
            // The keyframe looked for ahead of the clock: its picture is made
            // now and held for its time.
            earlyKey_ = frame;
            earlyAt_ = target;
            earlyDone_ = false;
        }
        Hand(true, false);
    }
    if (current_ > target && aheadFrom_ < 0) aheadFrom_ = target;
    Hand(ahead, ended);
    // The picture decoded by then is turned into pixels when the place is
    // reached (or the stream ended before it); one the meter stopped the
    // call short of waits for the call that gets there. A movie that never
    // catches up (more pictures a frame than the meter gives) still shows
    // one of them every few frames.
    // Decoding ahead, a mark is handed on only once the packets of the
    // place a seek asked for are: the pictures on the way to it are not
    // of it.
    if (!ahead || handedFrame_ >= placeFrom_) decoder_->Show(current_ >= target || ended, ahead);
    // Waiting, the picture of the place; decoding ahead, one the thread
    // finished meanwhile (or, past the threads there are, one decoded here).
    if (decoder_->TakePicture(surface)) {
        NoteShown(target);
        shown = true;
    }
    return shown;
}

// Decoding ahead, a movie more than a keyframe's distance behind its clock
// (as far as the picture shown and the keyframe last handed on tell) cannot
// reach the clock through the pictures before it: the decoder is left only
// the job under way, and the reading passes over every packet up to the
// keyframe at or after the clock, whose picture is made alone and shown at
// its time. Keyframes closer together are read at their time.
void TheoraStream::WatchFallingBehind(int64_t target, bool ahead) {
    if (!ahead || skipping_ || KeyframeDistance() < MOVIE_KEY_AHEAD_MIN_DISTANCE) return;
    if (target - std::max(lastShown_, handedKey_) > KeyframeDistance()) SkipToKeyframe(ahead);
}

// What waits for the decoder and what it has not begun are passed over, and
// so is every packet read up to the next keyframe at or after the clock.
void TheoraStream::SkipToKeyframe(bool ahead) {
    PassOver(ahead);
    skipping_ = true;
}

// How far the reading goes this frame: to the clock; decoding ahead, a lead
// past it for a keyframe decoded early, or, passing over for the keyframe,
// as far as it may lie.
int64_t TheoraStream::Reach(int64_t target, bool ahead) const {
    if (!ahead) return target;
    if (skipping_) return target + std::min(KeyframeDistance(), MOVIE_SKIP_LOOK_FRAMES);
    return target + ReadAhead(target);
}

// A picture was shown at frame `target` of the clock: how far behind it is
// and, from the last keyframe's picture shown, how fast the pictures move on.
void TheoraStream::NoteShown(int64_t target) {
    lastShown_ = decoder_->ShownFrame();
    if (lastShown_ != KeyframeAtOrBefore(target)) return;
    paceClock_ = target;
    paceShown_ = lastShown_;
}

// Decoding ahead, how far past the clock the reading looks for the next
// keyframe: none while the movie keeps up, or a keyframe handed early waits
// for its time, or its keyframes lie close together, or its pictures move on
// fast enough that the pictures passed over would have shown more of the
// movie than the keyframe's decode time gains: with a lead of twice that
// time, when the pictures move on by more than a third of the clock's pace.
int64_t TheoraStream::ReadAhead(int64_t target) const {
    const int64_t key = KeyframeAtOrBefore(target);
    const int64_t distance = std::max(KeyframeDistance(), key >= 0 ? target - key : 0);
    if (distance < MOVIE_KEY_AHEAD_MIN_DISTANCE || earlyKey_ > target ||
        target - lastShown_ <= MOVIE_BEHIND_FRAMES)
        return 0;
    const int64_t span = target - paceClock_, moved = lastShown_ - paceShown_;
    if (span <= 0) return 0;
    // No picture since the last keyframe's: one takes at least that long.
    const int64_t took = moved > 0 ? 0 : span;
    const int64_t lead = std::min(std::max({keyLead_, took, MOVIE_KEY_LEAD_FRAMES}), distance);
    const int64_t decode = std::max<int64_t>(1, (lead - 2) / 2);
    if (moved * (lead + decode) > decode * span) return 0;
    return lead;
}

// Learns how long a keyframe handed early took to be finished, in frames of
// the clock, so that the next is handed early enough (twice that).
void TheoraStream::WatchEarlyKeyframe(int64_t target) {
    if (earlyKey_ < 0 || earlyDone_) return;
    const int64_t took = target - earlyAt_;
    earlyDone_ = decoder_->ReadyFrame() == earlyKey_ || decoder_->ShownFrame() >= earlyKey_;
    const int64_t lead = 2 * took + 2;
    keyLead_ = earlyDone_ ? lead : std::max(keyLead_, lead);
}

bool TheoraStream::Unshown() const {
    if (!Movie_DecodesAhead()) return decoder_->Unshown();
    return mustJump_ || decoder_->Busy() || waiting_.size() > (holdBack_ ? 1u : 0u);
}

void TheoraStream::Leave(bool sought) {
    if (!Movie_DecodesAhead()) return;  // waiting, the picture of the place is shown at once
    decoder_->Stale();
    // The packets handed on are still decoded in order; the place sought is
    // read from its keyframe, so no picture between shows on the way.
    if (sought) mustJump_ = true;
}

// The most frames between two keyframes read one after the other; before
// two are read, the most the stream's granule positions allow.
int64_t TheoraStream::KeyframeDistance() const {
    if (keyframeDistance_ > 0) return keyframeDistance_;
    return int64_t{1} << std::min(info_.keyframe_granule_shift, 31);
}

// The last keyframe read at or before `target`, -1 for none since the top
// or the jump.
int64_t TheoraStream::KeyframeAtOrBefore(int64_t target) const {
    return lastKeyframe_ <= target ? lastKeyframe_ : keyframeBefore_;
}

// The oldest picture worth showing at `target`: one more than a keyframe's
// distance behind it is not (nor, once the picture shown is far behind, one
// more than half a second, and half a second more than a picture refused
// before), but the pictures from the last keyframe before it on are always:
// none newer can come sooner, and the interval under way may be longer than
// any read before it.
int64_t TheoraStream::OldestWorthShowing(int64_t target) const {
    int64_t floor = target - KeyframeDistance();
    if (target - lastShown_ > MOVIE_BEHIND_FRAMES)
        floor = std::min(floor, target - (MOVIE_LATE_SHOWN_US / frameUs_ + decoder_->RefusedBehind()));
    const int64_t key = KeyframeAtOrBefore(target);
    return key >= 0 ? std::min(floor, key) : floor;
}

// Hands the decoder the packets that wait for it, each drawn from the
// frame's meter as a picture: decoding ahead while it has room, and all of
// them otherwise; a keyframe held back alone stays unless `all`.
void TheoraStream::Hand(bool ahead, bool all) {
    while (!waiting_.empty() && (all || !holdBack_ || waiting_.size() > 1)) {
        if (ahead && (!decoder_->HasRoom() || !Movie_Left(Movie_Unit::Pictures))) return;
        // Read ahead of the clock: a keyframe handed early alone goes before its time.
        const int64_t frame = waiting_.front().frame;
        if (ahead && frame > handTo_ && frame != earlyKey_) return;
        Waiting w = std::move(waiting_.front());
        waiting_.pop_front();
        waitingBytes_ -= w.bytes.size();
        if (waiting_.empty()) holdBack_ = false;
        Movie_DrawPicture(uint64_t{info_.frame_width} * info_.frame_height);
        handedFrame_ = w.frame;
        if (w.key) handedKey_ = w.frame;
        decoder_->Decode(w.packet, std::move(w.bytes), std::move(w.charge), ahead, w.frame);
    }
}

// The packets waiting for the decoder will not be shown: a keyframe comes
// after them. Decoding ahead, so will those the decoder has not begun.
void TheoraStream::PassOver(bool ahead) {
    waiting_.clear();
    waitingBytes_ = 0;
    holdBack_ = false;
    if (ahead) decoder_->Drop(false);
}

// The reading leaves its place (a seek): nothing read or decoded for the
// old one is shown.
void TheoraStream::Abandon() {
    PassOver(false);
    decoder_->Drop(true);
    aheadFrom_ = earlyKey_ = -1;
    lastShown_ = -1;
    skipping_ = false;
    handedFrame_ = handedKey_ = placeFrom_ = -1;
}

void TheoraStream::Close() {
    decoderReady_ = false;  // the decoder's thread frees it, or the next one made
    if (setup_) th_setup_free(setup_);
    setup_ = nullptr;
    if (streamOpen_) ogg_stream_clear(&stream_);
    streamOpen_ = false;
    packetCharges_.clear();
    packetCharged_ = 0;
    th_comment_clear(&comment_);
    th_info_clear(&info_);
}

Movie_Played TheoraStream::Played() const {
    Movie_Played played;
    if (streamOpen_) played.Add(serial_);
    if (streamOpen_ && hasSound_) played.Add(soundSerial_);
    return played;
}

Movie_Got TheoraStream::PageOut(ogg_page& page, bool metered) {
    uint64_t at = 0;
    return cursor_.Next(page, at, Played(), metered);
}

// The seek's next steps: the page of the place tells its keyframe (its
// granule's keyframe part); the reading then starts at the stream's last page
// before that keyframe, not before the place. Decoding on from the current
// frame serves when no keyframe lies between. False while it goes on.
bool TheoraStream::StepSeek() {
    const auto frameOf = [this](const ogg_page& page) { return PageFrame(page); };
    if (seek_ == Seek::Place) {
        if (!bisection_.Step(*file_, frameOf, Played())) return false;
        int64_t keyframe = 0;
        if (bisection_.Found() >= 0) {
            const int shift = info_.keyframe_granule_shift;
            const ogg_int64_t gp = bisection_.FoundGranule();
            keyframe = std::max<int64_t>(0, GranuleFrame((gp >> shift) << shift));
        }
        // On its way to that keyframe already, or decoding on from here reaches it.
        const bool onItsWay = !decoding_ && keyframe == keyframe_ && current_ < keyframe_;
        if (!leaving_ && (onItsWay || (seekTarget_ >= current_ && keyframe <= current_ && decoding_))) {
            checked_ = true;
            checkedTarget_ = seekTarget_;
            seek_ = Seek::None;
            return true;
        }
        leaving_ = false;
        checked_ = false;
        seekKeyframe_ = keyframe;
        if (keyframe > 0) {
            seek_ = Seek::BeforeKeyframe;
            bisection_.Start(file_->Size(), keyframe - 1);
        } else {
            // A return to the top reads the headers again: it begins only
            // while the frame's meter has some left, as an open does.
            if (!Movie_OpenMayBegin()) return false;
            seek_ = Seek::None;
            if (!Restart()) return false;
            placeFrom_ = seekTarget_;
            return true;
        }
    }
    if (!bisection_.Step(*file_, frameOf, Played())) return false;
    if (!Movie_OpenMayBegin()) return false;
    seek_ = Seek::None;
    if (bisection_.Found() < 0 || !JumpTo(bisection_.At())) {
        if (!Restart()) return false;
    }
    keyframe_ = seekKeyframe_;
    decoding_ = false;
    placeFrom_ = seekTarget_;
    return true;
}

// Reads on from the stream's page that begins at `at`: the packets that end
// on it are passed over (the first of them began on a page before), and the
// frame of the last one is where the stream stands. False when no page of
// the stream with a frame begins there.
bool TheoraStream::JumpTo(uint64_t at) {
    Abandon();
    cursor_.Reset(file_, at);
    ogg_stream_reset(&stream_);
    havePending_ = false;
    ogg_page page;
    if (PageOut(page, false) != Movie_Got::Some) return false;
    const int64_t frame = PageFrame(page);
    if (frame < 0) return false;
    ogg_stream_pagein(&stream_, &page);
    ogg_packet op;
    while (ogg_stream_packetout(&stream_, &op) != 0) {
    }
    current_ = frame;
    lastKeyframe_ = keyframeBefore_ = -1;
    return true;
}

// A Vorbis stream's first page, met before the sound track is known: its
// pages keep the reading going from then on.
void TheoraStream::NoteSound(const ogg_page& page) {
    if (soundKnown_ || hasSound_ || !ogg_page_bos(&page) || page.body_len < 7 ||
        std::memcmp(page.body, "\x01vorbis", 7) != 0)
        return;
    soundSerial_ = ogg_page_serialno(&page);
    hasSound_ = true;
}

// Reads the headers again and stands before the first picture.
bool TheoraStream::Restart() {
    Abandon();
    Close();
    th_info_init(&info_);
    th_comment_init(&comment_);
    cursor_.Reset(file_, 0);
    current_ = -1;
    lastKeyframe_ = keyframeBefore_ = -1;
    havePending_ = false;
    decoding_ = checked_ = false;
    keyframe_ = 0;
    ogg_page page;
    // The headers' reach is bounded in pages as in bytes, whatever the file
    // lays there (a run of first pages, one-byte pages).
    uint64_t pages = 0;
    const auto next = [&]() {
        return cursor_.Position() <= MOVIE_PICTURE_HEADER_BYTES && ++pages <= MOVIE_HEADER_PAGES &&
               PageOut(page, false) == Movie_Got::Some;
    };
    // Find the Theora stream among the first pages' streams.
    while (!streamOpen_ && next()) {
        if (!ogg_page_bos(&page)) return false;  // no Theora stream began
        ogg_stream_state probe;
        ogg_stream_init(&probe, ogg_page_serialno(&page));
        ogg_stream_pagein(&probe, &page);
        ogg_packet op;
        if (ogg_stream_packetout(&probe, &op) == 1 && th_decode_headerin(&info_, &comment_, &setup_, &op) > 0) {
            stream_ = probe;
            serial_ = ogg_page_serialno(&page);
            streamOpen_ = true;
            headers_ = 1;
        } else {
            ogg_stream_clear(&probe);
            NoteSound(page);
        }
    }
    if (!streamOpen_) return false;
    // The remaining headers, and no further: the pictures after them are
    // read as the movie plays, on the frame's meter, however far the file
    // lays the first of them (a seek back to the top comes here too).
    for (int guard = 0; guard < 100000 && headers_ < 3; ++guard) {
        ogg_packet op;
        const int got = ogg_stream_packetout(&stream_, &op);
        if (got < 0) continue;
        if (got == 0) {
            if (!next()) return false;
            NoteSound(page);
            ogg_stream_pagein(&stream_, &page);  // pages of other streams are refused by serial
            continue;
        }
        const int r = th_decode_headerin(&info_, &comment_, &setup_, &op);
        if (r < 0) return false;
        if (r == 0) {
            pending_ = op;
            havePending_ = true;
            break;
        }
        ++headers_;
    }
    if (headers_ < 3) return false;
    // Nothing the headers took is kept past them, however large the file
    // made them: the comment is never read, and the stream's buffer, grown
    // to hold them, is let go when no packet waits in it (what does wait is
    // charged below, as a picture's packet under way is).
    th_comment_clear(&comment_);
    th_comment_init(&comment_);
    if (!havePending_ && stream_.lacing_returned == stream_.lacing_fill && stream_.body_storage > 64 * 1024) {
        const ogg_stream_state was = stream_;
        ogg_stream_clear(&stream_);
        ogg_stream_init(&stream_, serial_);
        stream_.e_o_s = was.e_o_s;
        stream_.b_o_s = was.b_o_s;
        stream_.pageno = was.pageno;
        stream_.packetno = was.packetno;
        stream_.granulepos = was.granulepos;
    }
    // The decoder's buffers follow the header's sizes: check them first.
    if (info_.pic_width == 0 || info_.pic_height == 0 || info_.frame_width > MOVIE_MAX_SIDE ||
        info_.frame_height > MOVIE_MAX_SIDE ||
        static_cast<uint64_t>(info_.pic_width) * info_.pic_height > MOVIE_MAX_PIXELS ||
        static_cast<uint64_t>(info_.pic_x) + info_.pic_width > info_.frame_width ||
        static_cast<uint64_t>(info_.pic_y) + info_.pic_height > info_.frame_height || info_.fps_numerator == 0 ||
        info_.fps_denominator == 0)
        return false;
    // The decoder's reference frames and per-block state, charged to the
    // memory budget for sounds and movies once per movie (a restart builds
    // the same again).
    if (!decoderCharge_) decoderCharge_ = Snd_TakeMemory(DecoderBytes());
    if (!decoderCharge_ || !HoldsPacketBytes()) {
        outOfMemory_ = true;
        return false;
    }
    MovieDecoder::Format format;
    format.pixelFormat = info_.pixel_fmt;
    format.picX = static_cast<int>(info_.pic_x);
    format.picY = static_cast<int>(info_.pic_y);
    format.width = Width();
    format.height = Height();
    decoder_->Reset(info_, std::exchange(setup_, nullptr), format, Movie_DecodesAhead());
    decoderReady_ = true;
    return true;
}

// The stream's next packet; Later once the frame's meter is spent. The
// bytes held for a packet not yet whole are bounded by what a picture of the
// movie's size can take and charged to the memory for sounds and movies: a
// "packet" run on over pages past that, or past the memory, ends the stream
// there, as a cut file ends it.
Movie_Got TheoraStream::NextPacket(ogg_packet& op) {
    if (havePending_) {
        havePending_ = false;
        op = pending_;
        return Movie_Got::Some;
    }
    for (;;) {
        const int got = ogg_stream_packetout(&stream_, &op);
        if (got == 1) return Movie_Got::Some;
        if (got < 0) continue;  // a gap in the stream
        if (!HoldsPacketBytes()) {
            packetTooLarge_ = true;
            return Movie_Got::End;
        }
        ogg_page page;
        const Movie_Got r = PageOut(page, true);
        if (r != Movie_Got::Some) return r;
        ogg_stream_pagein(&stream_, &page);
        if (!HoldsPacketBytes()) {
            packetTooLarge_ = true;
            return Movie_Got::End;
        }
    }
}

// The most a picture's packet may take: twice the picture's planes
// uncompressed (a keyframe of noise at the best quality stays under them),
// and a MiB.
int64_t TheoraStream::MaxPacketBytes() const {
    const int64_t pixels = int64_t{info_.frame_width} * int64_t{info_.frame_height};
    const int64_t planes = info_.pixel_fmt == TH_PF_444 ? 3 * pixels
                           : info_.pixel_fmt == TH_PF_422 ? 2 * pixels
                                                          : pixels * 3 / 2;
    return 2 * planes + (int64_t{1} << 20);
}

// True while the bytes held for the packet under way are inside its bound
// and the stream's buffer is charged; false past either.
bool TheoraStream::HoldsPacketBytes() {
    if (stream_.body_fill - stream_.body_returned > MaxPacketBytes()) return false;
    // What the buffer holds past the few pages any movie's decoder is
    // charged with, a slice at a time as libogg grows it.
    const int64_t step = 64 * 1024;
    const int64_t storage = stream_.body_storage - step;
    if (storage <= packetCharged_) return true;
    const int64_t want = (storage + step - 1) / step * step;
    auto more = Snd_TakeMemory(want - packetCharged_);
    if (!more) return false;
    packetCharges_.push_back(std::move(more));
    packetCharged_ = want;
    return true;
}

// The frame count from the granule position of the stream's last page:
// looked for in the file's last slice, and when none of the stream's pages
// is there, by bisecting the file: a probe that finds a page of the stream
// lies before its last page, one that finds none (a hole, another stream's
// pages) after it. Opening a movie reads its last slice and a probe per
// halving, never a whole hole. 0 when no page of the stream with a position
// is found. The file is cut when it ends inside a page or the last page of
// the stream is not marked as its last.
int64_t TheoraStream::CountFrames() {
    const uint64_t size = file_->Size();
    const uint64_t tail = size > MOVIE_COUNT_SLICE ? size - MOVIE_COUNT_SLICE : 0;
    bool any = false, lastEos = false, cutInPage = false;
    int64_t best = LastFrameIn(tail, size, any, lastEos, cutInPage);
    const bool endsInPage = cutInPage;
    if (best < 0) {
        uint64_t lo = 0, hi = tail;  // the last page begins in [lo, hi)
        while (hi - lo > MOVIE_COUNT_PROBE) {
            const uint64_t mid = lo + (hi - lo) / 2;
            Movie_Draw(Movie_Unit::Probes);  // drawn, as an open's reads are, not stopped
            bool eos = false, inPage = false;
            const int64_t found = LastFrameIn(mid, mid + MOVIE_COUNT_PROBE, any, eos, inPage);
            if (any) {
                lo = mid;
                if (found > best) {
                    best = found;
                    lastEos = eos;
                }
            } else {
                hi = mid;
            }
        }
        bool eos = false, inPage = false;
        const int64_t found = LastFrameIn(lo, hi, any, eos, inPage);
        if (found > best) {
            best = found;
            lastEos = eos;
        }
    }
    cut_ = best >= 0 && (endsInPage || !lastEos);
    // A damaged granule position may claim any frame; the count must still
    // leave room for the length in microseconds.
    return best < 0 ? 0 : std::min<int64_t>(best, MOVIE_MAX_FRAMES - 1) + 1;
}

// The last frame that a page of the stream beginning in [start, end)
// completes (-1 for none), reading that span in one go with room for a page
// that runs past it; `any` tells whether a page of the stream begins there at
// all, `lastEos` whether the page of that frame is marked as the stream's
// last, and `cutInPage` whether the span reaches the file's end inside a page.
int64_t TheoraStream::LastFrameIn(uint64_t start, uint64_t end, bool& any, bool& lastEos, bool& cutInPage) {
    any = lastEos = cutInPage = false;
    const uint64_t size = file_->Size();
    if (start >= size) return -1;
    const uint64_t stop = std::min(size, end + MOVIE_MAX_PAGE_BYTES);
    const size_t want = static_cast<size_t>(stop - start);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buf = ogg_sync_buffer(&sync, static_cast<long>(want));
    const size_t got = buf ? file_->ReadAt(start, buf, want) : 0;
    Movie_Draw(Movie_Unit::Bytes, got);
    ogg_sync_wrote(&sync, static_cast<long>(got));
    int64_t last = -1;
    uint64_t at = start;
    ogg_page page;
    for (long r; (r = ogg_sync_pageseek(&sync, &page)) != 0;) {
        if (r < 0) {
            at += static_cast<uint64_t>(-r);
            continue;
        }
        Movie_Draw(Movie_Unit::Pages);
        if (at < end && ogg_page_serialno(&page) == serial_) {
            any = true;
            const ogg_int64_t gp = ogg_page_granulepos(&page);
            if (gp >= 0) {
                const int64_t frame = GranuleFrame(gp);
                if (frame >= last) {
                    last = frame;
                    lastEos = ogg_page_eos(&page) != 0;
                }
            }
        }
        at += static_cast<uint64_t>(r);
    }
    // What is left begins a page the file does not finish.
    const long left = sync.fill - sync.returned;
    cutInPage = stop == size && got == want && left >= 4 && std::memcmp(sync.data + sync.returned, "OggS", 4) == 0;
    ogg_sync_clear(&sync);
    return last;
}
// What the decoder builds for this frame size: four padded frames of the
// three planes, and about three bytes a pixel of block state and tokens; and
// the two pictures its thread turns into pixels (one being made, one
// finished and waiting to be shown).
int64_t TheoraStream::DecoderBytes() const {
    const int64_t padded = (int64_t{info_.frame_width} + 32) * (int64_t{info_.frame_height} + 32);
    const int64_t planes = info_.pixel_fmt == TH_PF_444 ? 3 * padded
                           : info_.pixel_fmt == TH_PF_422 ? 2 * padded
                                                          : padded * 3 / 2;
    return 4 * planes + 3 * padded + 2 * 4 * int64_t{info_.pic_width} * int64_t{info_.pic_height};
}

