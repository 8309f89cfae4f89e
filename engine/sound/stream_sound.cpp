// Playing stream sounds: the refill of the one-second buffer from the sources, the play position,
// play, stop, and the stream thread.
#include "engine/sound/stream_sound.h"

#include <algorithm>
#include <cstring>

#include "engine/sound/sound.h"
#include "engine/sound/sound_buffers.h"
#include "engine/sound/sound_handles.h"
#include "engine/sound/sound_output_state.h"
#include "engine/sound/stream_thread.h"

namespace {

constexpr int kEndOfListPlayType = 3;

// The record whose buffer the handle plays through: its own, or the one it joined.
SoundRecord* BufferOwner(SoundRecord* record) {
    // Joined records have no buffer of their own and play through the owner's buffer. The lookup
    // may return null if that handle is gone.
    if (record->stream.joinedTo == -1) return record;
    return static_cast<SoundRecord*>(GetTypedHandleData(record->stream.joinedTo, kHandleTypeSound));
}

SoundBuffer* StreamBuffer(SoundRecord* record) {
    SoundRecord* owner = BufferOwner(record);
    // Null when the owner is gone or its first buffer is not valid; callers treat that as nothing
    // to play.
    return owner && owner->buffers[0].valid ? &owner->buffers[0] : nullptr;
}

bool IsBufferPlaying(SoundBuffer* buffer) {
    DWORD status = 0;
    return SoundBufferGetStatus(buffer, &status) == 0 && (status & DSBSTATUS_PLAYING);
}

int PlayCursor(SoundBuffer* buffer) {
    DWORD play = 0;
    SoundBufferGetPosition(buffer, &play, nullptr);
    return static_cast<int>(play);
}

int Forward(int from, int to, int size) {
    // The distance going forward round the ring. For example, Forward(900, 100, 1000) is 200.
    return ((to - from) % size + size) % size;
}

// The region from `from` forward to `to`, wrapping at the buffer's end.
bool InRegion(int position, int from, int to, int size) {
    // The half-open span [from, to) read forward; an empty span when from equals to.
    return from != to && Forward(from, position, size) < Forward(from, to, size);
}

struct StreamContext {
    SoundRecord* record;
    SoundBuffer* buffer;
    int size;
    int align;
    int bytesPerSecond;
    // Rounds down to whole blocks. For example, 22050 bytes with an align of 4 gives 22048.
    int Blocks(int64_t bytes) const { return static_cast<int>(bytes / align * align); }
};

void SeekCurrentSource(StreamSoundData& stream, int align) {
    if (stream.sourceCount == 0) return;
    // The converter's position is given in blocks, so bytesRead is divided by the align.
    SeekSoundConverter(&stream.sources[stream.currentSource].converter, stream.bytesRead / align);
}

// Moves the bytes played on by how far the play cursor went since the last look, or restarts them at
// the loop target once the cursor has passed a pending loop point.
void UpdatePlayedBytes(const StreamContext& context) {
    StreamSoundData& stream = context.record->stream;
    const int cursor = PlayCursor(context.buffer);
    if (cursor == stream.rememberedCursor) return;
    // A single look cannot see more than one trip round the buffer.
    const int moved = Forward(stream.rememberedCursor, cursor, context.size);
    stream.played += moved;
    // The loop point counts as reached when it lies within the distance just moved. For example,
    // with a size of 1000, a remembered cursor of 900, a cursor of 100 and a loop point of 950:
    // moved is 200 and the point is 50 on. bytesPlayed then becomes 150 past the point plus the
    // target offset.
    if (stream.loopPending && Forward(stream.rememberedCursor, stream.loopPoint, context.size) <= moved) {
        stream.bytesPlayed = Forward(stream.loopPoint, cursor, context.size) + stream.loopTargetOffset;
        stream.loopPending = 0;
    } else {
        stream.bytesPlayed += moved;
    }
    stream.rememberedCursor = cursor;
}

bool ContinuesLastMark(const StreamSoundData& stream, int64_t written) {
    if (stream.markCount == 0) return false;
    const StreamMark& last = stream.marks[stream.markCount - 1];
    // The new mark would be redundant when the last one is on the same source and pass, and the
    // read position has grown by exactly the bytes written since.
    return !last.end && last.source == stream.currentSource && last.loopCounter == stream.loopCounter &&
           last.bytesRead + (written - last.written) == stream.bytesRead;
}

// Notes where the sources stand at byte `written` of the buffer's data, unless the data there simply
// goes on from the last mark. Marks whose data has all been played are dropped.
void AddMark(StreamSoundData& stream, int64_t written, int end) {
    int drop = 0;
    while (drop + 1 < stream.markCount && stream.marks[drop + 1].written <= stream.played) ++drop;
    // With the array full, one more of the oldest marks is dropped to make room.
    if (stream.markCount - drop == kMaxStreamMarks) ++drop;
    std::copy(stream.marks + drop, stream.marks + stream.markCount, stream.marks);
    stream.markCount -= drop;
    if (!end && ContinuesLastMark(stream, written)) return;
    stream.marks[stream.markCount++] =
        StreamMark{written, stream.currentSource, stream.loopCounter, stream.bytesRead, end};
}

// Sets the sources back to the data the play cursor has reached, so that the next play goes on from
// what was heard rather than from what was read ahead. Past the end of the last source the stream has
// ended.
void RewindToPlayed(StreamSoundData& stream, int align) {
    // The cursor can run past the written data, so played is capped at written.
    const int64_t played = std::min(stream.played, stream.written);
    const StreamMark* mark = nullptr;
    for (int i = 0; i < stream.markCount; ++i)
        if (stream.marks[i].written <= played) mark = &stream.marks[i];
    // If no mark has been reached yet, the sources stay where they are.
    if (!mark) return;
    stream.draining = 0;
    if (mark->end) {
        stream.ended = 1;
        stream.refillActive = 0;
        return;
    }
    stream.currentSource = mark->source;
    stream.loopCounter = mark->loopCounter;
    // The read position is the mark's value plus the played bytes past the mark, in whole blocks.
    // For example, a mark at 1000 with bytesRead 500, played 1500 and an align of 4 gives 1000.
    stream.bytesRead = mark->bytesRead + static_cast<int>((played - mark->written) / align * align);
}

void MarkLoopPoint(StreamSoundData& stream, int bufferPosition, int targetOffset) {
    stream.loopPending = 1;
    stream.loopPoint = bufferPosition;
    stream.loopTargetOffset = targetOffset;
}

// The current source has ended at byte `written` of the buffer's data: play it again, go on with the
// next, start the list again, or drain the buffer after the last.
void StepSource(const StreamContext& context, int64_t written) {
    StreamSoundData& stream = context.record->stream;
    const int bufferPosition = static_cast<int>(written % context.size);
    StreamSource& source = stream.sources[stream.currentSource];
    ++stream.loopCounter;
    stream.bytesRead = 0;
    // A loop count of 255 loops back to loopStart (in blocks) without counting passes, and marks
    // the buffer position where the loop begins for UpdatePlayedBytes.
    if (source.loopCount == 255) {
        stream.loopCounter = 0;
        stream.bytesRead = source.loopStart * context.align;
        MarkLoopPoint(stream, bufferPosition, stream.bytesRead);
    } else if (stream.loopCounter > source.loopCount) {
        stream.loopCounter = 0;
        if (stream.currentSource + 1 < stream.sourceCount) {
            ++stream.currentSource;
        } else if (stream.playType == kEndOfListPlayType) {
            stream.currentSource = 0;
            MarkLoopPoint(stream, bufferPosition, 0);
        } else {
            // After the last source, the end position and the current cursor are kept for
            // EndDataPlayed, and an end mark records where the data stops.
            stream.draining = 1;
            stream.endDataPosition = bufferPosition;
            stream.endCursor = PlayCursor(context.buffer);
            AddMark(stream, written, 1);
        }
    }
    // The converter is moved to the new read position, whichever case applied.
    SeekCurrentSource(stream, context.align);
}

void FillSilence(const StreamContext& context, uint8_t* out, int bytes) {
    std::memset(out, context.record->format.wBitsPerSample == 8 ? 128 : 0, static_cast<size_t>(bytes));
}

// Fills `bytes` of the buffer region that holds the data from byte `written` on from the sources;
// silence after the end.
void FillFromSources(const StreamContext& context, uint8_t* out, int bytes, int64_t written) {
    StreamSoundData& stream = context.record->stream;
    int done = 0;
    int emptyReads = 0;
    while (done < bytes) {
        // After more empty reads in a row than there are sources, the rest is filled with silence,
        // so sources that yield nothing cannot keep the loop spinning.
        if (stream.draining || emptyReads > stream.sourceCount) {
            FillSilence(context, out + done, bytes - done);
            return;
        }
        StreamSource& source = stream.sources[stream.currentSource];
        int want = bytes - done;
        if (source.loopEnd >= 0)
            want = std::clamp(source.loopEnd * context.align - stream.bytesRead, 0, want);
        // A mark is added before every read, so each point where source data starts in the buffer
        // can be traced back by RewindToPlayed.
        AddMark(stream, written + done, 0);
        const int got = want > 0 ? ConvertSoundBlock(&source.converter, out + done, want) : 0;
        if (got > 0) {
            stream.bytesRead += got;
            done += got;
            emptyReads = 0;
            continue;
        }
        ++emptyReads;
        // A zero read means the source has ended, so the next source or loop is chosen before
        // trying again.
        StepSource(context, written + done);
    }
}

using RegionFill = void (*)(const StreamContext&, uint8_t*, int, int64_t);

bool FillBuffer(const StreamContext& context, int start, int bytes, RegionFill fill) {
    void* region[2] = {};
    DWORD size[2] = {};
    if (SoundBufferLock(context.buffer, static_cast<DWORD>(start), static_cast<DWORD>(bytes), &region[0],
                        &size[0], &region[1], &size[1]) != 0)
        return false;
    StreamSoundData& stream = context.record->stream;
    // The second region exists only when the lock wraps the end of the buffer. The running written
    // count is passed to each fill, so data offsets carry on across the wrap.
    for (int i = 0; i < 2 && region[i]; ++i) {
        fill(context, static_cast<uint8_t*>(region[i]), static_cast<int>(size[i]), stream.written);
        stream.written += size[i];
    }
    SoundBufferUnlock(context.buffer, region[0], size[0], region[1], size[1]);
    return true;
}

void FillSilenceRegion(const StreamContext& context, uint8_t* out, int bytes, int64_t) {
    FillSilence(context, out, bytes);
}

// The last data has been played once the cursor has moved past where it ends.
bool EndDataPlayed(const StreamContext& context, int cursor) {
    const StreamSoundData& stream = context.record->stream;
    // For example, with a size of 1000, an end cursor of 800 and an end data position of 200, the
    // data is played once the cursor is at least 400 on from 800.
    return Forward(stream.endCursor, cursor, context.size) >=
           Forward(stream.endCursor, stream.endDataPosition, context.size);
}

void FinishDrain(const StreamContext& context) {
    StreamSoundData& stream = context.record->stream;
    SoundBufferStop(context.buffer);
    stream.draining = 0;
    stream.bytesRead = 0;
    stream.bytesPlayed = 0;
    stream.loopPending = 0;
    stream.loopCounter = 0;
    stream.currentSource = 0;
    stream.refillActive = 0;
    stream.ended = 1;
}

bool MakeContext(SoundRecord* record, StreamContext* context) {
    SoundBuffer* buffer = StreamBuffer(record);
    // A record that is not a stream, that has no buffer, or that has a non-positive size or a zero
    // align gets no context, so nothing below divides by zero.
    if (!record->streamFlag || !buffer || record->stream.bufferSize <= 0 || record->format.nBlockAlign == 0)
        return false;
    *context = StreamContext{record, buffer, record->stream.bufferSize, record->format.nBlockAlign,
                             static_cast<int>(record->format.nAvgBytesPerSec)};
    return true;
}

int RefillRecord(const StreamContext& context) {
    StreamSoundData& stream = context.record->stream;
    const int bps = context.bytesPerSecond;
    UpdatePlayedBytes(context);
    if (!stream.draining) {
        int start = stream.writePosition;
        int amount = context.Blocks(bps / 8);
        // A stopped buffer is filled only once, right after PrepareStreamSound sets the not-filled
        // marker. Three-quarters of a second is then written from position 0.
        const bool firstFill = !IsBufferPlaying(context.buffer);
        if (firstFill) {
            if (stream.writePosition != kStreamNotFilled) return 0;
            start = 0;
            amount = context.Blocks(int64_t{bps} * 3 / 4);
        } else {
            const int cursor = PlayCursor(context.buffer);
            // The threshold sits three-quarters of a second behind the write position. A cursor
            // inside that span means more than that much is still queued ahead of it, so nothing
            // is written and −1 is returned.
            if (InRegion(cursor, stream.writePosition, stream.threshold, context.size)) return -1;
            // The lead is measured in 1/512 s. Below 192 (0.375 s), enough is written to bring it
            // back to 0.375 s; otherwise an eighth of a second. For example, at 176400 bytes per
            // second a lead of 22050 bytes is 64, so 44100 bytes are written.
            const int64_t ahead = int64_t{Forward(cursor, stream.writePosition, context.size)} * 512 / bps;
            if (ahead < 192) amount = context.Blocks((192 - ahead) * bps / 512);
        }
        if (amount <= 0 || !FillBuffer(context, start, amount, FillFromSources)) return 0;
        if (firstFill) {
            stream.writePosition = amount;
            // A threshold of 0 lets the first playing refill run.
            stream.threshold = 0;
            return 0;
        }
        stream.writePosition += amount;
    } else {
        const int cursor = PlayCursor(context.buffer);
        // Once the last data has been heard, the buffer is stopped and the stream marked ended.
        if (EndDataPlayed(context, cursor)) {
            FinishDrain(context);
            return 0;
        }
        if (InRegion(cursor, stream.writePosition, stream.threshold, context.size)) return -1;
        const int amount = context.Blocks(bps / 8);
        // While draining, silence is written ahead of the cursor, so the buffer does not repeat
        // old data before the end is heard.
        if (!FillBuffer(context, stream.writePosition, amount, FillSilenceRegion)) return 0;
        stream.writePosition += amount;
    }
    stream.writePosition %= context.size;
    // The threshold is moved with the write position, three-quarters of a second behind it.
    stream.threshold = Forward(context.Blocks(int64_t{bps} * 3 / 4), stream.writePosition, context.size);
    return 0;
}

void RestartFromTop(StreamSoundData& stream) {
    stream.currentSource = 0;
    stream.loopCounter = 0;
    stream.bytesRead = 0;
    stream.bytesPlayed = 0;
    stream.ended = 0;
    stream.loopPending = 0;
}

// Stops the buffer under the record that plays through it, leaving its sources at the data played.
void HaltPlayer(const StreamContext& context) {
    UpdatePlayedBytes(context);
    SoundBufferStop(context.buffer);
    // The played bytes are updated before the stop, so the rewind uses the last cursor position.
    RewindToPlayed(context.record->stream, context.align);
}

void StopRecord(SoundRecord* record, int handle) {
    StreamContext context;
    if (!MakeContext(record, &context)) return;
    SoundRecord* owner = BufferOwner(record);
    // Only the handle currently playing through the shared buffer may stop it.
    if (owner->stream.currentPlayer != handle) return;
    if (!IsBufferPlaying(context.buffer)) {
        UpdatePlayedBytes(context);
        return;
    }
    HaltPlayer(context);
    // The pause state is cleared, so a later resume does not restart a stopped sound.
    owner->pauseTaken[0] = 0;
    owner->wasPlaying[0] = 0;
}

// The handle that played through the buffer before another takes it over.
void ReleaseBufferFrom(int player, bool playing) {
    if (player == -1) return;
    auto* other = static_cast<SoundRecord*>(GetTypedHandleData(player, kHandleTypeSound));
    StreamContext context;
    if (!other || !MakeContext(other, &context)) return;
    // The previous player's sources are kept at what it had played. Its refill is turned off
    // whether or not it was playing.
    if (playing) HaltPlayer(context);
    other->stream.refillActive = 0;
}

}  // namespace

