// Writes the fuzz harnesses' seed corpora with the mkdisc writers: for each
// harness a few small, well-formed inputs of every shape its reader knows,
// so that fuzzing starts from inputs that reach deep into it.
//   fuzz_seeds OUTDIR  writes OUTDIR/<harness>/<seed>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "frontend/profile.h"
#include "frontend/unlockable.h"
#include "game/data/progdata.h"
#include "handheld/net/packet.h"
#include "tests/fuzz/support/fuzz.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/afs.h"
#include "tools/mkdisc/lib/bitmapfont.h"
#include "tools/mkdisc/lib/eset.h"
#include "tools/mkdisc/lib/ini.h"
#include "tools/mkdisc/lib/material.h"
#include "tools/mkdisc/lib/msglist.h"
#include "tools/mkdisc/lib/pod.h"
#include "tools/mkdisc/lib/psmf.h"
#include "tools/mkdisc/lib/pvr.h"
#include "tools/mkdisc/lib/samplelist.h"
#include "tools/mkdisc/lib/tex.h"
#include "tools/mkdisc/lib/unlockables.h"
#include "tools/mkdisc/lib/wav.h"

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;

// Seeds keep their contents as std::string, for text and binary formats alike. The copy goes by
// iterators, so zero bytes inside a binary file survive.
std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
// A literal passed here becomes a std::string first, so its closing zero is not part of the bytes:
// "zz" gives two.
std::vector<uint8_t> bytesOf(const std::string& t) { return {t.begin(), t.end()}; }

// ---- archives and texts ----

Seeds podSeeds() {
  Seeds seeds;
  for (int version : {3, 4}) {
    mkdisc::PodArchive a;
    a.version = version;
    a.text1 = "kz6 data";
    a.recordCount = 1;
    // The names mix slashes and backslashes, upper and lower case, and the last member has no
    // bytes. The two numbers after the contents are nonzero for "data/packed.bin" in version 4
    // alone; version 3 gets zeros there.
    a.files = {{"DATA\\MAP1.BIN", bytesOf("map one"), 0, 0},
               {"data/packed.bin", bytesOf("zz"), version == 4 ? 40u : 0u, version == 4 ? 3u : 0u},
               {"sound\\samplelist.txt", bytesOf("10\n0\n"), 0, 0},
               {"empty.txt", {}, 0, 0}};
    seeds.emplace_back("v" + std::to_string(version), text(mkdisc::writePod(a)));
  }
  return seeds;
}

mkdisc::MessageList messageList() {
  mkdisc::MessageList list;
  // The é of the fourth pair is written as two UTF-8 bytes, and its literal is split after them
  // because a hex escape takes in every hex digit that follows: the "be" of "berge" would become
  // part of it. Other values hold a newline, a tab and a backslash, which the writer has to put
  // into the text in a form that reads back.
  list.pairs = {{"Yes", "Oui"},
                {"No", "Non"},
                {"Unable to open file '%s'", "Impossible d'ouvrir '%s'"},
                {"Hosting %s",
                 "%s h\xc3\xa9"
                 "berge"},
                {"An error occurred running the load utility (%x)", "Erreur (%x)\n\tencore"},
                {"Network Error: Connection to%slost.", "Connexion \\ %s perdue."},
                {"An error has occurred (%x)", "Erreur (%x)"}};
  return list;
}

// Both lists hold the same pairs. The second also has a font name and a number, so the two seeds
// differ just in those.
Seeds msglistSeeds() {
  mkdisc::MessageList japanese = messageList();
  japanese.fontName = "Gothic";
  japanese.number = 7;
  return {{"fr", mkdisc::writeMessageList(messageList())}, {"font", mkdisc::writeMessageList(japanese)}};
}

Seeds iniSeeds() {
  // The awkward cases are deliberate: "Video" comes back as "video" with another Width, "Volume "
  // ends in a space, its value starts with one, and Height is in hex.
  const std::vector<mkdisc::IniSection> sections = {
      {"Video", {{"Width", "640"}, {"Height", "0x1e0"}, {"Gamma", "1.25"}, {"Windowed", "1"}}},
      {"Sound", {{"Volume ", " 0.5"}, {"Device", "default"}}},
      {"video", {{"Width", "320"}}}};
  const std::string file = mkdisc::writeIni(sections);
  // The second part of "queries" is a list of lookups, one to a line, section and key split by a
  // tab. They ask for a key as written, for one in another letter case, and for one that is not in
  // the file.
  return {{"setup", file}, {"queries", kz6fuzz::joinParts({file, "Video\tWidth\nSOUND\tvolume \nNone\tNone\n"})}};
}

