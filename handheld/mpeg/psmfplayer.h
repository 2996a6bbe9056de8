// The MPEG library and the PSMF player: plays a movie file (psmf_format.h)
// on the virtual clock. The player decodes on demand: a video frame is handed
// out once the movie's clock has reached it, sound in blocks of 2,048 stereo
// samples at 44.1 kHz whenever asked (the caller's blocking output paces it).
//
// Status: created 1 (no movie) -> movie set 2 (standby) -> started 4
// (playing) -> 0x200 once the movie has played to its end (0x100 after a
// decoding error); a stop returns to 2 from any of them, a release to 1.
#pragma once
#include <cstdint>

#include "handheld/types.h"

// The MPEG library: needs the AV codec and MPEG base modules loaded.
int sceMpegInit();
int sceMpegFinish();

using ScePsmfPlayer = uint32_t;  // the player's handle; 0 once deleted

struct ScePsmfPlayerCreateData {
  void* buffer;  // the player's work memory
  SceSize bufferSize;
  int threadPriority;
};

constexpr int SCE_PSMF_PLAYER_STATUS_NONE = 0;
constexpr int SCE_PSMF_PLAYER_STATUS_INIT = 1;
constexpr int SCE_PSMF_PLAYER_STATUS_STANDBY = 2;
constexpr int SCE_PSMF_PLAYER_STATUS_PLAYING = 4;
constexpr int SCE_PSMF_PLAYER_STATUS_ERROR = 0x100;
constexpr int SCE_PSMF_PLAYER_STATUS_FINISHED = 0x200;

constexpr int SCE_PSMF_PLAYER_MODE_PLAY = 0;
constexpr int SCE_PSMF_PLAYER_MODE_PAUSE = 3;

constexpr int SCE_PSMF_PLAYER_VIDEO_CODEC = 0;  // the movie's video, whatever its coding
constexpr int SCE_PSMF_PLAYER_AUDIO_CODEC = 1;  // the movie's sound

struct ScePsmfPlayerStartData {
  int videoCodec;
  int videoStreamNum;
  int audioCodec;
  int audioStreamNum;
  int playMode;
  int playSpeed;  // 1
};

struct ScePsmfPlayerInfo {
  uint32_t playTime;  // 90 kHz ticks
  int videoStreams;
  int atracStreams;
  int pcmStreams;
  int playerVersion;
};

struct ScePsmfPlayerVideoData {
  int frameWidth;       // pixels per line of displayBuffer, at least 480
  void* displayBuffer;  // 480 x 272 pixels of 8888 (R, G, B, A bytes) are written
  int displayPts;       // 90 kHz ticks of the frame handed out
};

constexpr int kPsmfVideoWidth = 480;
constexpr int kPsmfVideoHeight = 272;
constexpr int kPsmfAudioSamples = 2048;
constexpr int SCE_PSMF_PLAYER_AUDIO_OUT_SIZE = kPsmfAudioSamples * 4;

// Error codes (our own values except the first).
constexpr int SCE_PSMF_PLAYER_NO_DATA = static_cast<int>(0x8061600Cu);  // nothing new yet: try after a vertical blank
namespace hh::err {
constexpr int kPsmfBadHandle = static_cast<int>(0x80616001u);
constexpr int kPsmfBadArgument = static_cast<int>(0x80616002u);
constexpr int kPsmfBadStatus = static_cast<int>(0x80616003u);
constexpr int kPsmfBadFile = static_cast<int>(0x80616004u);
constexpr int kPsmfNoMemory = static_cast<int>(0x80616005u);
constexpr int kMpegNotInitialised = static_cast<int>(0x80618001u);
constexpr int kMpegNoModule = static_cast<int>(0x80618002u);
}  // namespace hh::err

int scePsmfPlayerCreate(ScePsmfPlayer* player, const ScePsmfPlayerCreateData* data);
int scePsmfPlayerDelete(ScePsmfPlayer* player);
// Opens the movie file (a device path) and reads its header.
int scePsmfPlayerSetPsmf(ScePsmfPlayer* player, const char* path);
int scePsmfPlayerReleasePsmf(ScePsmfPlayer* player);
int scePsmfPlayerGetPsmfInfo(ScePsmfPlayer* player, ScePsmfPlayerInfo* info);
int scePsmfPlayerStart(ScePsmfPlayer* player, const ScePsmfPlayerStartData* data, int initialPts);
int scePsmfPlayerStop(ScePsmfPlayer* player);
int scePsmfPlayerUpdate(ScePsmfPlayer* player);
int scePsmfPlayerGetCurrentStatus(ScePsmfPlayer* player);
int scePsmfPlayerChangePlayMode(ScePsmfPlayer* player, int playMode, int playSpeed);
int scePsmfPlayerGetVideoData(ScePsmfPlayer* player, ScePsmfPlayerVideoData* video);
// Writes SCE_PSMF_PLAYER_AUDIO_OUT_SIZE bytes of interleaved signed 16-bit stereo.
int scePsmfPlayerGetAudioData(ScePsmfPlayer* player, void* buffer);

namespace hh::mpeg {
constexpr SceSize kPsmfWorkBufferMinimum = 0x100000;
// Players that exist now (tests check that everything was deleted).
int playerCount();
// Video frames and sound blocks handed out so far, by every player.
uint64_t framesShown();
uint64_t audioBlocksShown();
// Forgets every player and the MPEG library's state (tests).
void resetMpeg();
}  // namespace hh::mpeg
