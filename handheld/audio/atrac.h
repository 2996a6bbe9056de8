// The handheld's ATRAC library, as the background music uses it: a decoder ID
// takes a stream buffer that holds the start of a RIFF WAVE track, decodes it
// one frame of 2,048 stereo samples per call into signed 16-bit frames, loops
// it as its "smpl" chunk says, and, when the whole track does not fit the
// buffer, tells its caller where in the buffer the next bytes of the file go
// and from which file offset they come.
//
// Tracks are ATRAC3plus (WAVE_FORMAT_EXTENSIBLE with the ATRAC3plus
// sub-format, decoded by libavcodec), or PCM, 16-bit stereo at 44,100 Hz,
// decoded as frames of 2,048 sample frames; other rates are refused, there is
// no resampling. Needs the ATRAC3plus module (sceUtilityLoadAvModule(2)).
#pragma once
#include <cstdint>

#include "handheld/types.h"

constexpr int PSP_ATRAC_FRAME_SAMPLES = 2048;
constexpr int PSP_ATRAC_MAX_IDS = 6;
// Frames remaining: the whole track lies in the buffer; every byte the track
// still needs has been handed over.
constexpr int PSP_ATRAC_ALLDATA_IS_ON_MEMORY = -1;
constexpr int PSP_ATRAC_NONLOOP_STREAM_DATA_IS_ON_MEMORY = -2;

// How many decoders of each kind may be held; every ID must be released first.
int sceAtracReinit(int at3Count, int at3plusCount);
// buffer holds the first bytes bytes of the file; when the track is longer it
// stays the decoder's stream buffer (of bytes bytes) until the ID is released.
// Returns the ID (0 and up) or an error.
int sceAtracSetDataAndGetID(void* buffer, SceSize bytes);
int sceAtracReleaseAtracID(int atracID);
// -1 loops for ever, 0 plays once, n loops n more times; needs loop points.
int sceAtracSetLoopNum(int atracID, int loops);
// Whole frames in the buffer that are ready to decode, or one of the two
// values above.
int sceAtracGetRemainFrame(int atracID, int* remainFrames);
// 1 when a streamed track's tail after its loop wants a buffer of its own.
int sceAtracIsSecondBufferNeeded(int atracID);
int sceAtracGetSecondBufferInfo(int atracID, uint32_t* filePosition, uint32_t* bytes);
int sceAtracSetSecondBuffer(int atracID, void* buffer, SceSize bytes);
// Decodes the next frame into out (room for 2,048 stereo frames): samples is
// the number of stereo frames written, end 1 after the track's last frame.
int sceAtracDecodeData(int atracID, int16_t* out, int* samples, int* end, int* remainFrames);
// The codec's own code for the last failed decode (0 when none).
int sceAtracGetInternalErrorInfo(int atracID, int* error);
// Where the next bytes of the file go, how many fit there in one piece, and
// the file offset they are read from; 0 bytes when nothing is wanted.
int sceAtracGetStreamDataInfo(int atracID, uint8_t** writePointer, uint32_t* writableBytes, uint32_t* readOffset);
// That many bytes have been written at the write pointer.
int sceAtracAddStreamData(int atracID, uint32_t bytesAdded);

namespace hh::audio {

constexpr int kAtracErrorArgument = static_cast<int>(0x80630001u);
constexpr int kAtracErrorBusy = static_cast<int>(0x80630002u);
constexpr int kAtracErrorNoId = static_cast<int>(0x80630003u);
constexpr int kAtracErrorModule = static_cast<int>(0x80630004u);
constexpr int kAtracErrorBadId = static_cast<int>(0x80630005u);
constexpr int kAtracErrorUnknownFormat = static_cast<int>(0x80630006u);
constexpr int kAtracErrorUnsupported = static_cast<int>(0x80630007u);
constexpr int kAtracErrorAddTooBig = static_cast<int>(0x80630013u);
constexpr int kAtracErrorNoLoop = static_cast<int>(0x80630015u);
constexpr int kAtracErrorSecondBufferNotNeeded = static_cast<int>(0x80630016u);
constexpr int kAtracErrorSecondBufferTooSmall = static_cast<int>(0x80630017u);
// The next frame's bytes have not all arrived yet: decode again later.
constexpr int kAtracErrorFrameNotReady = static_cast<int>(0x80630023u);
constexpr int kAtracErrorAllDecoded = static_cast<int>(0x80630024u);
// The codec refused the frame; the internal error says why.
constexpr int kAtracErrorDecode = static_cast<int>(0x80630030u);
constexpr int kAtracErrorNoDecoder = static_cast<int>(0x80630031u);

// ---- test hooks ----
// Releases every ID and restores the start counts (2 and 2).
void resetAtrac();

}  // namespace hh::audio
