// Reading pages and images: the page file's header and the stage's first
// pages at once, the page slots' streaming pass with one page in flight, and
// the stream of partition slot 1 that brings the animation and overwrite
// images.
#include <cstring>

#include "game/common/le.h"
#include "game/core/bg_internal.h"
#include "game/core/game_work.h"
#include "game/core/loader.h"
#include "game/core/overlay.h"
#include "game/core/task.h"
#include "glue/kit_files.h"
#include "glue/kit_misc.h"

namespace {

// Runs two independent readers that are polled rather than waited for: single pages through
// partition slot 0, and a whole file of images through slot 1. Bg_stage_load comes first for an
// area; it blocks while it reads and checks the header and fetches the pages already wanted, and
// it unlocks Bg_reload. From then on Bg_reload moves one page at a time towards Bg_page_arrived.
// Bg_stream_start opens an image file, Bg_stream_step advances it, and Bg_stream_image hands out
// the images that have been counted as read.
constexpr int32_t kHeaderBytes = 4096;
constexpr int32_t kHeaderSectors = kHeaderBytes / kKitSectorSize;
constexpr int32_t kPageSectors = kBgPageBytes / kKitSectorSize;
constexpr uint32_t kPairsAt = 8;
constexpr uint32_t kSlotDelay = 100;  // microseconds per slot of the streaming pass
constexpr int kPageSlot = 0, kImageSlot = 1;

uint8_t gHeader[kHeaderBytes];
// Shared by the stage load and the page in flight, so it holds one page at a time and must be
// handed on before the next read.
uint8_t gPage[kBgPageBytes];
// The page in flight: its slot is Bg_request, its handle partition slot 0's.
int32_t gFlightPage = kSlotUnknown;
// Sectors asked for so far; the last of them may still be on their way.
int32_t gFlightSectors = 0;

struct ImageStream {
  BgStreamKind kind = BgStreamKind::kNone;
  int file = -1;
  int32_t sectors = 0;  // of the entry
  // Sectors asked for so far. They are all in the buffer only once the handle no longer reports a
  // running read.
  int32_t issued = 0;
  int32_t entryBytes = 0;
};
ImageStream gStream;
uint8_t gAnimImages[kBgAnimImages * kBgPageBytes];
uint8_t gWriteImages[kBgWriteEntries * kBgPageBytes];
// Indexed by BgStreamKind, so a new animation read leaves the count of overwrite images as it was.
int32_t gImagesRead[3] = {0, 0, 0};

const char* pageFile() { return Afs_Name_Table[4 + Game_Work.area]; }

// The header holds a count at byte 4 and then pairs of offset and size from byte 8: page 3 has its
// offset at byte 32 and its size at byte 36.
uint32_t pageOffset(int32_t page) { return Le_u32(gHeader + kPairsAt + 8 * page); }
uint32_t pageSize(int32_t page) { return Le_u32(gHeader + kPairsAt + 8 * page + 4); }

// Every page the area can ask for must be one the header holds whole:
// otherwise a read never completes and a visible page holds the frame.
void checkPage(uint32_t count, int layer, int32_t page) {
  const uint32_t limit = count < uint32_t{kBgMaxPages} ? count : uint32_t{kBgMaxPages};
  const char* fault = nullptr;
  // The range test must come first, because the other two look the page up in the header. The
  // start has to fall on a sector because Bg_stage_load divides the offset into a sector number.
  if (page < 0 || static_cast<uint32_t>(page) >= limit)
    fault = "is not in the file";
  else if (pageSize(page) < static_cast<uint32_t>(kBgPageBytes))
    fault = "is shorter than a page";
  else if (pageOffset(page) % kKitSectorSize != 0)
    fault = "does not start a sector";
  if (!fault) return;
  logPrintf("Bg_stage_load - %s: layer %d's page %d %s (%u files)\n", pageFile(), layer, page, fault, count);
  Error_halt(15, 16, "BGPtRead Error", nullptr);
}

void checkHeader() {
  const uint32_t count = Le_u32(gHeader + 4);
  for (int l = 0; l < kBgLayers; ++l) {
    const BgLayerMap& map = Bg_layers[l].map;
    // A layer without a map is passed over, as are map places that hold no page.
    for (uint32_t i = 0; map.pages && i < uint32_t{map.width} * map.height; ++i)
      if (map.page(i) != kBgNoPage) checkPage(count, l, map.page(i));
  }
  // Presets are requested without going through the maps, so they need a check of their own.
  if (Game_Work.area == 7 && Bg_area7_present())
    for (int s = 0; s < kBgSlots; ++s)
      if (Bg_area7_slot(s).preset >= 0) checkPage(count, s / kSlotsPerLayer, Bg_area7_slot(s).preset);
}

void closeFlight() {
  Afs_slot_close(kPageSlot);
  Bg_request = kStreamIdle;
  gFlightPage = kSlotUnknown;
}

// Asks for the next piece of the page, at most Stream_amount sectors, and places it behind those
// already asked for. If a page took 9 sectors and Stream_amount were 4, the reads would be 4, 4
// and 1. A read that yields nothing before the page is whole stops the game.
void issuePageRead() {
  const int32_t sectors = kPageSectors - gFlightSectors;
  const int32_t asked = Stream_amount < sectors ? Stream_amount : sectors;
  const int got = ADXF_ReadNw32(Afs_slot_file[kPageSlot], asked, gPage + gFlightSectors * kKitSectorSize);
  if (got <= 0) {
    logPrintf("Bg_reload - %s: page %d ends after %d sectors\n", pageFile(), gFlightPage, gFlightSectors);
    Error_halt(15, 16, "BGReLoad Error", nullptr);
  }
  gFlightSectors += got;
}

// The page in flight one step on: the next sectors, or its arrival.
void stepFlight() {
  // State 2 is a read still running. Past this line everything asked for has arrived, so a full
  // sector count means a complete page.
  if (ADXF_GetReadState(Afs_slot_file[kPageSlot]) == 2) return;
  if (gFlightSectors < kPageSectors) return issuePageRead();
  // Both values are copied out first because closeFlight resets them.
  const int slot = Bg_request;
  const int32_t page = gFlightPage;
  closeFlight();
  Bg_page_arrived(slot, page, gPage);
}

uint8_t* buffer(BgStreamKind kind) { return kind == BgStreamKind::kAnim ? gAnimImages : gWriteImages; }
int32_t capacity(BgStreamKind kind) {
  return (kind == BgStreamKind::kAnim ? kBgAnimImages : kBgWriteEntries) * kBgPageBytes;
}
const char* streamError(BgStreamKind kind) {
  return kind == BgStreamKind::kAnim ? "BGANMReLoad Error" : "BGWRIReLoad Error";
}
const char* streamFile(BgStreamKind kind) {
  return kind == BgStreamKind::kAnim ? Afs_Name_Table[1] : Afs_Name_Table[2];
}

void streamEnd() {
  Afs_slot_close(kImageSlot);
  Bg_stream_state = kStreamIdle;
}

}  // namespace