// Six rows over four type names, so i % 4 gives rows 4 and 5 the types of rows 0 and 1. The costs
// run from -1 over 0 to 3300.
std::vector<mkdisc::UnlockableRow> unlockableRows() {
  std::vector<mkdisc::UnlockableRow> rows;
  const char* types[] = {"conceptart", "Wallpaper", "MUSIC", "text"};
  const int costs[] = {-1, 0, 100, 700, 3200, 3300};
  for (int i = 0; i < 6; ++i) {
    mkdisc::UnlockableRow r;
    r.type = types[i % 4];
    r.name = "extra" + std::to_string(i);
    r.cost = costs[i];
    // The "%s" stays in the file name as it is: this is string joining, not formatting. Row 2 gets
    // "extras/%s/file2.tex".
    r.fileName = "extras/%s/file" + std::to_string(i) + ".tex";
    r.previewTexture = "preview" + std::to_string(i);
    // The third coordinate grows with the row: 0 for row 0, 320 for row 5.
    r.texCoords = {0, 0, 64 * i, 32};
    rows.push_back(r);
  }
  return rows;
}

Seeds unlockableSeeds() {
  // Row 2 is the "MUSIC" one, with a cost of 100.
  std::vector<mkdisc::UnlockableRow> one = {unlockableRows()[2]};
  return {{"six", mkdisc::writeUnlockableTable(unlockableRows())}, {"one", mkdisc::writeUnlockableTable(one)}};
}

// The profile text as the program writes it: the start values, and a played one.
std::string profileText(bool played) {
  // The profile and the unlockable table are globals shared by every call, so both are put back to
  // their start before anything is set. Without this the "start" text would depend on which seeds
  // were made before it.
  gPlayerProfile.reset();
  gUnlockableTable.clear();
  if (played) {
    const std::string table = mkdisc::writeUnlockableTable(unlockableRows());
    // The stream reads from the string's memory, so the string is declared first and outlives it.
    CInStreamMemory in(table.data(), static_cast<int32_t>(table.size()));
    gUnlockableTable.load(in);
    gPlayerProfile.addTokens(37);
    gPlayerProfile.setHighScore(kThisTitleSlot, 0x00123450);
    gPlayerProfile.setAchievemnt(6, 7);
    gPlayerProfile.setScreenBrightness(-0.5f);
    gPlayerProfile.setSfxVolume(0.25f);
  }
  COutStreamMemory out;
  // Nothing in main catches this, so a profile that cannot be written ends the whole run.
  if (gPlayerProfile.save(&out) != 0) throw std::runtime_error("the profile text cannot be written");
  // The length comes from the stream, not from a search for a closing zero, so the seed holds
  // exactly what save wrote.
  std::string t(reinterpret_cast<const char*>(out.buffer()), static_cast<size_t>(out.length()));
  gUnlockableTable.clear();
  return t;
}

// The "played" seed carries its unlockable table as a second part, which the harness loads before
// it reads the profile. It is the same table the text was written with. "start" has one part and
// so no table.
Seeds profileSeeds() {
  return {{"start", profileText(false)},
          {"played", kz6fuzz::joinParts({profileText(true), mkdisc::writeUnlockableTable(unlockableRows())})}};
}

// "played" leaves the save info to the harness, which makes one that vouches for the data;
// "with-saveinfo" brings its own as the second part. That one must be made from the very text of
// the first part, hence the single copy in a variable.
Seeds savedataSeeds() {
  const std::string played = profileText(true);
  return {{"start", profileText(false)},
          {"played", played},
          {"with-saveinfo", kz6fuzz::joinParts({played, kz6fuzz::saveInfoFor("PROFILE", played)})}};
}

// ---- sound ----

