// Tests of the object banks' binding, pack and textures.
#include "game/core/objbank.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/asyncio.h"
#include "game/core/grouplists.h"
#include "game/core/input.h"
#include "game/core/loader.h"
#include "game/core/objload.h"
#include "game/core/objstream.h"
#include "game/core/overlay.h"
#include "tests/game/core/bank_fixture.h"
#include "tests/game/core/core_fixture.h"
#include "tests/game/core/world_fixture.h"
#include "tests/glue/fake_render.h"
#include "tests/support/progdata_fixture.h"

namespace {

using world_test::DiscWorldTest;

const uint8_t kLoaded[1] = {1};

// ---- binding ----

class BindTest : public core_test::CoreTest {
 protected:
  void TearDown() override {
    for (int b = 0; b < kObjBankRows; ++b) Obj_bank_row_clear(b);
    CoreTest::TearDown();
  }
};

TEST_F(BindTest, BindingCountsTasksPerBank) {
  for (int b : {0, 80, 91}) Obj_Bank_Table[b].textureData = kLoaded;
  TASK* t = Task_make(&Object_Parent, core_test::noStep, 0, "t");
  EXPECT_EQ(Obj_set(t, 0), 255);
  EXPECT_EQ(Obj_bank_count[0], 1);
  for (int b = 1; b < kObjBankRows; ++b) ASSERT_EQ(Obj_bank_count[b], 0) << "no other count moves";
  Obj_set(t, 80);
  EXPECT_EQ(Obj_bank_count[0], 0);
  EXPECT_EQ(Obj_bank_count[80], 1);
  t->spriteData = kLoaded;
  Obj_set(t, 80);
  EXPECT_EQ(Obj_bank_count[80], 1) << "the same bank again changes nothing";
  EXPECT_EQ(t->spriteData, kLoaded) << "not even the task's tables";
  Obj_set(t, 91);
  EXPECT_EQ(Obj_bank_count[80], 0);
  EXPECT_EQ(Obj_bank_count[91], 1);
  Obj_release(t);
  Obj_release(t);
  EXPECT_EQ(Obj_bank_count[91], 0) << "never below 0";
  EXPECT_EQ(t->bankNumber, 91);
  // Killing a bound task gives its count back.
  TASK* u = Task_make(&Object_Parent, core_test::noStep, 0, "u");
  Obj_set(u, 80);
  Task_kill(u);
  EXPECT_EQ(Obj_bank_count[80], 0);
  EXPECT_EQ(core_test::fatalOf([&] { Obj_set(t, 133); }), "Obj_set - t binds bank 133, the game has 133");
}

// ---- packs and textures ----

TEST(ObjPack, EntriesLieInsideThePackOrAreNone) {
  const std::vector<uint8_t> a = {1, 2, 3}, b = {4, 5};
  std::vector<uint8_t> pack = mkdisc::writeOffsetPack({a, std::nullopt, b, std::nullopt});
  const uint32_t n = static_cast<uint32_t>(pack.size());
  struct Case {
    uint32_t i;
    uint32_t size;
    int first;  // first byte, -1 none
  } cases[] = {{0, 3, 1}, {1, 0, -1}, {2, 2, 4}, {3, 0, -1}, {4, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Pack_entry_size(pack.data(), n, c.i), c.size) << c.i;
    const uint8_t* e = Pack_entry(pack.data(), n, c.i);
    EXPECT_EQ(e ? *e : -1, c.first) << c.i;
  }
  // An entry followed only by absent ones up to a zero end offset: none.
  std::vector<uint8_t> open = pack;
  Le_put32(open.data() + 16 + 4 * 4, 0);
  EXPECT_EQ(Pack_entry_size(open.data(), n, 2), 0u);
  // A pack cut short: an entry past its end is none, and a table past its
  // end leaves it no entries at all.
  EXPECT_EQ(Pack_entry(pack.data(), n - 1, 2), nullptr);
  EXPECT_EQ(Pack_entry_size(pack.data(), n - 1, 0), 3u);
  EXPECT_EQ(Pack_entry(pack.data(), 30, 0), nullptr);
  // An end before the start is none.
  std::vector<uint8_t> crossed = pack;
  Le_put32(crossed.data() + 16 + 4 * 2, 20);
  EXPECT_EQ(Pack_entry_size(crossed.data(), n, 0), 0u);
}

// Bits of i spread to the even positions, written out from the bits.
uint32_t spread(uint32_t i) {
  uint32_t out = 0;
  for (int bit = 0; bit < 16; ++bit) out |= ((i >> bit) & 1u) << (2 * bit);
  return out;
}

uint8_t texel(int x, int y) { return static_cast<uint8_t>((x * 3 + y * 5 + (x >> 4) * 7) & 15); }

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render_.install();
    njInitTextureEx(nullptr, 0, nullptr, 0);
  }
  void TearDown() override {
    njReleaseTexture(&list_);
    resetKitTextures();
  }
  void oneList(int side) {
    njMakeTextureList(&list_, &entry_, &source_, 1);
    njInitTextureSource(&source_, buffer_, 0x500, side, side);
    njSetTextureName(&entry_, &source_, 0x5000, 0x40800000);
    nuLoadTexture(&list_);
    njSelectTextureList(&list_);
  }
  glue_test::FakeRender render_;
  TextureList list_{};
  TextureListEntry entry_;
  TextureSource source_;
  uint8_t buffer_[32768] = {};
};