void PrepareStreamSound(int handle, int fromJob) {
    SoundTypeLock lock;
    SoundRecord* record = GetSoundRecord(handle, fromJob);
    StreamContext context;
    if (!record || !MakeContext(record, &context)) return;
    SoundRecord* owner = BufferOwner(record);
    const int previous = owner->stream.currentPlayer;
    const bool playing = IsBufferPlaying(context.buffer);
    // Preparing again while this handle is already playing would cut the sound off, so it returns.
    if (playing && previous == handle) return;
    if (previous != handle) ReleaseBufferFrom(previous, playing);
    SoundBufferStop(context.buffer);
    owner->stream.currentPlayer = handle;
    // The buffer restarts at position 0, matching the first fill in RefillRecord.
    SoundBufferSetPosition(context.buffer, 0);
    StreamSoundData& stream = record->stream;
    stream.writePosition = kStreamNotFilled;
    stream.threshold = -1;
    stream.rememberedCursor = 0;
    stream.draining = 0;
    stream.loopPending = 0;
    stream.written = 0;
    stream.played = 0;
    stream.markCount = 0;
    // The write position, marks and counters are reset, but the sources keep their place; the seek
    // puts the converter at bytesRead.
    SeekCurrentSource(stream, context.align);
    stream.refillActive = 1;
    RefillRecord(context);
}