mkdisc::SampleList sampleList(bool limiters) {
  mkdisc::SampleList list;
  mkdisc::WavSound mono;
  // 64 zero bytes of sound. The stereo sound copies them and changes just the channels and the
  // bits.
  mono.data.assign(64, 0);
  mkdisc::WavSound stereo = mono;
  stereo.channels = 2;
  stereo.bits = 8;
  list.records.push_back(mkdisc::sampleRecordFor("UI_select", mono));
  list.records.push_back(mkdisc::sampleRecordFor("music_dyn_city_1", stereo));
  // These three lines change the record pushed last, the music one, so they have to stay right
  // after its push_back.
  list.records.back().cacheMethod = 2;
  list.records.back().loopStart = 0;
  list.records.back().nextSample = "music_dyn_city_2";
  mkdisc::SampleListRecord vag;
  vag.name = "B4VKZALL";
  vag.type = 4;
  vag.length = 28 * 4;
  vag.limiter = 0;
  list.records.push_back(vag);
  // Copied from the record before it, so a field not set below keeps that record's value.
  mkdisc::SampleListRecord adpcm = vag;
  adpcm.name = "HELIN2";
  adpcm.type = 5;
  adpcm.bits = 4;
  adpcm.channels = 2;
  adpcm.length = 64 * 3;
  adpcm.limiter = 1;
  list.records.push_back(adpcm);
  // Without the limiter section the last two records still name limiters 0 and 1, so a list can
  // refer to limiters it does not define itself.
  list.hasLimiters = limiters;
  // The first numbers run 0, 2, 1: not in rising order.
  if (limiters) list.limiters = {{0, 2}, {2, 1}, {1, 3}};
  return list;
}

Seeds sampleListSeeds() {
  mkdisc::SampleList localized;
  // Record 0 is "UI_select". The localized list holds it alone, with another volume, so it
  // overrides a row of the main list and adds none.
  localized.records.push_back(sampleList(false).records[0]);
  localized.records.back().volume = 0.5f;
  // The parts follow the order in which the harness loads its lists: main, localized, music. The
  // third part names all four rows of the first again, now without a limiter section.
  return {
      {"main", mkdisc::writeSampleList(sampleList(true))},
      {"three-lists", kz6fuzz::joinParts({mkdisc::writeSampleList(sampleList(true)), mkdisc::writeSampleList(localized),
                                          mkdisc::writeSampleList(sampleList(false))})},
  };
}

Seeds wavSeeds() {
  mkdisc::WavSound mono;
  std::vector<int16_t> frames(300);
  // A sawtooth from -10000 up to at most 9999. The sum is done in size_t, so a value below zero
  // wraps round and the cast to 16 bits brings it back: i = 0 gives -10000, and i = 21 gives 20937
  // % 20000 - 10000 = -9063.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>((i * 997) % 20000 - 10000);
  mono.data = mkdisc::pcm16(frames);
  mkdisc::WavSound stereo8;
  stereo8.bits = 8;
  stereo8.channels = 2;
  stereo8.rate = 22050;
  // 8-bit WAV samples are unsigned, so 0x80 is silence. 400 bytes make 200 stereo frames.
  stereo8.data.assign(400, 0x80);
  // Two chunks besides the format and the data, for the reader to get past: one of 8 bytes, one of
  // 36.
  stereo8.extraChunks = {{"LIST", bytesOf("INFOkz6 ")}, {"smpl", std::vector<uint8_t>(36, 0)}};
  return {{"mono16", text(mkdisc::writeWav(mono))}, {"stereo8", text(mkdisc::writeWav(stereo8))}};
}

// ---- textures, fonts, materials ----

std::vector<uint32_t> gradient(int w, int h) {
  std::vector<uint32_t> c(static_cast<size_t>(w) * h);
  // The lowest byte rises with x, the next with y, the third stays 0, and the top byte changes
  // like a chessboard between 0xFF (x + y even) and 0x80 (odd). In a 16x16 picture the ramps end
  // at 15 * 255 / 16 = 239, not 255: the last texel is 0xFF00EFEF, and the one at x = 1, y = 0 is
  // 0x8000000F.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      c[static_cast<size_t>(y) * w + x] =
          (x * 255 / w) | (y * 255 / h) << 8 | ((x + y) & 1 ? 0x80000000u : 0xFF000000u);
  return c;
}