TEST_F(TextureTest, UntwiddleBuildsGroupPagesFromTheDiscsBlockOrder) {
  // The disc order from the texels: a texel's offset in the twiddled page is
  // spread(x) << 1 | spread(y) (4 bits each, the even offset low), and the
  // page's 128-byte block j comes from disc block i whose bits interleave as
  // the loader's table says.
  std::vector<uint8_t> page(32768, 0);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint32_t m = spread(static_cast<uint32_t>(x)) << 1 | spread(static_cast<uint32_t>(y));
      page[m >> 1] |= static_cast<uint8_t>(texel(x, y) << ((m & 1) * 4));
    }
  std::vector<uint8_t> disc(32768);
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t j = ((i >> 3 & 1) << 7) | ((i >> 7 & 1) << 6) | ((i >> 2 & 1) << 5) | ((i >> 6 & 1) << 4) |
                       ((i >> 1 & 1) << 3) | ((i >> 5 & 1) << 2) | ((i & 1) << 1) | (i >> 4 & 1);
    std::copy(page.begin() + 128 * j, page.begin() + 128 * (j + 1), disc.begin() + 128 * i);
  }
  std::vector<mkdisc::Tile4> tiles;
  for (int n = 0; n < 256; ++n) {
    mkdisc::Tile4 t(256);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) t[y * 16 + x] = texel(16 * (n & 15) + x, 16 * (n >> 4) + y);
    tiles.push_back(t);
  }
  EXPECT_EQ(mkdisc::writeGroupTexture4(tiles), disc) << "mkdisc writes the disc order";

  oneList(256);
  std::copy(disc.begin(), disc.end(), buffer_);
  Untwiddle_tex(buffer_, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; x += 2)
      ASSERT_EQ(buffer_[y * 128 + x / 2], texel(x, y) | texel(x + 1, y) << 4) << x << ", " << y;
  const uint8_t* uploaded = entry_.texture->memory.texels4();
  ASSERT_NE(uploaded, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(uploaded, uploaded + 32768), std::vector<uint8_t>(buffer_, buffer_ + 32768));
}

TEST_F(TextureTest, SwizzleLaysSixteenTwiddledTilesOutAsOne64By64Texture) {
  std::vector<mkdisc::Tile4> tiles;
  for (int t = 0; t < 16; ++t) {
    mkdisc::Tile4 tile(256);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) tile[y * 16 + x] = texel(16 * (t % 4) + x, 16 * (t / 4) + y);
    tiles.push_back(tile);
  }
  const std::vector<uint8_t> disc = mkdisc::writeBankTexture4(tiles);
  ASSERT_EQ(disc.size(), 2048u);
  // Tile t's bytes are its own twiddled 16 x 16.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t m = spread(static_cast<uint32_t>(x)) << 1 | spread(static_cast<uint32_t>(y));
      ASSERT_EQ((disc[128 * 5 + (m >> 1)] >> ((m & 1) * 4)) & 15, texel(16 + x, 16 + y));
    }
  uint8_t data[2048];
  std::copy(disc.begin(), disc.end(), data);
  Swizzle_tex(data, 2048);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; x += 2) ASSERT_EQ(data[y * 32 + x / 2], texel(x, y) | texel(x + 1, y) << 4) << x << y;
}

// ---- loading and streaming, on a disc ----