int RefillStreamSound(int handle, int fromJob) {
    SoundTypeLock lock;
    SoundRecord* record = GetSoundRecord(handle, fromJob);
    if (!record) return -1;
    StreamContext context;
    if (!MakeContext(record, &context) || !record->stream.refillActive) return 0;
    if (BufferOwner(record)->stream.currentPlayer != handle) return 0;
    return RefillRecord(context);
}

int UpdateAllStreamSounds() {
    if (!soundOutput.directSound || !soundOutput.initialised) return -1;
    SoundTypeLock lock;
    for (HandleListNode* node = soundOutput.streamHead.next; node && node != &soundOutput.streamTail;
         node = node->next)
        if (static_cast<SoundRecord*>(node->data)->stream.refillActive)
            RefillStreamSound(static_cast<int>(node->handle), 0);
    return 0;
}

bool AnyStreamSoundPlaying() {
    if (!soundOutput.initialised) return false;
    SoundTypeLock lock;
    for (HandleListNode* node = soundOutput.streamHead.next; node && node != &soundOutput.streamTail;
         node = node->next) {
        SoundRecord* record = static_cast<SoundRecord*>(node->data);
        SoundBuffer* buffer = StreamBuffer(record);
        if (record->stream.refillActive && buffer && IsBufferPlaying(buffer)) return true;
    }
    return false;
}

