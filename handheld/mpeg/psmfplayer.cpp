// The MPEG library and the PSMF player on the virtual clock.
#include "handheld/mpeg/psmfplayer.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "handheld/audio/avmodule.h"
#include "handheld/io/io.h"
#include "handheld/kernel/session.h"
#include "handheld/memory/memory.h"
#include "handheld/mpeg/decoder.h"

namespace hh::mpeg {
namespace {

// After the picture's end the player waits this long for the sound to be taken.
constexpr uint64_t kSoundGraceMicros = 1'000'000;

// One movie player, from create to delete. fd and decoder belong to the movie set in it: SetPsmf
// opens both, and closeMovie gives both back. The struct has no destructor that closes fd, so a
// Player must go through closeMovie before it is erased.
struct Player {
  int status = SCE_PSMF_PLAYER_STATUS_INIT;
  SceUID fd = -1;
  PsmfHeader header{};
  std::unique_ptr<MovieDecoder> decoder;
  // Set by Start and cleared by openDecoder. A decoder that has been started may be partway
  // through the movie, so the next Start opens a new one instead of reusing it.
  bool decoderUsed = false;
  bool paused = false;
  uint64_t clockAccum = 0;  // movie time played before the last resume
  uint64_t clockBase = 0;   // virtual time of the last resume
  // Set only when GetVideoData finds no further frame, so a movie reaches its end only if the
  // caller keeps asking for video.
  bool pictureDone = false;
  bool soundDone = false;
};

// Shared by every player and guarded by one lock. The public functions take the lock themselves;
// the helpers below expect it to be held already and must not take it again, since std::mutex is
// not recursive.
struct State {
  std::mutex lock;
  bool mpegReady = false;
  // Starts at 1 because 0 stands for a deleted player. resetMpeg leaves it alone, so a handle from
  // before a reset does not come to mean a new player.
  uint32_t nextHandle = 1;
  std::map<uint32_t, Player> players;
  uint64_t frames = 0;
  uint64_t blocks = 0;
};

State& state() {
  static State s;
  return s;
}

// Looks up the value behind the pointer. A null pointer and an unknown handle both give null,
// which callers report as a bad handle. The result points into the map and may be used only while
// the lock is held.
Player* find(State& s, const ScePsmfPlayer* handle) {
  if (!handle) return nullptr;
  auto it = s.players.find(*handle);
  return it == s.players.end() ? nullptr : &it->second;
}

// Movie time in microseconds. With 2,000,000 accumulated and a resume at virtual time 5,000,000, a
// call at 5,400,000 gives 2,400,000; while paused it stays at the accumulated value.
uint64_t movieTime(const Player& p) { return p.clockAccum + (p.paused ? 0 : hh::kernel::now() - p.clockBase); }

// The decoder goes first because it was opened on fd. Setting fd to -1 lets this run again without
// closing twice. The status is left to the caller.
void closeMovie(Player& p) {
  p.decoder.reset();
  if (p.fd >= 0) sceIoClose(p.fd);
  p.fd = -1;
}

// The header's size is checked against the file before it is subtracted, so the room left for the
// stream cannot be negative. In a file of 10,000 bytes with a header of 2,048, the stream may take
// up to 7,952.
bool headerValid(const PsmfHeader& h, int64_t fileSize) {
  return std::memcmp(h.magic, kPsmfMagic, sizeof h.magic) == 0 && h.version == kPsmfVersion &&
         h.headerSize >= sizeof(PsmfHeader) && h.headerSize <= fileSize && h.streamSize > 0 &&
         h.streamSize <= fileSize - h.headerSize &&
         (h.videoCodec == kPsmfVideoMpeg2 || h.videoCodec == kPsmfVideoH264) &&
         (h.audioCodec == kPsmfAudioNone || h.audioCodec == kPsmfAudioPcm);
}

// Replaces any earlier decoder with one at the movie's start. On failure decoder is left null,
// which Start takes as a reason to try again.
bool openDecoder(Player& p) {
  p.decoder = std::make_unique<MovieDecoder>();
  p.decoderUsed = false;
  if (p.decoder->open(p.fd, p.header)) return true;
  p.decoder.reset();
  return false;
}

}  // namespace

int playerCount() {
  std::lock_guard<std::mutex> g(state().lock);
  return static_cast<int>(state().players.size());
}

uint64_t framesShown() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().frames;
}