class BankLoadTest : public DiscWorldTest {
 protected:
  void SetUp() override {
    DiscWorldTest::SetUp();
    Error_screen_frame_hook = nullptr;
  }
  void TearDown() override {
    Error_screen_frame_hook = nullptr;
    Prog_data().clear();
    DiscWorldTest::TearDown();
  }
  // A session whose partition reads run on the asynchronous I/O thread.
  void streaming(const std::function<void()>& body) {
    world([&] {
      initAsyncIO();
      body();
      resetKitFiles();
      shutdownAsyncIO();
    });
  }
  // The boot's share: the texture partition in slot 2, the group lists and
  // the object data.
  static void boot() {
    kz6test::ProgDataFixture f;
    ASSERT_EQ(f.install(), "");
    ASSERT_EQ(Afs_partition_load(0, 2), 255);
    ASSERT_EQ(Bg_group_lists_init(), 255);
    ASSERT_EQ(Obj_data_init(), 255);
  }
  // The files streamed from slot 2, in order.
  static std::vector<int> streamed() {
    std::vector<int> files;
    const std::string key = "ADXF_OpenAfs, partition 2, file : ";
    for (const std::string& line : shell_test::rec().log)
      if (line.rfind(key, 0) == 0) files.push_back(std::stoi(line.substr(key.size())));
    return files;
  }
  static int handlesInUse() {
    int n = 0;
    for (int i = 0; i < kAfsHandles; ++i) n += afsHandlePool()[i].inUse;
    return n;
  }
  void banksOnDisc(std::vector<uint8_t> pack = bank_test::compositionPack(),
                   std::vector<uint8_t> textures = bank_test::texturePartition()) {
    disc.addFile("KZ6_PVRALL.afs", std::move(textures));
    disc.addFile("cmp_all.pak", std::move(pack));
  }
};

TEST_F(BankLoadTest, TheBootReadsEveryCompositionAndStreamsTheCommonBanksInListOrder) {
  banksOnDisc();
  streaming([] {
    boot();
    std::vector<int> want = {0, 21};
    for (int b = 1; b <= 20; ++b) want.push_back(b);
    for (int b = 21; b <= 26; ++b) want.push_back(b);
    EXPECT_EQ(streamed(), want);
    const uint32_t size = static_cast<uint32_t>(bank_test::composition().size());
    for (int b = 0; b < kObjBanks; ++b) {
      ASSERT_NE(Obj_Bank_Table[b].spriteData, nullptr) << b;
      EXPECT_EQ(Obj_Bank_Table[b].spriteSize, size) << b;
    }
    EXPECT_EQ(Obj_composition_used(), kObjBanks * size);
    // Area A takes banks 0-20 one texture after another.
    for (int b = 0; b <= 20; ++b) {
      EXPECT_EQ(Obj_Bank_Table[b].tileBase, b * 2048) << b;
      ASSERT_NE(Obj_Bank_Table[b].textureList, nullptr);
      EXPECT_EQ(Obj_Bank_Table[b].textureList->count, 512);
    }
    // The grouped banks hold their buffers and their group's list.
    EXPECT_EQ(Obj_Bank_Table[23].textureData, Obj_fixed_buffer(23));
    EXPECT_EQ(Obj_Bank_Table[23].textureList, Group_list_of_bank(23));
    EXPECT_EQ(Obj_Bank_Table[30].textureData, nullptr);
    EXPECT_EQ(Obj_stream_state, kStreamIdle);
    EXPECT_EQ(handlesInUse(), 0);
    // A stage list already in the areas is not read again; another clears
    // the stage banks but keeps their compositions.
    Obj_current_list = Object_Stage_Lists[1];
    EXPECT_EQ(Stage_banks_reset(0), 255);
    Obj_Bank_Table[80].textureData = Obj_composition_area();
    EXPECT_EQ(Stage_banks_reset(1), 0);
    EXPECT_EQ(Obj_Bank_Table[80].textureData, nullptr);
    EXPECT_NE(Obj_Bank_Table[80].spriteData, nullptr);
    EXPECT_NE(Obj_Bank_Table[20].textureData, nullptr) << "area A stays";
  });
}