Seeds texSeeds() {
  Seeds seeds;
  for (uint32_t format : {29u, 30u, 31u, 32u, 36u})
    seeds.emplace_back("direct" + std::to_string(format),
                       text(mkdisc::writeTex(mkdisc::texFromColors(format, 16, 16, gradient(16, 16), 2))));
  std::vector<uint8_t> indices(16 * 16);
  // The indices stay within 0 to 15, so the same picture also fits the 16-entry palette used for
  // format 35.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 16);
  std::vector<uint32_t> palette(256);
  // Entry 16 is 0xFF102030. For entry 255 the product runs past 24 bits (0x010100FD), but the top
  // byte is already all ones, so the entry stays opaque: 0xFF0100FD.
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203u);
  for (uint32_t format : {33u, 34u}) {
    seeds.emplace_back("indexed" + std::to_string(format),
                       text(mkdisc::writeTex(mkdisc::texFromIndices(format, 16, 16, indices, palette, 1))));
  }
  // Format 35 gets just the first 16 entries. The cut must come after the loop above, whose
  // formats take all 256.
  palette.resize(16);
  seeds.emplace_back("indexed35", text(mkdisc::writeTex(mkdisc::texFromIndices(35, 16, 16, indices, palette))));
  return seeds;
}

Seeds bitmapFontSeeds() {
  Seeds seeds;
  // Two seeds for each version: the font's text alone, and the text with its texture as a second
  // part. The last character, 0xE9, lies outside ASCII.
  for (int version : {1, 2}) {
    const mkdisc::BitmapFont font =
        mkdisc::blockFont({'A', 'B', '.', 'W', 0xE9}, {10, 12, 2, 30, 9}, 10, 64, 64, version);
    const std::string file = mkdisc::writeBitmapFont(font);
    seeds.emplace_back("v" + std::to_string(version), file);
    seeds.emplace_back("v" + std::to_string(version) + "-texture",
                       kz6fuzz::joinParts({file, text(mkdisc::writeTex(mkdisc::fontTexture(font, 64, 32)))}));
  }
  return seeds;
}

Seeds mtbSeeds() {
  mkdisc::Material plain;
  plain.texture1 = "fuzz_a.tif";
  // Starts as a copy of the plain material, so texture1 is set here too.
  mkdisc::Material animated = plain;
  animated.texture2 = "fuzz_b.tif";
  animated.texture3 = "fuzz_c.tif";
  animated.alphaMode = 1;
  animated.clampBits = 3;
  animated.flags = 0x1000;
  animated.transform.flags = 0x1 | 0x2 | 0x4 | 0x8;
  animated.transform.rotation = {3, 0, 1, 0.5f, 0};
  animated.transform.scrollU = {1, 0, 1, 2, 0.25f};
  animated.transform.scaleV = {2, 1, 0.5f, 1, 0};
  animated.transform.columns = 4;
  animated.transform.rows = 2;
  animated.transform.keyframes = {{0, 0.1f}, {3, 0.2f}, {7, 0.5f}};
  // Copied from the plain material, not the animated one: of the transform, just the flag 0x4 and
  // the cell values are set.
  mkdisc::Material blend = plain;
  blend.alphaMode = 8;
  blend.transform.flags = 0x4;
  blend.transform.cell = {5, 0, 3, 2, 0};
  return {{"plain", text(mkdisc::writeMaterial(plain))},
          {"animated", text(mkdisc::writeMaterial(animated))},
          {"cells", text(mkdisc::writeMaterial(blend))}};
}

// ---- the kit's textures and partitions ----

mkdisc::PvrTexture vqTexture(int pixelFormat, int side) {
  mkdisc::PvrTexture t;
  t.pixelFormat = pixelFormat;
  t.width = t.height = side;
  // The texels are encoded in the pixel format the header names; the two must agree, or the data
  // would be decoded as another format.
  t.data = mkdisc::encodeVq(gradient(side, side), side, side, pixelFormat);
  return t;
}

Seeds pvrSeeds() {
  Seeds seeds;
  // One 256x256 texture for each pixel format, the size the harness gives for the kit's texture
  // file. "vq64" below has another size than the one given there.
  for (int format = 0; format < mkdisc::kPvrPixelFormats; ++format)
    seeds.emplace_back("fix" + std::to_string(format), text(mkdisc::writePvr(vqTexture(format, 256))));
  seeds.emplace_back("vq64", text(mkdisc::writePvr(vqTexture(1, 64))));
  mkdisc::PvrTexture four;
  four.dataFormat = mkdisc::kPvr4Bit;
  four.width = 16;
  four.height = 8;
  // One texel to a byte here, 16 * 8 = 128 of them with values 0 to 15; twiddle4Bit makes the
  // 4-bit data from them.
  std::vector<uint8_t> texels(16 * 8);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i % 16);
  four.data = mkdisc::twiddle4Bit(texels, 16, 8);
  seeds.emplace_back("four-bit", text(mkdisc::writePvr(four)));
  return seeds;
}