uint64_t audioBlocksShown() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().blocks;
}

void resetMpeg() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Clearing the map would free the decoders but leave the files open, so each movie is closed
  // first.
  for (auto& [handle, p] : s.players) closeMovie(p);
  s.players.clear();
  s.mpegReady = false;
  s.frames = s.blocks = 0;
}

}  // namespace hh::mpeg

using namespace hh::mpeg;

int sceMpegInit() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (!hh::audio::isAvModuleLoaded(0) || !hh::audio::isAvModuleLoaded(3)) return hh::err::kMpegNoModule;
  s.mpegReady = true;
  return 0;
}

// Only drops the flag. Create is the one player call that tests it, so players that exist already
// carry on.
int sceMpegFinish() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.mpegReady) return hh::err::kMpegNotInitialised;
  s.mpegReady = false;
  return 0;
}

int scePsmfPlayerCreate(ScePsmfPlayer* player, const ScePsmfPlayerCreateData* data) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.mpegReady) return hh::err::kMpegNotInitialised;
  if (!player || !data || !data->buffer) return hh::err::kPsmfBadArgument;
  // The work buffer is checked but neither kept nor written; the player's memory is its own.
  if (data->bufferSize < kPsmfWorkBufferMinimum) return hh::err::kPsmfNoMemory;
  const uint32_t handle = s.nextHandle++;
  s.players[handle] = Player{};
  *player = handle;
  return 0;
}

int scePsmfPlayerDelete(ScePsmfPlayer* player) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  closeMovie(*p);
  s.players.erase(*player);
  *player = 0;
  return 0;
}

int scePsmfPlayerSetPsmf(ScePsmfPlayer* player, const char* path) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  // Only a player without a movie may take one, or the descriptor it holds would be overwritten
  // and never closed.
  if (p->status != SCE_PSMF_PLAYER_STATUS_INIT) return hh::err::kPsmfBadStatus;
  if (!path) return hh::err::kPsmfBadArgument;
  SceUID fd = sceIoOpen(path, PSP_O_RDONLY, 0);
  if (fd < 0) return fd;
  // Stored before the checks so that closeMovie can close it on each failure below.
  p->fd = fd;
  const SceOff size = sceIoLseek(fd, 0, PSP_SEEK_END);
  PsmfHeader h{};
  // The cast keeps the comparison signed, so a negative size from a failed seek counts as too
  // small. The tests run in order: rewind, read the header, then judge it.
  if (size < static_cast<SceOff>(sizeof h) || sceIoLseek(fd, 0, PSP_SEEK_SET) != 0 ||
      sceIoRead(fd, &h, sizeof h) != static_cast<int>(sizeof h) || !headerValid(h, size)) {
    closeMovie(*p);
    return hh::err::kPsmfBadFile;
  }
  p->header = h;
  if (!openDecoder(*p)) {
    closeMovie(*p);
    return hh::err::kPsmfBadFile;
  }
  p->status = SCE_PSMF_PLAYER_STATUS_STANDBY;
  return 0;
}

int scePsmfPlayerReleasePsmf(ScePsmfPlayer* player) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  if (p->status != SCE_PSMF_PLAYER_STATUS_STANDBY) return hh::err::kPsmfBadStatus;
  closeMovie(*p);
  p->status = SCE_PSMF_PLAYER_STATUS_INIT;
  return 0;
}