TEST_F(BankLoadTest, ATextureTooLargeForItsRoomIsReportedOnceAndLeftOut) {
  std::vector<std::vector<uint8_t>> files;
  for (int b = 0; b < kObjBanks; ++b) files.push_back(bank_test::textures(b));
  files[3].assign((1u << 20) + 2048, 0x11);  // more than area A has left
  banksOnDisc(bank_test::compositionPack(), mkdisc::writeAfs(files));
  streaming([] {
    static int waits = 0;
    Error_screen_frame_hook = [] {
      if (++waits == 3) Port_input[0].held |= 0x8000;  // START, three frames in
    };
    boot();
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(shell_test::countLogged("TEXTURE BUFFER OVER"), 1);
    EXPECT_EQ(shell_test::countLogged("over 00002000 bytes pvr_IT002_SCO.bin"), 1);
    EXPECT_EQ(shell_test::countLogged("PRESS 1P START BUTTON TO CONTINUE"), 1);
    EXPECT_EQ(Obj_Bank_Table[3].textureData, nullptr);
    EXPECT_NE(Obj_Bank_Table[4].textureData, nullptr) << "the next banks come in";
    std::vector<int> files = streamed();
    EXPECT_EQ(std::count(files.begin(), files.end(), 3), 1) << "the request is not made again";
    EXPECT_EQ(handlesInUse(), 0);
    EXPECT_EQ(Obj_stream_request[kStageRequest], -1);
  });
}

TEST_F(BankLoadTest, APackThatDoesNotHoldItsEntriesStopsNamingTheMissingOne) {
  std::vector<std::optional<std::vector<uint8_t>>> entries(kObjBanks, bank_test::composition());
  entries[5].reset();
  std::vector<uint8_t> holed = mkdisc::writeOffsetPack(entries);
  std::vector<uint8_t> past = bank_test::compositionPack();
  Le_put32(past.data() + 16 + 4 * 8, static_cast<uint32_t>(past.size() + 100));  // entry 7 ends past the pack
  std::vector<uint8_t> cut = bank_test::compositionPack();
  cut.resize(300);  // the offset table itself runs past the end
  std::vector<uint8_t> huge = bank_test::compositionPack();
  huge.resize(0x120000 + 4096);
  struct Case {
    const char* what;
    std::vector<uint8_t> pack;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"an entry missing", holed, "CMP NUMBER ERROR", "no 00000005"},
      {"an entry past the pack", past, "CMP NUMBER ERROR", "no 00000007"},
      {"the table past the pack", cut, "CMP NUMBER ERROR", "no 00000000"},
      {"the pack too large", huge, "cmp_all BUFFER OVER", "over 00001000 bytes"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    disc = mkdisc::Disc{};
    shell_test::rec().log.clear();
    banksOnDisc(c.pack);
    streaming([&] {
      struct Stopped {};
      static int frames = 0;
      frames = 0;
      Error_screen_frame_hook = [] {
        if (++frames == 3) throw Stopped{};
      };
      kz6test::ProgDataFixture f;
      ASSERT_EQ(f.install(), "");
      ASSERT_EQ(Afs_partition_load(0, 2), 255);
      EXPECT_THROW(Obj_data_init(), Stopped);
      EXPECT_EQ(shell_test::countLogged(c.line1), 1) << "logged once, then the stop's frames";
      EXPECT_EQ(shell_test::countLogged(c.line2), 1);
      Error_screen_frame_hook = nullptr;
      EXPECT_EQ(GdFree(), 0) << "the stop gave the pack's buffer back";
    });
  }
}