int PlayStreamSound(int handle, int playType, int fromTop) {
    SoundTypeLock lock;
    SoundRecord* record = GetSoundRecord(handle, 0);
    StreamContext context;
    if (!record || !MakeContext(record, &context)) return -1;
    StreamSoundData& stream = record->stream;
    // A handle counts as playing only if it holds the shared buffer.
    const bool playing = IsStreamSoundPlaying(handle) == 1;
    if (playing && !fromTop) return 0;
    // Stopping rewinds the sources to what was heard, so a resume goes on from there.
    if (playing) StopRecord(record, handle);
    // The stream starts from the top when the play type changes, when asked to, or after it has
    // ended; otherwise it goes on from where it stopped.
    if (playType != stream.playType || fromTop || stream.ended) RestartFromTop(stream);
    stream.playType = playType;
    PrepareStreamSound(handle, 0);
    SoundBufferSetVolume(context.buffer, record->volume);
    SoundBufferSetPan(context.buffer, record->pan);
    if (record->frequency > 0) SoundBufferSetFrequency(context.buffer, static_cast<DWORD>(record->frequency));
    const int result = SoundBufferPlay(context.buffer, 1);
    // The thread is woken so the refills that follow the initial fill start promptly.
    WakeStreamThread();
    return result;
}

int StopStreamSound(int handle) {
    SoundTypeLock lock;
    SoundRecord* record = GetSoundRecord(handle, 0);
    if (!record) return -1;
    StopRecord(record, handle);
    return 0;
}