int scePsmfPlayerGetPsmfInfo(ScePsmfPlayer* player, ScePsmfPlayerInfo* info) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  if (p->status == SCE_PSMF_PLAYER_STATUS_INIT) return hh::err::kPsmfBadStatus;
  if (!info) return hh::err::kPsmfBadArgument;
  info->playTime = p->header.playTime;
  info->videoStreams = 1;
  info->atracStreams = 0;
  // Asks the decoder, not the header, and reports no sound when a failed restart has left no
  // decoder.
  info->pcmStreams = p->decoder && p->decoder->hasAudio() ? 1 : 0;
  info->playerVersion = 1;
  return 0;
}

int scePsmfPlayerStart(ScePsmfPlayer* player, const ScePsmfPlayerStartData* data, int) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  if (p->status != SCE_PSMF_PLAYER_STATUS_STANDBY) return hh::err::kPsmfBadStatus;
  if (!data || data->videoCodec != SCE_PSMF_PLAYER_VIDEO_CODEC || data->videoStreamNum != 0 ||
      data->audioCodec != SCE_PSMF_PLAYER_AUDIO_CODEC || data->audioStreamNum != 0 ||
      (data->playMode != SCE_PSMF_PLAYER_MODE_PLAY && data->playMode != SCE_PSMF_PLAYER_MODE_PAUSE) ||
      data->playSpeed != 1)
    return hh::err::kPsmfBadArgument;
  // A movie played before starts again from its beginning.
  if ((!p->decoder || p->decoderUsed) && !openDecoder(*p)) return hh::err::kPsmfBadFile;
  // From here the decoder counts as used, even if the movie is stopped before a frame is taken.
  p->decoderUsed = true;
  // A paused start holds movie time at 0; the resume in ChangePlayMode sets clockBase afresh.
  p->paused = data->playMode == SCE_PSMF_PLAYER_MODE_PAUSE;
  p->clockAccum = 0;
  p->clockBase = hh::kernel::now();
  p->pictureDone = false;
  // A movie without sound counts as finished on that side from the start, so Update need not wait
  // out the grace time.
  p->soundDone = !p->decoder->hasAudio();
  p->status = SCE_PSMF_PLAYER_STATUS_PLAYING;
  return 0;
}

// Keeps the file and the decoder and changes only the status. That is enough, because decoderUsed
// makes the next Start begin again.
int scePsmfPlayerStop(ScePsmfPlayer* player) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  if (p->status == SCE_PSMF_PLAYER_STATUS_INIT) return hh::err::kPsmfBadStatus;
  p->status = SCE_PSMF_PLAYER_STATUS_STANDBY;
  return 0;
}

int scePsmfPlayerUpdate(ScePsmfPlayer* player) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  if (p->status != SCE_PSMF_PLAYER_STATUS_PLAYING) return 0;
  // The decoder cannot be null here: Start moves to playing only with one open, and release needs
  // standby.
  if (p->decoder->failed()) {
    p->status = SCE_PSMF_PLAYER_STATUS_ERROR;
    return 0;
  }
  // One 90 kHz tick is 100/9 microseconds, so 900,000 ticks give 10,000,000. Widening to 64 bits
  // comes first, since 32 bits would overflow at about 477 seconds of movie.
  const uint64_t end = uint64_t{p->header.playTime} * 100 / 9;
  const uint64_t t = movieTime(*p);
  // For a movie of ten seconds this ends at 10 s if the sound is used up, and otherwise at 11 s,
  // so a caller that never takes the sound still sees the end.
  if (p->pictureDone && t >= end && (p->soundDone || t >= end + kSoundGraceMicros))
    p->status = SCE_PSMF_PLAYER_STATUS_FINISHED;
  return 0;
}

int scePsmfPlayerGetCurrentStatus(ScePsmfPlayer* player) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  return p ? p->status : hh::err::kPsmfBadHandle;
}

