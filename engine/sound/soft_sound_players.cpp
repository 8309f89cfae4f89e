/*
 * Manages soft-sound handles, which are either plain PCM blocks or players that feed one sound
 * buffer from a ring of PCM. Release and the two keep callbacks let deletion handle the two kinds
 * in separate passes. The update functions walk the player list under the soft-sound type lock.
 * Each active player's buffer is refilled from its ring over the span the play cursor has left
 * behind, padded with silence when the ring runs dry. The pause function pauses or resumes every
 * player's slot and wakes the stream thread on resume.
 */
#include "engine/sound/soft_sound_players.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/tracked_allocator.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_buffers.h"
#include "engine/sound/sound_output_state.h"
#include "engine/sound/stream_thread.h"

namespace {

SoftSoundPlayer* PlayerOf(HandleListNode* node) {
    return static_cast<SoftSoundPlayer*>(node->data);
}

// Fills `size` buffer bytes from `offset` with ring data, silence where the ring has run dry.
void FillFromRing(SoftSoundPlayer* player, uint8_t* out, uint32_t size) {
    const uint32_t align = player->format.nBlockAlign ? player->format.nBlockAlign : 1;
    // Only whole blocks are taken from the ring, so no partial sample frame is copied. For
    // example, with 1003 bytes stored, a size of 2000 and a block align of 4, 1000 bytes are
    // taken.
    const uint32_t available = std::min(player->ring.stored, size) / align * align;
    if (available > 0) TakeFromRingBuffer(&player->ring, out, static_cast<int>(available), 0);
    // 8-bit PCM is unsigned, so its silence is 128; wider samples are signed and silent at 0.
    std::memset(out + available, player->format.wBitsPerSample == 8 ? 128 : 0, size - available);
}

}  // namespace

int ReleaseSoftSoundPlayer(HandleHeader* data) {
    SoftSoundPlayer* player = reinterpret_cast<SoftSoundPlayer*>(data);
    // A player owns a ring, possibly a buffer and a list link, and each is released only if
    // present. A plain-data handle owns just its block.
    if (player->kind) {
        FreeRingBuffer(&player->ring);
        if (player->slot.valid) SoundBufferRelease(&player->slot);
        if (player->node.next) UnlinkHandleListNode(&player->node);
    } else {
        TrackedFree(player->data);
        player->data = nullptr;
    }
    return 0;
}

int KeepSoftSoundPlayers(HandleHeader* data) {
    // A nonzero return keeps the handle, so a pass with this callback deletes only plain data.
    return reinterpret_cast<SoftSoundPlayer*>(data)->kind != 0;
}

int KeepSoftSoundData(HandleHeader* data) {
    return reinterpret_cast<SoftSoundPlayer*>(data)->kind == 0;
}

int UpdateSoftSoundPlayer(SoftSoundPlayer* player) {
    SoundTypeLock lock(kHandleTypeSoftSound);
    // A player with no buffer or a zero size cannot be refilled, so the call reports −1.
    if (!player->slot.valid || player->bufferSize == 0) return -1;
    DWORD play = 0;
    if (SoundBufferGetPosition(&player->slot, &play, nullptr) != 0) return -1;
    const uint32_t size = player->bufferSize;
    // The bytes from the write position up to the play cursor have been played and may be refilled.
    uint32_t free = (play + size - player->writePosition) % size;
    // Before the first refill, the cursor says nothing about what has been written, so the whole
    // buffer is filled starting at the write position.
    if (!player->refillStarted) free = size;
    // A cursor that sits on the write position after the first refill means nothing has been
    // played since, so there is nothing to write.
    if (free == 0) return 0;
    void* region[2] = {};
    DWORD bytes[2] = {};
    // The lock returns a second region when the span wraps past the end of the buffer, and both
    // are filled in order.
    if (SoundBufferLock(&player->slot, player->writePosition, free, &region[0], &bytes[0], &region[1],
                        &bytes[1]) != 0)
        return -1;
    for (int i = 0; i < 2; ++i)
        if (region[i]) FillFromRing(player, static_cast<uint8_t*>(region[i]), bytes[i]);
    SoundBufferUnlock(&player->slot, region[0], bytes[0], region[1], bytes[1]);
    // The write position moves by the whole free span even where silence was written, so it stays
    // level with the buffer.
    player->writePosition = (player->writePosition + free) % size;
    player->refillStarted = 1;
    return 0;
}

int UpdateAllSoftSoundPlayers() {
    if (!soundOutput.directSound || !soundOutput.initialised) return -1;
    SoundTypeLock lock(kHandleTypeSoftSound);
    for (HandleListNode* node = soundOutput.playerHead.next; node && node != &soundOutput.playerTail;
         node = node->next)
        if (PlayerOf(node)->active) UpdateSoftSoundPlayer(PlayerOf(node));
    return 0;
}

bool AnySoftSoundPlayerPlaying() {
    if (!soundOutput.initialised) return false;
    SoundTypeLock lock(kHandleTypeSoftSound);
    for (HandleListNode* node = soundOutput.playerHead.next; node && node != &soundOutput.playerTail;
         node = node->next)
        if (PlayerOf(node)->active && !PlayerOf(node)->pauseTaken) return true;
    return false;
}

int PauseSoftSoundPlayers(int pause) {
    if (!soundOutput.directSound || !soundOutput.initialised) return -1;
    SoundTypeLock lock(kHandleTypeSoftSound);
    for (HandleListNode* node = soundOutput.playerHead.next; node && node != &soundOutput.playerTail;
         node = node->next) {
        SoftSoundPlayer* player = PlayerOf(node);
        PauseSoundSlot(&player->slot, &player->pauseTaken, &player->wasPlaying, pause);
    }
    // On resume, the stream thread is woken so it goes back to refilling without waiting.
    if (!pause) WakeStreamThread();
    return 0;
}