Seeds pvmSeeds() {
  return {{"one", text(mkdisc::writePvm({{"fix", vqTexture(0, 256)}}))},
          {"two", text(mkdisc::writePvm({{"stage_a", vqTexture(1, 256)}, {"stage_b", vqTexture(2, 256)}}))}};
}

// ---- program data ----

Seeds progdataSeeds() {
  Seeds seeds;
  // Each fixture below starts from the same defaults and changes just the tables it is about, so
  // "plain" is the smallest file that should load.
  kz6test::ProgDataFixture plain;
  seeds.emplace_back("plain", text(plain.bytes()));
  kz6test::ProgDataFixture banks;
  banks.scripts[3] = {"cell 4 0 0 0 wait 2 end", "null", "goto 0"};
  banks.scripts[7] = {"hold"};
  // After the first two numbers come sixteen values: 0 to 14, then 0x7FFF.
  banks.palettes = {"2 100 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 0x7FFF"};
  seeds.emplace_back("banks", text(banks.bytes()));
  kz6test::ProgDataFixture hits;
  hits.hitDefs = "4 2 0 0  -8 0 16 16\n6 2 0 0  -8 0 16 16  boxes 20 0 4 4\n";
  hits.scripts[3] = {"hitbox 0 hold", "hitbox 1 hold"};
  // The set lists the two hit definitions in reverse order, 1 before 0, while the scripts above
  // use them as 0 and 1.
  hits.hitSets[3] = {1, 0};
  seeds.emplace_back("hits", text(hits.bytes()));
  kz6test::ProgDataFixture terrain;
  terrain.geoMaps = "0 -1 4 1 0 {5D 5D 5D 5D}\n";
  // Mode 0: rows of a key and 16 values, then the end key.
  terrain.levels =
      "0 0 100 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115 \\\n"
      "  4 400 401 402 403 404 405 406 407 408 409 410 411 412 413 414 415 0xFFFF\n";
  seeds.emplace_back("terrain", text(terrain.bytes()));
  // A check value that does not match: refused as it is, loaded once mended.
  std::string stale = text(hits.bytes());
  // XOR with a nonzero value is sure to change the byte, so the check value cannot match by
  // chance. The contents are left alone, which is why the harness can mend the file.
  stale[ProgDataLayout::kCrcAt] = static_cast<char>(stale[ProgDataLayout::kCrcAt] ^ 0x5a);
  seeds.emplace_back("stale-crc", stale);
  // The volume as the disc holds it, with a member before the file.
  mkdisc::PodArchive volume;
  // The harness takes an input that starts with "POD3" or "POD4" as the volume itself, so this
  // seed is not wrapped a second time. The member's name is in upper case here.
  volume.version = 4;
  volume.files = {{"readme.txt", bytesOf("kz6")}, {"PROGDATA.BIN", banks.bytes()}};
  seeds.emplace_back("volume", text(mkdisc::writePod(volume)));
  return seeds;
}

Seeds esetSeeds() {
  // Between them the tables reach an opening with a main part, a jump back to a label, blocks
  // within blocks, and a block with two conditions and a label of its own. Each one ends in "end"
  // or "frames 0".
  const std::pair<const char*, const char*> tables[] = {
      {"opening",
       "opening\n  autoscroll\nmain\n  wait 0\n  stop 300\n  backstop 50\n  count_up\n"
       "  center x=10 y=20 dx=3 dy=4\n  frames 2\n  spawn id=0x0B\n  wait 100\n  lock 200 back=40\n"
       "  spawn id=0x0C\n  end\n"},
      {"until", "wait 0\nagain:\nspawn id=0x20\nuntil g3 1 >= jump=again\nuntil g4 1 >=\nspawn id=0x21\nframes 0\n"},
      {"blocks",
       "wait 0\npick {\n  spawn id=0x20\n  spawn id=0x21\n}\nif g0 0 == {\n  group {\n    spawn id=0x20\n"
       "    margins x=1 y=2\n  }\n}\nuntil count 0 ==\ncount_clear\nframes 0\n"},
      {"hoju",
       "wait 0\nhoju group=3 limit=300 a=\"g3 3 <\" b=\"g5 0 ==\" {\n  top:\n"
       "  spawn id=0x0C group=5 flags=0x03 x=8\n  frames 2\n  until false jump=top\n}\nframes 0\n"},
  };
  Seeds seeds;
  for (const auto& [name, table] : tables) seeds.emplace_back(name, text(mkdisc::writeEset(table, name)));
  return seeds;
}

