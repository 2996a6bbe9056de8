// The named effects and the debris particles, made by name.
#include "game/world/effects.h"

#include <array>
#include <cstring>
#include <utility>

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/world/item_links.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

// Makes visual effects from table rows: animated ones from kMembers, debris from kDebris and
// kPieces. Templates turn each row index into its own task function at compile time, and
// Effect_Name_Table joins both sets so that Effect_by_name can find one by text. An animated
// effect sets its image, palette and box, then steps until its animation ends or, except for the
// kAnimateOnly rows, Screen_out is true for its box. Debris gets a random throw and falls in
// debrisStep. The start functions run the first step themselves, so the box index in EFFECT_WORK
// must be written before they are called.
const HIT_BOX Effect_Boxes[kEffectBoxes] = {
    {-16, -8, 32, 32},  {-32, -8, 64, 48},   {-40, -16, 80, 80},  {-8, 0, 16, 16},    {-24, 0, 48, 24},
    {-48, -16, 96, 96}, {-8, 0, 16, 32},     {-16, 0, 32, 80},    {-24, -16, 48, 32}, {-16, -96, 32, 112},
    {-8, -96, 16, 104}, {-32, -96, 64, 192}, {-16, -96, 32, 192}, {-16, 0, 32, 32},
};

namespace {

EFFECT_WORK* work(TASK* t) { return Task_work<EFFECT_WORK>(t); }

// Sets both priorities from one value; drawPriority is signed, so 0xfff1 is stored there as -15
// and 0x1001 stays positive.
void setPriority(TASK* t, uint16_t priority) {
  t->basePriority = priority;
  t->drawPriority = static_cast<int16_t>(priority);
}

// ---- the animated effects ----

enum Start : uint8_t { kRun, kNoFlip, kAnimateOnly };
// Markers in place of a palette number. memberStart swaps them for the current water palettes when
// the effect starts, so the table can stay constant.
enum Palette : uint16_t { kColumn = 0xFFFE, kSplash = 0xFFFD };

// One animated effect: everything memberStart needs to set up the task before it hands over to a
// start function.
struct Member {
  const char* name;
  uint16_t bank;
  uint32_t animation;
  uint16_t palette;  // or kColumn, kSplash
  // Index into Effect_Boxes; the kAnimateOnly start stores it but its step does not test it.
  uint32_t box;
  uint16_t priority;  // 0: kept
  // kRun flips the image at random, kNoFlip leaves its left-right flip alone, and kAnimateOnly
  // goes to Efect_awa_start, which has no screen test.
  Start start;
};

// Rows 143-179 of the name table, then the two it does not list.
constexpr Member kMembers[] = {
    {"EFECT_BOMB2X3", 23, 18, 516, kBoxA, 0, kRun},
    {"EFECT_BOMB3X4", 23, 20, 516, kBoxB, 0, kRun},
    {"EFECT_BOMB5X7", 23, 22, 516, kBoxC, 0, kRun},
    {"EFECT_FLASH2X3", 23, 25, 516, kBoxA, 0, kRun},
    {"EFECT_FLASH3X4", 23, 26, 516, kBoxA, 0, kRun},
    {"EFECT_FLASH5X7", 23, 27, 516, kBoxC, 0, kRun},
    {"EFECT_BOMB2X3_NF", 23, 18, 837, kBoxA, 0, kRun},
    {"EFECT_BOMB5X7_NF", 23, 22, 516, kBoxC, 0, kRun},
    {"EFECT_BOMB5X7_FIRE", 23, 22, 867, kBoxC, 0, kRun},
    {"EFECT_TKTMBOMB", 23, 29, 876, kBoxA, 0, kNoFlip},
    {"EFECT_BOMB_KURUMA", 23, 36, 275, kBoxF, 0x1001, kRun},
    {"EFECT_KEM4X4", 24, 96, 516, kBoxD, 0, kRun},
    {"EFECT_SNOW_BLAST", 23, 38, 524, kBoxC, 0, kRun},
    {"EFECT_BOMB3X4_MUMMY", 23, 20, 387, kBoxB, 0, kRun},
    {"EFECT_BOMB3X4_SNOW", 23, 20, 2244, kBoxB, 0, kRun},
    {"EFECT_BOMB5X7_SNOW", 23, 22, 2244, kBoxC, 0, kRun},
    {"EFECT_BOMB5X7_BS02A", 23, 22, 2677, kBoxC, 0, kRun},
    {"EFCT_KEMURI_S", 24, 147, 525, kBoxE, 0, kRun},
    {"EFCT_KEMURI_B", 23, 34, 525, kBoxE, 0, kRun},
    {"EFECT_SUNA6X4", 24, 93, 516, kBoxC, 0, kRun},
    {"EFECT_SUNA6X4_BS2B", 24, 93, 2641, kBoxC, 0, kRun},
    {"EFECT_SUNA6X4_ICE_CUBE", 24, 93, 524, kBoxC, 0, kRun},
    {"EFECT_SUNA4X4A_ICE_CUBE", 24, 94, 524, kBoxC, 0, kRun},
    {"EFECT_SUNA4X4B_ICE_CUBE", 24, 95, 524, kBoxC, 0, kRun},
    {"EFECT_AWA_S", 24, 166, 2234, kBoxA, 0x1001, kAnimateOnly},
    {"EFECT_AWA_L", 24, 167, 2234, kBoxA, 0x1001, kAnimateOnly},
    {"EFECT_AWA_LL", 24, 168, 2234, kBoxA, 0x1001, kAnimateOnly},
    {"EFECT_MIZUBASIRA2X1", 24, 132, kColumn, kBoxG, 0xfff1, kRun},
    {"EFECT_MIZUBASIRA5X2", 24, 131, kColumn, kBoxH, 0xfff1, kRun},
    {"EFECT_MIZUBASIRA5X10", 24, 131, kColumn, kBoxH, 0xfff1, kRun},  // five columns
    {"EFECT_MIZUBASIRA5X6", 24, 131, kColumn, kBoxH, 0xfff1, kRun},   // three columns
    {"EFECT_MIZUBASIRA5X2_6ST", 24, 131, kColumn, kBoxH, 0xfff1, kRun},
    {"EFECT_MIZUBASIRA5X2_TK60", 24, 131, kColumn, kBoxH, 0xfff1, kRun},
    {"EFECT_MIZUBASIRA4X10", 24, 135, kColumn, kBoxH, 0xfff1, kRun},
    {"EFECT_MIZUBASIRA4X10_ENDING", 24, 136, kColumn, kBoxH, 0xfff1, kRun},
    {"EFECT_BOMB_MIZUBASIRA", 23, 31, 2636, kBoxH, 0xfff1, kRun},
    {"EFECT_CHAKUSUI", 24, 140, kSplash, kBoxI, 0xfff1, kRun},
    {"HIBANA_TASK", 24, 142, 516, kBoxD, 0, kNoFlip},
    {"EFECT_BOMB3X4_BS02A", 23, 20, 2677, kBoxB, 0, kRun},
};
constexpr int kMemberCount = sizeof(kMembers) / sizeof(kMembers[0]);
// Rows are found by position here, so adding or removing one means checking the constants below,
// the name table and the two functions that count back from the end.
static_assert(kMemberCount == 39);
constexpr int kFirstMemberRow = 143;
// Positions in kMembers: 172 - 143 = 29, then 30 and 31. They must follow those three rows if the
// table is reordered.
constexpr int kColumns5x10 = 172 - kFirstMemberRow, kColumns5x6 = 173 - kFirstMemberRow,
              kColumn6st = 174 - kFirstMemberRow;

void memberStart(TASK* t, const Member& m) {
  Obj_set(t, m.bank);
  Anime_set(t, m.animation, 256);
  uint16_t palette = m.palette;
  // Both palettes are fetched in one call and the marker chooses between them; other rows use
  // their number as it stands.
  if (palette == kColumn || palette == kSplash) {
    uint16_t splash = 0, column = 0;
    Water_palettes_get(&splash, &column);
    palette = palette == kColumn ? column : splash;
  }
  work(t)->box = m.box;
  Pal_set(t, palette, 0);
  // A row with priority 0 keeps the priority the task already has, such as one set by its maker.
  if (m.priority) setPriority(t, m.priority);
  // Must come last, since each start function runs the first step, which reads the box and may end
  // the task.
  switch (m.start) {
    case kRun: return Efect_run(t);
    case kNoFlip: return Efect_run_noflip(t);
    case kAnimateOnly: return Efect_awa_start(t);
  }
}

template <int I>
void member(TASK* t);

// A column group: columns beside it, then the next narrower group.
void columns(TASK* t, int16_t offset, int next);

// The two group rows chain: row 29 adds columns at 32 and -32 and becomes row 30, which adds 16
// and -16 and becomes row 31, an ordinary effect at 0. That makes five columns, or three when
// started at row 30.
template <int I>
void member(TASK* t) {
  if constexpr (I == kColumns5x10) {
    columns(t, 32, kColumns5x6);
  } else if constexpr (I == kColumns5x6) {
    columns(t, 16, kColumn6st);
  } else {
    memberStart(t, kMembers[I]);
  }
}

template <int... I>
constexpr std::array<TaskFn, sizeof...(I)> memberFns(std::integer_sequence<int, I...>) {
  return {member<I>...};
}
constexpr auto kMemberFns = memberFns(std::make_integer_sequence<int, kMemberCount>());

// Makes two side columns, then turns the calling task itself into the next group. The side columns
// come first because the call at the end may run the task's first step and end it.
void columns(TASK* t, int16_t offset, int next) {
  Obj_set(t, 24);
  for (const int16_t dx : {offset, static_cast<int16_t>(-offset)}) {
    // Side columns use the single-column row, not a group row, so they do not spread further.
    TASK* c = Task_make(t, kMemberFns[kColumn6st], 48, kMembers[kColumn6st].name);
    Obj_copy_pos(t, c, dx, 0);
  }
  kMemberFns[next](t);
}

// ---- debris ----

enum Base : uint8_t {
  // The order is fixed by kPieces, which has one row for each kind, and by the plain numbers in
  // kDebris: 0 here is the base of EFECT_MOKUHEN1.
  kMokuhen1,
  kMokuhen2,
  kMokuhen3,
  kMokuhen4,
  kMokuhen5,
  kMokuhen6,
  kIwa1,
  kIwa2,
  kIwa3,
  kIwa4,
  kIwa5,
  kRenga1,
  kRenga2,
  kRenga3,
  kRenga4,
  kTekkotu1,
  kTekkotu2,
  kTekkotu3,
  kTekkotu4,
  kTekkotu5,
  kHappa,
  kTeppan1,
  kTeppan2,
  // Has the same box and animation as kTekkotu5 (118), as kCip2 has with kTeppan1 (120); the
  // palettes in kDebris set them apart.
  kCip1,
  kCip2,
  kMarutaL1,
  kMarutaL2,
  kMarutaS1,
  kMarutaS2,
  kMarutaS3,
  kMarutaS4,
  kDrum1,
  kDrum2,
  kBases
};

// Box and animation for each Base value. The array size catches an extra row, but a swapped one
// would change the look of each variant built on it.
const PIECE_ROW kPieces[kBases] = {
    {kBoxJ, 98},  {kBoxJ, 99},  {kBoxJ, 100}, {kBoxJ, 101}, {kBoxK, 102}, {kBoxJ, 103}, {kBoxJ, 104},
    {kBoxJ, 105}, {kBoxK, 106}, {kBoxK, 108}, {kBoxJ, 109}, {kBoxK, 110}, {kBoxK, 111}, {kBoxJ, 112},
    {kBoxJ, 113}, {kBoxJ, 114}, {kBoxJ, 115}, {kBoxK, 116}, {kBoxJ, 117}, {kBoxJ, 118}, {kBoxJ, 119},
    {kBoxJ, 120}, {kBoxK, 121}, {kBoxJ, 118}, {kBoxJ, 120}, {kBoxL, 123}, {kBoxL, 124}, {kBoxM, 125},
    {kBoxM, 126}, {kBoxM, 127}, {kBoxM, 128}, {kBoxN, 0},   {kBoxN, 0},
};

// One named variant: a shape from kPieces drawn in its own palette, so many names can share one
// shape.
struct Debris {
  const char* name;
  uint8_t base;
  // FX_MOKUHEN1_1EF_5 shows the naming rule: 0x200 × 4 + 0x1EF = 2048 + 495 = 2543.
  uint16_t palette;
};

// Rows 0-142 of the name table; a variant "FX_base_hhh_d" is the base kind in
// palette 0x200 × (d − 1) + 0xhhh.
constexpr Debris kDebris[] = {
    {"EFECT_MOKUHEN1", 0, 359},       {"EFECT_MOKUHEN2", 1, 359},       {"EFECT_MOKUHEN3", 2, 359},
    {"EFECT_MOKUHEN4", 3, 359},       {"EFECT_MOKUHEN5", 4, 359},       {"EFECT_MOKUHEN6", 5, 359},
    {"FX_MOKUHEN1_1EF_5", 0, 2543},   {"FX_MOKUHEN2_1EF_5", 1, 2543},   {"FX_MOKUHEN3_1EF_5", 2, 2543},
    {"FX_MOKUHEN4_1EF_5", 3, 2543},   {"FX_MOKUHEN5_1EF_5", 4, 2543},   {"FX_MOKUHEN6_1EF_5", 5, 2543},
    {"FX_MOKUHEN1_1F0_5", 0, 2544},   {"FX_MOKUHEN2_1F0_5", 1, 2544},   {"FX_MOKUHEN3_1F0_5", 2, 2544},
    {"FX_MOKUHEN4_1F0_5", 3, 2544},   {"FX_MOKUHEN5_1F0_5", 4, 2544},   {"FX_MOKUHEN6_1F0_5", 5, 2544},
    {"FX_MOKUHEN1_0A0_6", 0, 2720},   {"FX_MOKUHEN2_0A0_6", 1, 2720},   {"FX_MOKUHEN3_0A0_6", 2, 2720},
    {"FX_MOKUHEN4_0A0_6", 3, 2720},   {"FX_MOKUHEN5_0A0_6", 4, 2720},   {"FX_MOKUHEN6_0A0_6", 5, 2720},
    {"FX_MOKUHEN1_0A5_6", 0, 2725},   {"FX_MOKUHEN2_0A5_6", 1, 2725},   {"FX_MOKUHEN3_0A5_6", 2, 2725},
    {"FX_MOKUHEN4_0A5_6", 3, 2725},   {"FX_MOKUHEN5_0A5_6", 4, 2725},   {"FX_MOKUHEN6_0A5_6", 5, 2725},
    {"EFECT_IWA1", 6, 522},           {"EFECT_IWA2", 7, 522},           {"EFECT_IWA3", 8, 522},
    {"EFECT_IWA4", 9, 522},           {"EFECT_IWA5", 10, 522},          {"FX_IWA1_1F0_5", 6, 2544},
    {"FX_IWA2_1F0_5", 7, 2544},       {"FX_IWA3_1F0_5", 8, 2544},       {"FX_IWA4_1F0_5", 9, 2544},
    {"FX_IWA5_1F0_5", 10, 2544},      {"FX_IWA4_1C2_5", 9, 2498},       {"FX_IWA5_1C2_5", 10, 2498},
    {"FX_IWA1_074_6", 6, 2676},       {"FX_IWA4_074_6", 9, 2676},       {"FX_IWA5_074_6", 10, 2676},
    {"EFECT_RENGA1", 11, 522},        {"EFECT_RENGA2", 12, 522},        {"EFECT_RENGA3", 13, 522},
    {"EFECT_RENGA4", 14, 522},        {"FX_RENGA1_1C3_5", 11, 2499},    {"FX_RENGA2_1C3_5", 12, 2499},
    {"FX_RENGA3_1C3_5", 13, 2499},    {"FX_RENGA4_1C3_5", 14, 2499},    {"EFECT_TEKKOTU1", 15, 522},
    {"EFECT_TEKKOTU2", 16, 522},      {"EFECT_TEKKOTU3", 17, 522},      {"EFECT_TEKKOTU4", 18, 522},
    {"EFECT_TEKKOTU5", 19, 522},      {"FX_TEKKOTU1_167_1", 15, 359},   {"FX_TEKKOTU2_167_1", 16, 359},
    {"FX_TEKKOTU3_167_1", 17, 359},   {"FX_TEKKOTU4_167_1", 18, 359},   {"FX_TEKKOTU5_167_1", 19, 359},
    {"FX_TEKKOTU1_077_2", 15, 631},   {"FX_TEKKOTU2_077_2", 16, 631},   {"FX_TEKKOTU3_077_2", 17, 631},
    {"FX_TEKKOTU4_077_2", 18, 631},   {"FX_TEKKOTU5_077_2", 19, 631},   {"FX_TEKKOTU1_088_2", 15, 648},
    {"FX_TEKKOTU2_088_2", 16, 648},   {"FX_TEKKOTU3_088_2", 17, 648},   {"FX_TEKKOTU4_088_2", 18, 648},
    {"FX_TEKKOTU5_088_2", 19, 648},   {"FX_TEKKOTU1_1F3_5", 15, 2547},  {"FX_TEKKOTU2_1F3_5", 16, 2547},
    {"FX_TEKKOTU3_1F3_5", 17, 2547},  {"FX_TEKKOTU4_1F3_5", 18, 2547},  {"FX_TEKKOTU5_1F3_5", 19, 2547},
    {"FX_TEKKOTU1_1F2_5", 15, 2546},  {"FX_TEKKOTU2_1F2_5", 16, 2546},  {"FX_TEKKOTU3_1F2_5", 17, 2546},
    {"FX_TEKKOTU4_1F2_5", 18, 2546},  {"FX_TEKKOTU5_1F2_5", 19, 2546},  {"FX_TEKKOTU1_050_6", 15, 2640},
    {"FX_TEKKOTU2_050_6", 16, 2640},  {"FX_TEKKOTU3_050_6", 17, 2640},  {"FX_TEKKOTU4_050_6", 18, 2640},
    {"FX_TEKKOTU5_050_6", 19, 2640},  {"FX_TEKKOTU1_0AC_6", 15, 2732},  {"FX_TEKKOTU2_0AC_6", 16, 2732},
    {"FX_TEKKOTU3_0AC_6", 17, 2732},  {"FX_TEKKOTU4_0AC_6", 18, 2732},  {"FX_TEKKOTU5_0AC_6", 19, 2732},
    {"FX_TEKKOTU1_0B5_6", 15, 2741},  {"FX_TEKKOTU2_0B5_6", 16, 2741},  {"FX_TEKKOTU3_0B5_6", 17, 2741},
    {"FX_TEKKOTU4_0B5_6", 18, 2741},  {"FX_TEKKOTU5_0B5_6", 19, 2741},  {"FX_TEKKOTU1_1EF_5", 15, 2543},
    {"FX_TEKKOTU1_1F0_5", 15, 2544},  {"EFECT_HAPPA", 20, 362},         {"EFECT_TEPPAN1", 21, 523},
    {"EFECT_TEPPAN2", 22, 523},       {"FX_TEPPAN1_168_1", 21, 360},    {"FX_TEPPAN2_168_1", 22, 360},
    {"FX_TEPPAN1_16A_1", 21, 362},    {"FX_TEPPAN2_16A_1", 22, 362},    {"FX_TEPPAN1_061_2", 21, 609},
    {"FX_TEPPAN2_061_2", 22, 609},    {"FX_TEPPAN1_1F2_5", 21, 2546},   {"FX_TEPPAN2_1F2_5", 22, 2546},
    {"FX_TEPPAN1_1F3_5", 21, 2547},   {"FX_TEPPAN2_1F3_5", 22, 2547},   {"FX_TEPPAN1_1F5_5", 21, 2549},
    {"FX_TEPPAN2_1F5_5", 22, 2549},   {"FX_TEPPAN1_050_6", 21, 2640},   {"FX_TEPPAN2_050_6", 22, 2640},
    {"FX_TEPPAN1_0AD_6", 21, 2733},   {"FX_TEPPAN2_0AD_6", 22, 2733},   {"FX_TEPPAN1_0AC_6", 21, 2732},
    {"FX_TEPPAN2_0AC_6", 22, 2732},   {"FX_TEPPAN1_0B2_6", 21, 2738},   {"FX_TEPPAN2_0B2_6", 22, 2738},
    {"FX_TEPPAN1_0B1_6", 21, 2737},   {"FX_TEPPAN2_0B1_6", 22, 2737},   {"FX_TEPPAN1_0B5_6", 21, 2741},
    {"FX_TEPPAN2_0B5_6", 22, 2741},   {"EFECT_MACHINE_CIP1", 23, 631},  {"EFECT_MACHINE_CIP2", 24, 632},
    {"EFECT_MARUTA_L1", 25, 2545},    {"EFECT_MARUTA_L2", 26, 2545},    {"EFECT_MARUTA_S1", 27, 2545},
    {"EFECT_MARUTA_S2", 28, 2545},    {"EFECT_MARUTA_S3", 29, 2545},    {"EFECT_MARUTA_S4", 30, 2545},
    {"FX_MARUTA_L1_1EE_5", 25, 2542}, {"FX_MARUTA_L2_1EE_5", 26, 2542}, {"FX_MARUTA_S1_1EE_5", 27, 2542},
    {"FX_MARUTA_S2_1EE_5", 28, 2542}, {"FX_MARUTA_S3_1EE_5", 29, 2542}, {"FX_MARUTA_S4_1EE_5", 30, 2542},
    {"EFECT_BS1_DRUM1", 31, 1120},    {"EFECT_BS1_DRUM2", 32, 1120},
};
constexpr int kDebrisCount = sizeof(kDebris) / sizeof(kDebris[0]);
// nameRows puts the debris first and the members from row 143 on, so a debris count that differs
// would shift or lose names.
static_assert(kDebrisCount == kFirstMemberRow);

// Moves first and adds gravity afterwards, so the first step uses the launch speed unchanged. The
// task ends on draw flag 0x80, at the end of its animation, or when Screen_out is true for its
// box.
void debrisStep(TASK* t) {
  Obj_move(t);
  if (t->drawFlags & 0x80) Task_exit(t);
  t->posLink->vy = Add32(t->posLink->vy, work(t)->gravity);
  if (Anime_exec(t)) Task_exit(t);
  if (Screen_out(t, Effect_Boxes[work(t)->box])) Task_exit(t);
}

template <int I>
void debris(TASK* t) {
  // A task function takes just the task, so the row number travels as the template argument.
  Efect_debris(t, kDebris[I].palette, &kPieces[kDebris[I].base]);
}

template <int... I>
constexpr std::array<Effect_Name_Row, sizeof...(I)> nameRows(std::integer_sequence<int, I...>) {
  auto row = [](auto i) constexpr {
    // The number comes from the type of i, which makes it a compile-time constant. The if
    // constexpr needs that to drop the other branch, where n would lie outside that branch's
    // table.
    constexpr int n = decltype(i)::value;
    if constexpr (n < kFirstMemberRow)
      return Effect_Name_Row{kDebris[n].name, debris<n>};
    else
      return Effect_Name_Row{kMembers[n - kFirstMemberRow].name, kMemberFns[n - kFirstMemberRow]};
  };
  return {row(std::integral_constant<int, I>{})...};
}

}  // namespace