int scePsmfPlayerChangePlayMode(ScePsmfPlayer* player, int playMode, int playSpeed) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  if (p->status != SCE_PSMF_PLAYER_STATUS_PLAYING) return hh::err::kPsmfBadStatus;
  if ((playMode != SCE_PSMF_PLAYER_MODE_PLAY && playMode != SCE_PSMF_PLAYER_MODE_PAUSE) || playSpeed != 1)
    return hh::err::kPsmfBadArgument;
  const bool pause = playMode == SCE_PSMF_PLAYER_MODE_PAUSE;
  if (pause && !p->paused) {
    // Must be read before paused is set; afterwards movieTime leaves out the stretch since the
    // last resume.
    p->clockAccum = movieTime(*p);
    p->paused = true;
  } else if (!pause && p->paused) {
    // Done only when leaving a pause. Moving the base during play would lose the time played since
    // the last resume.
    p->clockBase = hh::kernel::now();
    p->paused = false;
  }
  return 0;
}

int scePsmfPlayerGetVideoData(ScePsmfPlayer* player, ScePsmfPlayerVideoData* video) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  if (p->status == SCE_PSMF_PLAYER_STATUS_FINISHED || p->status == SCE_PSMF_PLAYER_STATUS_ERROR)
    return SCE_PSMF_PLAYER_NO_DATA;
  if (p->status != SCE_PSMF_PLAYER_STATUS_PLAYING) return hh::err::kPsmfBadStatus;
  if (!video || !video->displayBuffer || video->frameWidth < kPsmfVideoWidth || video->frameWidth > 4096)
    return hh::err::kPsmfBadArgument;
  // The width limit keeps this small: 4,096 pixels give 4,456,448 bytes, well within 32 bits.
  const uint32_t bytes = static_cast<uint32_t>(video->frameWidth) * kPsmfVideoHeight * 4;
  const uint32_t address = hh::mem::addr(video->displayBuffer);
  if (address && !hh::mem::contains(address, bytes)) return hh::err::kPsmfBadArgument;
  if (p->paused) return SCE_PSMF_PLAYER_NO_DATA;
  int64_t due = 0;
  if (!p->decoder->peekVideo(due)) {
    p->pictureDone = true;
    return SCE_PSMF_PLAYER_NO_DATA;
  }
  // The frame was only peeked at, so it stays in the decoder for a later call. Each call hands out
  // at most one frame, and a caller that fell behind catches up by calling again.
  if (static_cast<uint64_t>(due) > movieTime(*p)) return SCE_PSMF_PLAYER_NO_DATA;
  p->decoder->takeVideo(static_cast<uint8_t*>(video->displayBuffer), video->frameWidth * 4);
  // Microseconds back to 90 kHz ticks, rounded to the nearest: 33,366 gives 300,344 / 100 = 3,003,
  // where plain truncation would give 3,002.
  video->displayPts = static_cast<int>((due * 9 + 50) / 100);
  ++s.frames;
  return 0;
}

int scePsmfPlayerGetAudioData(ScePsmfPlayer* player, void* buffer) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Player* p = find(s, player);
  if (!p) return hh::err::kPsmfBadHandle;
  if (p->status == SCE_PSMF_PLAYER_STATUS_FINISHED || p->status == SCE_PSMF_PLAYER_STATUS_ERROR)
    return SCE_PSMF_PLAYER_NO_DATA;
  if (p->status != SCE_PSMF_PLAYER_STATUS_PLAYING) return hh::err::kPsmfBadStatus;
  if (!buffer) return hh::err::kPsmfBadArgument;
  // Once the sound has run out, the decoder is not asked again until the next Start.
  if (p->paused || p->soundDone) return SCE_PSMF_PLAYER_NO_DATA;
  if (!p->decoder->takeAudio(static_cast<int16_t*>(buffer))) {
    p->soundDone = true;
    return SCE_PSMF_PLAYER_NO_DATA;
  }
  ++s.blocks;
  return 0;
}