TEST_F(BankLoadTest, LoadTasksRequestTheirBanksOneAfterAnother) {
  banksOnDisc();
  streaming([] {
    boot();
    shell_test::rec().log.clear();
    Task_init();
    Task_restart(&Head, core_test::noStep);
    Task_restart(&System_Task, core_test::noStep);
    TASK* parent = Task_make(&Object_Parent, core_test::noStep, 0, "waiting");
    // A stage index without a list ends at once.
    TASK* none = Task_make(parent, StageObjLoadTask, 0, "StageObjLoadTask");
    Task_work<STAGE_OBJ_LOAD_WORK>(none)->stage = 24;
    do Task_dispatch();
    while (Task_current() != &Head);
    EXPECT_EQ(parent->message[0], 1);
    EXPECT_EQ(Obj_current_list, nullptr);

    // Stage 0's list, one bank per idle stream.
    parent->message[0] = 0;
    TASK* stage = Task_make(parent, StageObjLoadTask, 0, "StageObjLoadTask");
    Task_work<STAGE_OBJ_LOAD_WORK>(stage)->stage = 0;
    for (int frame = 0; frame < 100 && !parent->message[0]; ++frame) {
      do Task_dispatch();
      while (Task_current() != &Head);
      Stream_step();
    }
    ASSERT_EQ(parent->message[0], 1);
    EXPECT_EQ(streamed(), (std::vector<int>{69, 71, 77, 80, 82, 83, 85, 89, 91, 102, 79, 120, 127, 107}));
    EXPECT_EQ(Obj_current_list, Object_Stage_Lists[1]);
    EXPECT_EQ(Stage_banks_reset(0), 255);

    // Player 1 takes character 1 on stage list 14 (character 0's banks 27
    // and 39, plus the character); rows already in the player's areas are
    // not asked for.
    shell_test::rec().log.clear();
    parent->message[0] = 0;
    auto playerLoad = [&](uint8_t slot, uint8_t character, uint8_t list) {
      TASK* load = Task_make(parent, PlayerObjLoadTask, 0, "PlayerObjLoadTask");
      *Task_work<PLAYER_OBJ_LOAD_WORK>(load) = PLAYER_OBJ_LOAD_WORK{slot, character, list, 0};
      for (int frame = 0; frame < 100 && !parent->message[0]; ++frame) {
        do Task_dispatch();
        while (Task_current() != &Head);
        Stream_step();
      }
      EXPECT_EQ(parent->message[0], 1) << "list " << int{list};
      parent->message[0] = 0;
    };
    playerLoad(0, 1, 14);
    EXPECT_EQ(streamed(), (std::vector<int>{28, 40}));
    EXPECT_EQ(Player_area_bank[0][0], 28);
    EXPECT_EQ(Player_area_bank[0][1], 40);
    EXPECT_EQ(Obj_Bank_Table[28].playerArea, 0);
    EXPECT_EQ(Obj_Bank_Table[28].tileBase, 0);
    playerLoad(0, 1, 14);
    EXPECT_EQ(streamed().size(), 2u) << "both banks are already in";
    // Player 2, character 1 on list 1 (bank 27 alone): the bank player 1
    // holds moves to player 2's area.
    playerLoad(1, 1, 1);
    EXPECT_EQ(Player_area_bank[1][0], 28);
    EXPECT_EQ(Player_area_bank[0][0], -1);
    EXPECT_EQ(Obj_Bank_Table[28].playerArea, 1);
    // A sky stage's list starts at the sky bank 33; a number past the lists
    // loads nothing.
    playerLoad(0, 2, 15);
    EXPECT_EQ(streamed(), (std::vector<int>{28, 40, 28, 35, 65}));
    playerLoad(0, 2, 24);
    EXPECT_EQ(streamed().size(), 5u);
    // Requests are served player 1 first, then player 2, then the stage.
    shell_test::rec().log.clear();
    Obj_stream_request[2] = 100;
    Obj_stream_request[1] = 33;
    Obj_stream_request[0] = 35;
    for (int i = 0; i < 3; ++i) {
      Obj_stream_state = kStreamWaiting;
      while (Obj_stream_state != kStreamIdle) Stream_step();
    }
    EXPECT_EQ(streamed(), (std::vector<int>{35, 33, 100}));
  });
}

TEST_F(BankLoadTest, BindingABankThatIsNotInWaitsThenLoadsItFromItsFile) {
  banksOnDisc();
  disc.addFile(Object_Set_Table[7].textureFile, bank_test::textures(7));
  streaming([] {
    boot();
    Task_init();
    Obj_Bank_Table[7].textureData = nullptr;  // as if it had never come in
    Error_screen_frame_hook = [] { Port_input[0].held |= 0x8000; };
    TASK* t = Task_make(&Object_Parent, core_test::noStep, 0, "t");
    Obj_set(t, 7);
    EXPECT_EQ(shell_test::countLogged("OBJSET ERROR "), 1);
    EXPECT_EQ(shell_test::countLogged("gsFsOpen : pvr_WP001_PHG.bin"), 1);
    const OBJ_BANK_ROW& row = Obj_Bank_Table[7];
    ASSERT_NE(row.textureData, nullptr);
    EXPECT_NE(row.textureList, nullptr) << "processed as a streamed bank";
    EXPECT_EQ(t->bankNumber, 7);
    EXPECT_EQ(t->spriteData, row.spriteData);
  });
}

}  // namespace