// Order matters to code that uses row numbers: debris holds rows 0-142 and kMembers[0] is row 143.
const std::array<Effect_Name_Row, kEffectNames> Effect_Name_Table =
    nameRows(std::make_integer_sequence<int, kEffectNames>());

// Compares the whole name, case included, from the first row on, and returns null when none
// matches. The name must be a valid string, since strcmp does not accept null. The result points
// into the constant table, so it is not to be freed.
const Effect_Name_Row* Effect_by_name(const char* name) {
  for (const Effect_Name_Row& r : Effect_Name_Table)
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

void Efect_rand_flip(TASK* task) {
  // Toggles the left-right flip instead of setting it, so a flip the task already has counts as
  // its starting side; a second call may undo the first.
  if ((Rand_get() & 2) == 0) task->drawFlags ^= 1;
}

void Efect_run(TASK* task) {
  Efect_rand_flip(task);
  Efect_run_noflip(task);
}

// Clears draw flag 2, takes one off a positive flashCount and runs the first step in the same
// call, so image and box must be set by then.
void Efect_run_noflip(TASK* task) {
  task->drawFlags &= static_cast<uint8_t>(~2);
  if (task->flashCount > 0) --task->flashCount;
  task->step = Efect_step;
  Efect_step(task);
}

// Updates the position before the screen test. The modulo keeps a box number that a caller passed
// in within the table.
void Efect_step(TASK* task) {
  Pos_update(task);
  if (Anime_exec(task)) Task_exit(task);
  if (Screen_out(task, Effect_Boxes[work(task)->box % kEffectBoxes])) Task_exit(task);
}

// Has no screen test, so the task lives until Anime_exec returns true; an animation that never
// reports its end would keep it alive.
void Efect_anim_step(TASK* task) {
  Pos_update(task);
  if (Anime_exec(task)) Task_exit(task);
}

// For a task whose image and animation are already set; this adds the box and palette 516, the one
// many kMembers rows use.
void Efect_start_std(TASK* task, uint32_t box) {
  work(task)->box = box;
  Pal_set(task, 516, 0);
  Efect_run(task);
}

namespace {
// Sets no palette, so the caller must have chosen one. The box is stored before Efect_run, whose
// first step reads it.
void look(TASK* task, uint16_t bank, uint32_t animation, uint32_t box) {
  Obj_set(task, bank);
  Anime_set(task, animation, 256);
  work(task)->box = box;
  Efect_run(task);
}
}  // namespace

// These three use the same bank, animation and box as EFECT_BOMB3X4, EFECT_BOMB5X7 and
// EFECT_SUNA6X4 in kMembers, but leave out palette 516 so that the caller can colour them.
void Efect_bomb3x4_run(TASK* task) { look(task, 23, 20, kBoxB); }
void Efect_bomb5x7_run(TASK* task) { look(task, 23, 22, kBoxC); }
void Efect_suna6x4_run(TASK* task) { look(task, 24, 93, kBoxC); }

// Expects the animation to be set already. Its priority and palette equal those in the three
// kAnimateOnly rows, so memberStart setting them first changes nothing.
void Efect_awa_start(TASK* task) {
  setPriority(task, 0x1001);
  Pal_set(task, 2234, 0);
  task->step = Efect_anim_step;
  Efect_anim_step(task);
}

// The same palette and priority as a kColumn row, for a task that has its own image; the caller
// gives just the box.
void Efect_column_start(TASK* task, uint32_t box) {
  work(task)->box = box;
  uint16_t splash = 0, column = 0;
  Water_palettes_get(&splash, &column);
  Pal_set(task, column, 0);
  setPriority(task, 0xfff1);
  Efect_run(task);
}

// Counts back from the end: 39 - 2 = 37 here and 38 below. These two rows must stay last in
// kMembers, in this order.
void HIBANA_TASK(TASK* task) { kMemberFns[kMemberCount - 2](task); }
void EFECT_BOMB3X4_BS02A(TASK* task) { kMemberFns[kMemberCount - 1](task); }

// Sets up and throws one piece of debris. The work area must hold an EFFECT_WORK, and row is read
// during this call without being kept.
void Efect_debris(TASK* task, uint16_t palette, const PIECE_ROW* row) {
  TASK_POS* p = task->posLink;
  Obj_set(task, 24);
  Pal_set(task, palette, 0);
  EFFECT_WORK* w = work(task);
  w->box = row->box;
  Anime_set(task, row->animation, 256);
  Efect_rand_flip(task);
  p->vy = 0x80000;
  w->gravity = -0x4444;
  const uint16_t r = Rand_get();
  // Steps of half a pixel, 0 to 3.5. The sign uses the lowest bit of the same draw, so odd steps
  // go one way and even ones the other: r = 5 gives 2.5 px, r = 4 gives -2 px.
  const int32_t m = (r % 8) * 0x8000;
  p->vx = r & 1 ? m : Neg32(m);
  // Upward speed from 8 px down to 0.5 px per frame; a draw of 6 gives 8 - 3 = 5 px. Gravity takes
  // about 0.27 px off each frame, so the fastest piece rises for about 30 frames.
  p->vy = 0x80000 - (Rand_get() % 16) * 0x8000;
  task->zoomX = task->zoomY = 256;
  task->drawFlags |= 8;
  task->hitDef = nullptr;
  task->step = debrisStep;
  debrisStep(task);
}