int IsStreamSoundPlaying(int handle) {
    SoundRecord* record = GetSoundRecord(handle, 1);
    if (!record) return -1;
    SoundBuffer* buffer = StreamBuffer(record);
    // Another handle holding the shared buffer counts as not playing.
    if (!buffer || BufferOwner(record)->stream.currentPlayer != handle) return 0;
    return IsBufferPlaying(buffer) ? 1 : 0;
}

int HasStreamSoundEnded(int handle) {
    SoundTypeLock lock;
    SoundRecord* record = GetSoundRecord(handle, 0);
    if (!record || !record->streamFlag) return -1;
    return record->stream.ended;
}

int GetStreamPlayTime(int handle) {
    SoundTypeLock lock;
    SoundRecord* record = GetSoundRecord(handle, 0);
    StreamContext context;
    if (!record || !MakeContext(record, &context)) return -1;
    // The played bytes are updated only for the handle that holds the buffer; otherwise the last
    // count stands.
    if (BufferOwner(record)->stream.currentPlayer == handle) UpdatePlayedBytes(context);
    const int rate = static_cast<int>(record->format.nSamplesPerSec);
    const int played = SamplesToMilliseconds(record->stream.bytesPlayed / context.align, rate);
    // The time is capped at the total length of the sources.
    return std::min(played, SamplesToMilliseconds(record->stream.totalSamples, rate));
}

