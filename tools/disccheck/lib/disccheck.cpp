// The disc checker's whole-disc checks.
#include "tools/disccheck/lib/disccheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "game/data/bg_data.h"
#include "game/data/menu_data.h"
#include "game/data/menu_tex_sets.h"
#include "game/data/progdata.h"
#include "game/data/sound_data.h"
#include "game/world/spawn_check.h"
#include "glue/kit_sound.h"
#include "tools/disccheck/lib/bank_lists.h"
#include "tools/disccheck/lib/named_art.h"
#include "tools/mkdisc/lib/pod.h"
#include "tools/mkdisc/lib/pvr.h"

namespace disccheck {

namespace fs = std::filesystem;

// Runs the whole-disc checks and collects what is wrong as text. checkDisc builds one Checker and
// calls its checks in a fixed order: the program data has to be loaded before the checks that read
// it, and the volumes before the event tables are scanned. The checks get volume files through
// member(), which unpacks a volume with readPod on first use and keeps it. Texture blocks go
// through vqBlockTexels into colourStats and blankTexture, which measure variety and never compare
// with a reference picture. A failed rule adds a line to the fault list and checking goes on, but
// a volume readPod rejects throws out of checkDisc.
ColourStats colourStats(const std::vector<uint32_t>& pixels) {
  std::unordered_map<uint32_t, size_t> count;
  for (uint32_t p : pixels) ++count[p];
  ColourStats s;
  s.colours = count.size();
  size_t top = 0;
  for (const auto& [colour, n] : count) top = std::max(top, n);
  // An empty picture counts as one colour everywhere, which avoids 0 / 0 and makes blankTexture
  // call it blank.
  s.topShare = pixels.empty() ? 1 : static_cast<double>(top) / static_cast<double>(pixels.size());
  return s;
}

// Either condition is enough. Of a block's 65,536 texels one colour may hold 58,982 (just under 90
// %); one more makes the block blank, however many other colours it has.
bool blankTexture(const ColourStats& stats) { return stats.colours < 8 || stats.topShare > 0.9; }

// The block opens with a codebook of 8-byte entries, four 16-bit texels each; every byte after it
// is an index that yields one entry's four texels. There is no length parameter, so the caller
// must have made sure that a whole block lies behind the pointer.
std::vector<uint32_t> vqBlockTexels(const uint8_t* block, int pixelFormat) {
  std::vector<uint32_t> texels;
  texels.reserve(256 * 256);
  // The statistics need no picture order, so the twiddled indices stay as
  // they are.
  for (size_t i = mkdisc::kPvrCodebookBytes; i < kMenuTexBlockBytes; ++i)
    for (int t = 0; t < 4; ++t) {
      // Index 3, texel 2 reads bytes 8 * 3 + 2 * 2 = 28 and 29, low byte first.
      const size_t at = 8 * static_cast<size_t>(block[i]) + 2 * static_cast<size_t>(t);
      texels.push_back(mkdisc::expandPvrTexel(static_cast<uint16_t>(block[at] | block[at + 1] << 8), pixelFormat));
    }
  return texels;
}

// Copies every member out of the volume, so the result does not depend on the file staying open.
// When two entries have the same name in lower case, the later one replaces the earlier.
std::map<std::string, std::vector<uint8_t>> readPod(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  using L = mkdisc::PodLayout;
  // The length is tested first, so the signature bytes and the header fields below are not read
  // from a file too short to hold them.
  if (bytes.size() < L::kHeaderSize || bytes[0] != 'P' || bytes[1] != 'O' || bytes[2] != 'D')
    throw std::runtime_error(path + " is no POD volume");
  // The fourth signature byte sets the entry length. Both lengths start with the same three words:
  // name offset, size and data offset.
  const size_t entrySize = bytes[3] == '4' ? 28 : 20;
  const size_t count = mkdisc::getU32(bytes, L::kEntryCountAt), dir = mkdisc::getU32(bytes, L::kDirectoryOffsetAt);
  const size_t names = dir + count * entrySize, namesSize = mkdisc::getU32(bytes, L::kNameTableSizeAt);
  // The names follow straight after the entries, so this one bound covers both tables.
  if (names + namesSize > bytes.size()) throw std::runtime_error(path + ": directory past the end");
  std::map<std::string, std::vector<uint8_t>> files;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = dir + i * entrySize;
    const size_t nameAt = mkdisc::getU32(bytes, e), size = mkdisc::getU32(bytes, e + 4),
                 at = mkdisc::getU32(bytes, e + 8);
    if (nameAt >= namesSize || at + size > bytes.size()) throw std::runtime_error(path + ": entry past the end");
    std::string name;
    // A name ends at its zero byte or, lacking one, at the end of the name table. Lower-case keys
    // are what member() looks up; the backslashes of a path stay in the key.
    for (size_t k = names + nameAt; k < names + namesSize && bytes[k]; ++k)
      name += static_cast<char>(std::tolower(bytes[k]));
    files[name].assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
  }
  return files;
}

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can be.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The boot's and the front end's files (the stage's are kStageFiles).
constexpr RequiredFile kFiles[] = {
    {"KZ6DATA.POD", "progdata.bin"},
    {"KZ6DATA.POD", "KZ6_PVRALL.afs"},
    {"KZ6DATA.POD", "KZ6_ADXALL.afs"},
    {"KZ6DATA.POD", "fix.pvm"},
    {"KZ6DATA.POD", "cmp_all.pak"},
    {"KZ6DATA.POD", "kz6_fix_256x256.pvr"},
    {"KZ6DATA.POD", "kz6_adve.pvm"},
    {"KZ6DATA.POD", "kz6_csel.pvm"},
    {"KZ6AT3.POD", "at3kz6\\kz_ui_01.at3"},
    {"KZ6PSPSND.POD", "sound\\samplelist.txt"},
    // The front end's music and the samples its sound requests end in.
    {"KZ6AT3.POD", "at3kz6\\01_select_44k.at3"},
    {"KZ6AT3.POD", "at3kz6\\14_gameover_44k.at3"},
    {"KZ6PSPSND.POD", "sound\\B4_WEPON.wav"},
    {"KZ6PSPSND.POD", "sound\\B4_THIT1.wav"},
    {"KZ6PSPSND.POD", "sound\\XSBGFIRE.wav"},
    {"KZ6PSPSND.POD", "sound\\B4_STGUN.wav"},
    {"KZ6PSPSND.POD", "sound\\CNTCOUNT.wav"},
    {"KZ6PSPSND.POD", "sound\\CREDIT.wav"},
    {"KZ6PSPSND.POD", "sound\\B4VTOBIN.wav"},
    {"KZ6PSPSND.POD", "sound\\B4VRUSK.wav"},
    {"KZ6PSPSND.POD", "sound\\B4VNEL.wav"},
    {"KZ6PSPSND.POD", "sound\\B4VYSA.wav"},
    {"KZ6PSPSND.POD", "sound\\B4VBROM.wav"},
    {"KZ6PSPSND.POD", "sound\\B4VHALE.wav"},
    // The mission's stage, staff roll, stage clear and all-over music.
    {"KZ6AT3.POD", "at3kz6\\04_stg2_22k.at3"},
    {"KZ6AT3.POD", "at3kz6\\05_stg3_22k.at3"},
    {"KZ6AT3.POD", "at3kz6\\06_stg4_1_22k.at3"},
    {"KZ6AT3.POD", "at3kz6\\12_staffroll_44k.at3"},
    {"KZ6AT3.POD", "at3kz6\\15_stgclear_22k.at3"},
    {"KZ6AT3.POD", "at3kz6\\16_allover_44k.at3"},
};

// Blocks that are mostly clear by design (glyphs, sparks, frames, letters):
// they need texels of at least two colours that are not clear, and no more.
struct Sparse {
  // The number is the block's place in the set's file, as Menu_tex_number gives it, not the slot
  // in the table.
  int set, number;
};
constexpr Sparse kSparse[] = {{0, 34}, {1, 10}, {1, 11}, {1, 12}, {1, 21}, {1, 22}, {1, 23}, {2, 28}};

bool sparse(int set, int number) {
  return std::any_of(std::begin(kSparse), std::end(kSparse),
                     [&](const Sparse& s) { return s.set == set && s.number == number; });
}

constexpr uint32_t kMaxPages = (4096 - 8) / 8;
constexpr size_t kMaxEventTable = 8192;
constexpr uint32_t kBanks = 133;
// 48 << 20 is 50,331,648 bytes; a disc of exactly that size still passes.
constexpr uintmax_t kMaxDiscBytes = uintmax_t{48} << 20;

class Checker {
 public:
  explicit Checker(const std::string& disc) : root_(fs::path(disc) / "PSP_GAME" / "USRDIR") {}

  void files() {
    auto need = [&](const RequiredFile& f) {
      ++checked_.files;
      // An empty volume name marks a loose file, looked up by its name as written; members of a
      // volume are found whatever their case.
      if (!*f.volume) {
        if (!fs::exists(root_ / f.name)) fault(std::string("missing file ") + f.name);
      } else if (!member(f.volume, f.name)) {
        fault(std::string("missing file ") + f.name + " in " + f.volume);
      }
    };
    for (const RequiredFile& f : kFiles) need(f);
    for (size_t i = 0; i < kStageFileCount; ++i) need(kStageFiles[i]);
  }

  // Fills the process-wide program data that screens(), pageFile() and namedArt() test for before
  // they use it, so it must run ahead of them. A missing file adds no fault here, since files()
  // has already named it.
  void progdata() {
    const std::vector<uint8_t>* bytes = member("KZ6DATA.POD", "progdata.bin");
    if (!bytes) return;
    std::string error;
    if (!Prog_data().load(*bytes, error)) fault(error);
  }

  // Block by block: each decodes (its bytes are there) and shows a picture.
  void block(const std::string& what, const uint8_t* data, int set, int number, int pixelFormat, bool holes = false) {
    ++checked_.blocks;
    const std::vector<uint32_t> texels = vqBlockTexels(data, pixelFormat);
    // One texel with zero alpha is enough. A page allowed holes but without any is held to the
    // stricter test for full pictures below.
    const bool clear = std::any_of(texels.begin(), texels.end(), [](uint32_t t) { return (t >> 24) == 0; });
    if ((set >= 0 && sparse(set, number)) || (holes && clear)) {
      std::vector<uint32_t> solid;
      for (uint32_t t : texels)
        if (t >> 24) solid.push_back(t);
      // Texels with any alpha at all count as solid. 64 of them in two colours pass; 63 fail,
      // however varied they are.
      if (solid.size() < 64 || colourStats(solid).colours < 2) fault(what + " is clear");
      return;
    }
    const ColourStats s = colourStats(texels);
    // The percentage in the message is cut, not rounded: a share of 0.909 is reported as 90 %.
    if (blankTexture(s))
      fault(what + " is blank (" + std::to_string(s.colours) + " colours, the most frequent on " +
            std::to_string(static_cast<int>(s.topShare * 100)) + " %)");
  }

  void textureSets() {
    for (int set = 0; set < kMenuTexSets; ++set) {
      const std::vector<uint8_t>* file = member("KZ6DATA.POD", Menu_tex_file(set));
      if (!file) continue;
      const MENU_TEX_SET* table = Menu_tex_set(set);
      const int records = Menu_tex_records(table);
      // The size must match exactly before any block is read, because the loop below works out
      // block addresses from the table and block() checks no bounds.
      if (file->size() != records * static_cast<size_t>(kMenuTexBlockBytes)) {
        fault(std::string(Menu_tex_file(set)) + " holds " + std::to_string(file->size() / kMenuTexBlockBytes) +
              " blocks, not " + std::to_string(records));
        continue;
      }
      // Walks the table by slot but reads the file by block number: block 2 starts at 2 * 0x4800 =
      // 36,864 bytes, whichever slot names it.
      for (int slot = 0; slot < records; ++slot) {
        const int n = Menu_tex_number(table[slot]);
        block(std::string(Menu_tex_file(set)) + " block " + std::to_string(n), file->data() + n * kMenuTexBlockBytes,
              set, n, Menu_tex_pixel_format(table[slot].kind));
      }
    }
  }

  // The coin-check title's blocks and every list entry's slot.
  void screens() {
    if (!Prog_data().loaded()) return;
    // Title block n takes its pixel format from slot 38 + n of set 0. The set is passed as -1, so
    // the sparse list cannot excuse a title block.
    for (int n = 0; n < kTitleTexBlocks; ++n)
      if (const uint8_t* b = Title_tex_block(static_cast<uint32_t>(n)))
        block("coin-check title block " + std::to_string(n), b, -1, n,
              Menu_tex_pixel_format(Menu_tex_set(0)[38 + n].kind));
    // One buffer serves all the lists. Menu_list_fetch is given no length, so these 401 entries
    // must cover the longest list it writes.
    std::vector<MENU_SPRITE> list(401);
    for (uint32_t id = 0; id < kMenuLists; ++id) {
      // The two select lists draw from set 1 and the others from set 0; the slot limit below
      // depends on this choice.
      const int set = id == kListSelect || id == kListSelectTemplates ? 1 : 0;
      const int records = Menu_tex_records(Menu_tex_set(set));
      const int count = Menu_list_fetch(id, list.data());
      for (int i = 0; i < count; ++i) {
        ++checked_.entries;
        // Valid slots run from 0 to records - 1, so a slot equal to the record count is already a
        // fault.
        if (list[i].slot < 0 || list[i].slot >= records)
          fault(std::string(Menu_list_shape(id).name) + " entry " + std::to_string(i) + " draws slot " +
                std::to_string(list[i].slot) + ", which set " + std::to_string(set) + " leaves empty");
      }
    }
  }

  // The whole disc fits the size a demo disc is allowed.
  void size() {
    uintmax_t bytes = 0;
    // Only regular files under USRDIR add to the sum. The iterator throws when that directory does
    // not exist, and as this check runs first, nothing else is then looked at.
    for (const auto& e : fs::recursive_directory_iterator(root_))
      if (e.is_regular_file()) bytes += e.file_size();
    if (bytes > kMaxDiscBytes)
      fault("the disc holds " + std::to_string(bytes) + " bytes, over " + std::to_string(kMaxDiscBytes));
  }

  // Area 0's page file: its header's 4,096 bytes hold the count and 511
  // (offset, size) pairs, so page numbers run 0-510; every page one
  // 2,048-aligned VQ block that shows a picture.
  void pageFile() {
    const std::vector<uint8_t>* f = member("KZ6DATA.POD", "KZ6_0101.afs");
    if (!f) return;
    const std::string name = "KZ6_0101.afs";
    // The explicit length 4 keeps the zero byte in the comparison; without it the literal would
    // end at three characters and no file could match.
    if (f->size() < 8 || std::string(f->begin(), f->begin() + 4) != std::string("AFS\0", 4)) {
      fault(name + " is no AFS file");
      return;
    }
    const uint32_t count = mkdisc::getU32(*f, 4);
    if (count > kMaxPages) {
      fault(name + " holds " + std::to_string(count) + " pages; its header has room for " + std::to_string(kMaxPages) +
            " (page numbers 0-" + std::to_string(kMaxPages - 1) + ")");
      return;
    }
    // Each page in its layer's kind (layer 0 RGB565, 1 ARGB1555, 2 ARGB4444,
    // the last two with holes); every page a map names must be in the file.
    std::map<uint32_t, int> layerOf;
    // Without loaded program data no map is read, and each page falls back to the format for
    // unmapped pages. Layers are visited upwards and emplace keeps the first entry, so a page
    // named by layers 0 and 2 is judged as layer 0, without holes.
    if (Prog_data().loaded() && Bg_area_present(0))
      for (int layer = 0; layer < kBgLayers; ++layer) {
        const BgLayerMap map = Bg_area_map(0, layer);
        for (uint32_t i = 0; i < static_cast<uint32_t>(map.width) * map.height; ++i) {
          const int32_t page = map.page(i);
          ++checked_.mapPages;
          // Tested before the range, so that an empty map entry is not reported as a missing page.
          if (page == kBgNoPage) continue;
          if (page < 0 || static_cast<uint32_t>(page) >= count)
            fault("area 0 layer " + std::to_string(layer) + " map entry " + std::to_string(i) + " names page " +
                  std::to_string(page) + ", which " + name + " does not hold");
          else
            layerOf.emplace(static_cast<uint32_t>(page), layer);
        }
      }
    // Indexed by layer, with values in vqBlockTexels' numbering: layer 0 is 1, RGB565.
    static constexpr int kLayerFormat[kBgLayers] = {1, 0, 2};
    for (uint32_t p = 0; p < count; ++p) {
      // Page 3 has its offset at byte 32 and its size at byte 36.
      const uint32_t at = mkdisc::getU32(*f, 8 + 8 * p), size = mkdisc::getU32(*f, 12 + 8 * p);
      const std::string page = name + " page " + std::to_string(p);
      const auto layer = layerOf.find(p);
      // The block must lie wholly inside the file before block() gets a pointer to it. A page that
      // no map names is still checked, as RGB565 and without holes.
      if (at % 2048 || size != kMenuTexBlockBytes || static_cast<size_t>(at) + size > f->size())
        fault(page + " is not one 2,048-aligned block of 0x4800 bytes inside the file");
      else if (layer == layerOf.end())
        block(page, f->data() + at, -1, static_cast<int>(p), 1);
      else
        block(page, f->data() + at, -1, static_cast<int>(p), kLayerFormat[layer->second], layer->second > 0);
    }
  }

  // The object banks' 4-bit textures, bank b as file b of the partition:
  // whole textures (2,048 bytes, or 32 KB pages for the grouped banks), and
  // texels of at least two colours besides the clear index 0.
  void bankTextures() {
    const std::vector<uint8_t>* f = member("KZ6DATA.POD", "KZ6_PVRALL.afs");
    if (!f) return;
    const std::string name = "KZ6_PVRALL.afs";
    // A file too short for a count reads as 0 banks and fails the next test. The full table for
    // 133 banks needs 8 + 8 * 133 = 1,072 bytes.
    const uint32_t count = f->size() >= 8 ? mkdisc::getU32(*f, 4) : 0;
    if (count != kBanks || f->size() < 8 + 8 * static_cast<size_t>(count)) {
      fault(name + " holds " + std::to_string(count) + " banks, not " + std::to_string(kBanks));
      return;
    }
    for (uint32_t b = 0; b < count; ++b) {
      const uint32_t at = mkdisc::getU32(*f, 8 + 8 * b), size = mkdisc::getU32(*f, 12 + 8 * b);
      const bool grouped = (b >= 21 && b <= 26) || (b >= 114 && b <= 118) || b == 121;
      const uint32_t unit = grouped ? 32768 : 2048;
      const std::string bank = name + " bank " + std::to_string(b);
      ++checked_.banks;
      // 49,152 bytes are 24 whole textures in an ordinary bank, but one and a half pages, and so a
      // fault, in a grouped one.
      if (size == 0 || size % unit || static_cast<size_t>(at) + size > f->size()) {
        fault(bank + " is not whole " + std::to_string(unit) + "-byte textures inside the file");
        continue;
      }
      // Each byte holds two texels: 0x21 adds two solid ones and the indices 1 and 2, so 32 such
      // bytes are enough for a bank to pass.
      size_t solid = 0;
      std::set<int> indices;
      for (uint32_t i = at; i < at + size; ++i)
        for (int nibble : {(*f)[i] & 15, (*f)[i] >> 4})
          if (nibble) ++solid, indices.insert(nibble);
      if (solid < 64 || indices.size() < 2) fault(bank + " is blank");
    }
  }

  // Every event table on the data volume, as the controller checks it
  // before it trusts one.
  void eventTables() {
    // Searches the cached volumes directly, because it needs all the names and not one member. It
    // loads nothing itself: an earlier check, here files(), must have asked for this volume.
    auto v = volumes_.find("KZ6DATA.POD");
    if (v == volumes_.end()) return;
    for (const auto& [name, bytes] : v->second) {
      // Matches only at the start of the name. The cached names are in lower case, so the prefix
      // must be too.
      if (name.rfind("eset_", 0) != 0) continue;
      ++checked_.tables;
      SpawnFault why{};
      if (bytes.size() > kMaxEventTable)
        fault(name + " holds " + std::to_string(bytes.size()) + " bytes, over " + std::to_string(kMaxEventTable));
      else if (!Spawn_table_fault(bytes.data(), static_cast<uint32_t>(bytes.size()), &why))
        fault(name + " offset " + std::to_string(why.offset) + ": " + why.rule);
    }
  }

  // The mission's rule that every area streams the banks its objects bind.
  void bankLists() {
    auto table = [this](const char* name) { return member("KZ6DATA.POD", name); };
    for (std::string& f : checkBankLists(table, &checked_.areas)) fault(f);
  }

  // The mission's rules: the animations and palettes the built objects name.
  void namedArt() {
    const std::vector<uint8_t>* pack = member("KZ6DATA.POD", "cmp_all.pak");
    if (!pack || !Prog_data().loaded()) return;
    std::vector<std::vector<uint8_t>> palettes;
    // Each name gets its place in the list even when its file is missing, because checkNamedArt
    // picks the file by position. Without obj_pal02.dat the second place stays empty and the third
    // file keeps its own.
    for (const char* name : {"obj_pal01.dat", "obj_pal02.dat", "obj_pal03.dat"}) {
      palettes.emplace_back();
      // The disc's names are in capitals.
      for (const auto& e : fs::directory_iterator(root_))
        if (lower(e.path().filename().string()) == name) {
          std::ifstream in(e.path(), std::ios::binary);
          palettes.back().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (std::string& f : checkNamedArt(*pack, palettes, &checked_.named)) fault(f);
  }

  // Every sound the table can play (a voice or an effect row) ends in a
  // sample the sound list names and the sound volume holds, as the bridge
  // looks it up: a voice's "r_" form first, then the table's name.
  void sounds() {
    uint8_t table[kSeRows][kSeRowSize];
    if (!Se_table_copy(&table[0][0])) return;
    const std::vector<uint8_t>* list = member("KZ6PSPSND.POD", "sound\\samplelist.txt");
    if (!list) return;
    std::set<std::string> listed;
    std::istringstream in(std::string(list->begin(), list->end()));
    std::string line, previous;
    // A record opens with its quoted name over its line of twelve values.
    while (std::getline(in, line)) {
      // The name runs from after the opening quote to the last one, so anything behind it, such as
      // a carriage return, is dropped. The commas on the next line tell a record from other quoted
      // lines.
      if (previous.size() > 2 && previous.front() == '"' && std::count(line.begin(), line.end(), ',') >= 10)
        listed.insert(lower(previous.substr(1, previous.rfind('"') - 1)));
      previous = line;
    }
    // Both are required: a name in the list without its wav file, or a wav file that the list
    // leaves out, is not heard.
    auto heard = [&](const std::string& base) {
      return listed.count(lower(base)) && member("KZ6PSPSND.POD", "sound\\" + base + ".wav");
    };
    for (int n = 1; n <= kSeLast; ++n) {
      const uint8_t* row = table[n];
      const uint8_t kind = row[SeRow::kKind];
      if (kind == kSeKindNone) continue;
      ++checked_.sounds;
      // The number is a signed byte: 0xFF is -1, which puts a voice one below the first voice
      // file, where the range test below catches it.
      const int voice = static_cast<int8_t>(row[SeRow::kNumber]);
      // A voice is found by the number in its row, an effect by the position of the row itself.
      const int file = kind == kSeKindVoice ? kMusicFileCount + voice : kFirstEffectEntry + n;
      if (file < kMusicFileCount || file >= kSoundFileCount) {
        fault("sound " + std::to_string(n) + " names file " + std::to_string(file) + ", outside the sound file table");
        continue;
      }
      // The table is indexed only after the range test. The extension is cut off because the
      // samples are looked up under the bare name.
      std::string base = kSoundFileTable[file];
      base = base.substr(0, base.rfind('.'));
      if (!(kind == kSeKindVoice && heard("r_" + base)) && !heard(base))
        fault("sound " + std::to_string(n) + " (" + base + ") has no sample");
    }
  }

  std::vector<std::string> faults;
  // Counts for the summary only; no check decides anything by them. Some are raised through
  // pointers by the checks in other files.
  struct {
    int files = 0, blocks = 0, entries = 0, tables = 0, banks = 0, mapPages = 0, named = 0, sounds = 0, areas = 0;
  } checked_;

 private:
  void fault(const std::string& f) { faults.push_back(f); }

  // Loads a volume at its first request and returns null for a file it lacks. A missing volume is
  // stored as an empty one, so it is reported once however often it is asked for. The returned
  // pointers stay valid as long as the Checker, since adding to a std::map does not move its
  // elements.
  const std::vector<uint8_t>* member(const std::string& volume, const std::string& name) {
    auto v = volumes_.find(volume);
    if (v == volumes_.end()) {
      std::map<std::string, std::vector<uint8_t>> files;
      const fs::path path = root_ / volume;
      if (fs::exists(path))
        files = readPod(path.string());
      else
        fault("missing volume " + volume);
      v = volumes_.emplace(volume, std::move(files)).first;
    }
    auto f = v->second.find(lower(name));
    return f == v->second.end() ? nullptr : &f->second;
  }

  fs::path root_;
  // The outer key is the volume name exactly as requested, the inner one the member's name in
  // lower case.
  std::map<std::string, std::map<std::string, std::vector<uint8_t>>> volumes_;
};

}  // namespace

// The disc passes when the returned list is empty; the summary holds counts only and may be null.
// The checks behind `mission` are added to the common ones and replace none.
std::vector<std::string> checkDisc(const std::string& disc, std::string* summary, bool mission) {
  Checker c(disc);
  c.size();
  c.files();
  c.progdata();
  c.textureSets();
  c.screens();
  c.pageFile();
  c.eventTables();
  c.bankTextures();
  if (mission) c.namedArt();
  if (mission) c.sounds();
  if (mission) c.bankLists();
  // The program data is shared by the whole process, so it is emptied once the last check that
  // reads it has run; a later caller does not find this disc's data loaded.
  Prog_data().clear();
  if (summary)
    *summary = std::to_string(c.checked_.files) + " files, " + std::to_string(c.checked_.blocks) + " texture blocks, " +
               std::to_string(c.checked_.entries) + " list entries, " + std::to_string(c.checked_.mapPages) +
               " map entries, " + std::to_string(c.checked_.banks) + " banks, " + std::to_string(c.checked_.tables) +
               " event tables" +
               (mission ? ", " + std::to_string(c.checked_.named) + " named animations and palettes, " +
                              std::to_string(c.checked_.sounds) + " sounds, " + std::to_string(c.checked_.areas) +
                              " areas' bank lists"
                        : "") +
               ", all good";
  return c.faults;
}

}  // namespace disccheck