Seeds afsSeeds() {
  std::vector<uint8_t> big(5000);
  // The values wrap at 256 (i = 9 gives 279 - 256 = 23), and as 31 is odd, all 256 byte values
  // come up before the pattern repeats.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31);
  // The lengths lie around the disc's sector of 2048 bytes: 5000 takes more than two, then an
  // empty file, one of exactly 2048, and one of 5.
  return {{"four", text(mkdisc::writeAfs({big, {}, std::vector<uint8_t>(2048, 7), bytesOf("short")}))},
          {"one", text(mkdisc::writeAfs({bytesOf("a file")}))}};
}

Seeds discTableSeeds() {
  // One path to a line: files at the root and in folders, one six folders below USRDIR, and a name
  // with spaces and mixed case.
  return {{"disc",
           "PSP_GAME/PARAM.SFO\nPSP_GAME/SYSDIR/BOOT.BIN\nPSP_GAME/USRDIR/KZ6DATA.POD\n"
           "PSP_GAME/USRDIR/sound/samplelist.txt\nPSP_GAME/USRDIR/a/b/c/d/e/f/deep.bin\n"
           "UMD_DATA.BIN\nPSP_GAME/USRDIR/Mixed Case Name.txt\n"}};
}

Seeds psmfSeeds() {
  mkdisc::PsmfMovie movie;
  movie.frames = 3;
  // Copied before the changes, so "short" keeps its 3 frames and its sound.
  mkdisc::PsmfMovie silent = movie;
  silent.sound = false;
  silent.frames = 2;
  return {{"short", text(mkdisc::writePsmf(movie))}, {"silent", text(mkdisc::writePsmf(silent))}};
}

// ---- the peer's datagrams ----

std::string datagram(hh::net::wire::Channel channel, uint8_t type, const std::vector<uint8_t>& payload,
                     SceNetEtherAddr dst = hh::net::wire::kBroadcast) {
  // Every datagram comes from this one peer. The 9 is the length of the product code. A message
  // meant for the handheld alone passes its address as dst; the others go to everyone.
  constexpr SceNetEtherAddr kPeer{{0x02, 0x00, 0x00, 0x00, 0x00, 0xc4}};
  const hh::net::wire::Header header{channel, type, hh::net::wire::productHash("KRTP77031", 9), kPeer, dst};
  return text(hh::net::wire::encodeFrame(header, payload));
}