void Bg_stage_load() {
  // The slots' requests must already be set, since the loop below loads only what they want at
  // this moment.
  if (!Bg_state.on) return;
  if (GdSeekLoad(pageFile(), 0, kHeaderSectors) != static_cast<uint32_t>(kHeaderBytes)) {
    GdFree();
    logPrintf("Bg_stage_load - %s: no 4096-byte header\n", pageFile());
    Error_halt(15, 16, "BGPtRead Error", nullptr);
  }
  std::memcpy(gHeader, Load_buffer, kHeaderBytes);
  GdFree();
  checkHeader();
  Bg_state.pagesLoaded = 1;
  for (int s = 0; s < kBgSlots; ++s) {
    const int32_t page = Bg_slots[s].wanted;
    if (page < 0) continue;
    const int32_t sector = static_cast<int32_t>(pageOffset(page) / kKitSectorSize);
    if (GdSeekLoad(pageFile(), sector, kPageSectors) != static_cast<uint32_t>(kBgPageBytes)) {
      GdFree();
      logPrintf("Bg_stage_load - %s: page %d cannot be read\n", pageFile(), page);
      Error_halt(15, 16, "BGAtOnceRead Error", nullptr);
    }
    // The load buffer is given back before the page is used, and Bg_page_arrived may alter the
    // image, so it works on a copy.
    std::memcpy(gPage, Load_buffer, kBgPageBytes);
    GdFree();
    Bg_page_arrived(s, page, gPage);
  }
}