int ReleaseStreamSound(SoundRecord* record) {
    SoundTypeLock lock;
    const int handle = static_cast<int>(record->header.handle);
    StopRecord(record, handle);
    StreamSoundData& stream = record->stream;
    int waitingOwner = -1;
    if (stream.joinedTo != -1) {
        auto* owner = static_cast<SoundRecord*>(GetTypedHandleData(stream.joinedTo, kHandleTypeSound));
        // A joined record reduces its owner's user count. An owner waiting for deletion is deleted
        // once its last user is released.
        if (owner && --owner->stream.userCount <= 0 && owner->stream.deletionPending)
            waitingOwner = stream.joinedTo;
        if (owner && owner->stream.currentPlayer == handle) owner->stream.currentPlayer = -1;
        stream.joinedTo = -1;
    }
    // A record others still join is not released yet: it is marked for deletion, refilling stops,
    // and 1 is returned.
    if (stream.userCount > 0) {
        stream.deletionPending = 1;
        stream.refillActive = 0;
        return 1;
    }
    if (record->streamNode.next) UnlinkHandleListNode(&record->streamNode);
    record->streamNode = HandleListNode{};
    ReleaseStreamSources(record);
    ReleaseSoundRecordBuffers(record);
    // The waiting owner is deleted last, after this record no longer refers to it.
    if (waitingOwner != -1) DeleteHandle(waitingOwner);
    return 0;
}