Seeds packetSeeds() {
  namespace wire = hh::net::wire;
  constexpr SceNetEtherAddr kSelf{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
  wire::Beacon beacon{};
  // Two characters without a closing zero; the rest of the beacon is already zero from its braces.
  std::memcpy(beacon.group, "KZ", 2);
  std::strcpy(beacon.nickname, "Carol");
  const int32_t room = 5;
  // The payload is the room number's four bytes as they lie in memory: 05 00 00 00 on a
  // little-endian machine.
  wire::MatchingMessage matching{
      1, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&room), reinterpret_cast<const uint8_t*>(&room) + 4)};
  wire::GameModeMessage join{};
  // Seven characters and the closing zero make the 8 bytes.
  std::memcpy(join.room, "VKD4455", 8);
  // Copied from the join, so the block names the same room.
  wire::GameModeMessage block = join;
  block.sequence = 1;
  block.data.assign(168, 0);
  block.data[8] = 1;
  // To the listening link (port 2), and answering the link the handheld
  // opens (its port 3, the peer's 4; its first nonce is 1).
  wire::PtpSegment syn{5, 2, 77, 0, {}};
  // Sent over the same ports as the opening segment, 5 to 2; toOpened likewise keeps the 4 to 3 of
  // synAck.
  wire::PtpSegment data = syn;
  data.sequence = 0;
  data.data = bytesOf("hello from the peer");
  wire::PtpSegment synAck{4, 3, 0, 1, {}};
  wire::PtpSegment toOpened = synAck;
  toOpened.data = bytesOf("hello to the opener");
  const std::vector<std::string> all = {
      datagram(wire::Channel::Control, wire::control::kBeacon, wire::encodeBeacon(beacon)),
      datagram(wire::Channel::Matching, wire::matching::kHello, wire::encodeMatching(matching)),
      datagram(wire::Channel::Matching, wire::matching::kRequest, wire::encodeMatching(matching), kSelf),
      datagram(wire::Channel::Matching, wire::matching::kConfirm, wire::encodeMatching(matching), kSelf),
      datagram(wire::Channel::Ptp, wire::ptp::kSyn, wire::encodePtp(wire::ptp::kSyn, syn), kSelf),
      datagram(wire::Channel::Ptp, wire::ptp::kData, wire::encodePtp(wire::ptp::kData, data), kSelf),
      datagram(wire::Channel::Ptp, wire::ptp::kSynAck, wire::encodePtp(wire::ptp::kSynAck, synAck), kSelf),
      datagram(wire::Channel::Ptp, wire::ptp::kData, wire::encodePtp(wire::ptp::kData, toOpened), kSelf),
      datagram(wire::Channel::GameMode, wire::gamemode::kJoin, wire::encodeGameMode(wire::gamemode::kJoin, join),
               kSelf),
      datagram(wire::Channel::GameMode, wire::gamemode::kData, wire::encodeGameMode(wire::gamemode::kData, block),
               kSelf),
  };
  // The seeds pick datagrams by their place in the list above: 0 is the beacon, 1 to 3 matching, 4
  // to 7 the links, 8 and 9 the game mode. A new entry anywhere but at the end shifts these
  // numbers. Within a seed the order counts as well: the link is opened before data comes over it.
  return {{"beacon", all[0]},
          {"matching", kz6fuzz::joinParts({all[0], all[1], all[2], all[3]})},
          {"ptp", kz6fuzz::joinParts({all[0], all[4], all[5], all[6], all[7]})},
          {"gamemode", kz6fuzz::joinParts({all[8], all[9]})},
          {"all", kz6fuzz::joinParts(all)}};
}

// The first name of each pair becomes the folder under OUTDIR. The second is kept as a function,
// so a harness's seeds are made when main reaches it and not all at once. A harness without an
// entry here gets no seeds.
const std::vector<std::pair<std::string, std::function<Seeds()>>>& harnesses() {
  static const std::vector<std::pair<std::string, std::function<Seeds()>>> list = {
      {"pod", podSeeds},
      {"msglist", msglistSeeds},
      {"ini", iniSeeds},
      {"profile", profileSeeds},
      {"unlockables", unlockableSeeds},
      {"samplelist", sampleListSeeds},
      {"wav", wavSeeds},
      {"tex", texSeeds},
      {"bitmapfont", bitmapFontSeeds},
      {"mtb", mtbSeeds},
      {"pvr", pvrSeeds},
      {"pvm", pvmSeeds},
      {"afs", afsSeeds},
      {"progdata", progdataSeeds},
      {"eset", esetSeeds},
      {"disctable", discTableSeeds},
      {"psmf", psmfSeeds},
      {"savedata", savedataSeeds},
      {"packets", packetSeeds},
  };
  return list;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  size_t written = 0;
  for (const auto& [name, make] : harnesses()) {
    const std::filesystem::path dir = out / name;
    // The harness's folder goes with everything in it, so a seed that was renamed or dropped does
    // not linger, and neither does an input that fuzzing has added. Folders of harnesses not in
    // the list are left alone.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [seed, bytes] : make()) {
      // Binary, so that no platform turns a newline byte of a seed into two.
      std::ofstream file(dir / seed, std::ios::binary);
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // A file that could not be opened shows up here too, as writing to a failed stream leaves it
      // failed. The run stops there and keeps the seeds already written.
      if (!file) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (dir / seed).c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("fuzz_seeds: %zu seeds written under %s\n", written, out.c_str());
  return 0;
}