void Bg_reload() {
  // Until the stage load has checked the page file, nothing streams.
  if (!Bg_state.on || !Bg_state.pagesLoaded) return;
  // Without a handle the flight cannot go on. It is dropped, and a slot that still wants its page
  // opens it again below.
  if (Bg_request != kStreamIdle && !Afs_slot_file[kPageSlot]) closeFlight();
  bool flightVisited = false;
  for (int s = 0; s < kBgSlots; ++s) {
    const int32_t page = Bg_slots[s].wanted;
    if (page < 0) continue;
    // The I/O thread runs while the game waits.
    glueDelayThreadCB(kSlotDelay);
    // The first waiting slot gets the reader and the others wait their turn. If slot 3's page
    // arrives during this pass, a later waiting slot such as 7 can open its own in the same pass.
    if (Bg_request == kStreamIdle) {
      // The page number is also the file's index within the partition.
      Afs_slot_file[kPageSlot] = ADXF_OpenAfs(kPageSlot, page);
      Bg_request = s;
      gFlightPage = page;
      gFlightSectors = 0;
      issuePageRead();
    } else if (Bg_request == s) {
      // Keeps the step after the loop from advancing the same flight twice in one pass.
      flightVisited = true;
      stepFlight();
    }
  }
  // A page whose slot no longer wants it still finishes, so that the next
  // can start.
  if (Bg_request != kStreamIdle && !flightVisited) stepFlight();
}

// A new request replaces a running one: the old stream is closed first, whatever it had still to
// read.
bool Bg_stream_start(BgStreamKind kind, int partition, int file) {
  streamEnd();
  if (!Afs_partition_load(partition, kImageSlot)) return false;
  AfsHandle* h = ADXF_OpenAfs(kImageSlot, file);
  Afs_slot_file[kImageSlot] = h;
  gStream = ImageStream{kind, file, ADXF_GetSectorCount(h), 0, h->fileSize};
  // Until the new file has been counted in, Bg_stream_image refuses this kind's images, as the
  // buffer may hold a mixture of old and new.
  gImagesRead[static_cast<int>(kind)] = 0;
  // Reads write whole sectors, so the rounded-up sector size has to fit, not just the file's
  // bytes. The product is taken in 64 bits so that it cannot overflow.
  if (int64_t{gStream.sectors} * kKitSectorSize > capacity(kind)) {
    logPrintf("Bg_stream_start - %s: file %d holds %d bytes, the images take %d\n", streamFile(kind), file,
              gStream.entryBytes, capacity(kind));
    Error_halt(15, 16, streamError(kind), nullptr);
  }
  // While busy, the state holds the file number; anything other than kStreamIdle makes the users
  // wait.
  Bg_stream_state = file;
  return true;
}

void Bg_stream_step() {
  if (Bg_stream_state == kStreamIdle) return;
  AfsHandle* h = Afs_slot_file[kImageSlot];
  if (!h) return streamEnd();
  if (ADXF_GetReadState(h) == 2) return;
  const int64_t done = int64_t{gStream.issued} * kKitSectorSize;
  // Only whole images count, and padding in the last sector is cut off at the file's size: 40960
  // bytes done out of a larger file are 2 images of 18432.
  gImagesRead[static_cast<int>(gStream.kind)] =
      static_cast<int32_t>((done < gStream.entryBytes ? done : gStream.entryBytes) / kBgPageBytes);
  // Tested after the count, so that the last read's images are included before the stream closes.
  if (gStream.issued >= gStream.sectors) return streamEnd();
  const int32_t left = gStream.sectors - gStream.issued;
  const int got = ADXF_ReadNw32(h, Stream_amount < left ? Stream_amount : left,
                                buffer(gStream.kind) + gStream.issued * kKitSectorSize);
  // A failed read ends the stream quietly and the images counted so far stay usable; asking for a
  // later one stops the game in Bg_stream_image.
  if (got <= 0) return streamEnd();
  gStream.issued += got;
}

int32_t Bg_stream_images(BgStreamKind kind) { return gImagesRead[static_cast<int>(kind)]; }

const uint8_t* Bg_stream_image(BgStreamKind kind, int32_t image) {
  if (image < 0 || image >= Bg_stream_images(kind)) {
    logPrintf("%s: image %d of file %d, %d were read\n", streamFile(kind), image, gStream.file, Bg_stream_images(kind));
    Error_halt(15, 16, streamError(kind), nullptr);
  }
  return buffer(kind) + image * kBgPageBytes;
}

// The buffers keep their bytes, but with the counts at 0 no image can be fetched from them.
void Bg_stream_reset() {
  Bg_stream_state = kStreamIdle;
  Bg_request = kStreamIdle;
  gFlightPage = kSlotUnknown;
  gFlightSectors = 0;
  gStream = ImageStream{};
  for (int32_t& n : gImagesRead) n = 0;
}

// Both load tasks end, telling their parent, once partition slot 1's stream
// has ended.
void BGAnmLoadTask(TASK* task) {
  if (Bg_stream_state != kStreamIdle) return;
  // This reports that the stream has ended, not how many images it brought.
  task->parent->message[0] = 1;
  Task_exit(task);
}

// Both kinds share one stream and one state, so the same wait serves for overwrites.
void BGWriLoadTask(TASK* task) { BGAnmLoadTask(task); }
