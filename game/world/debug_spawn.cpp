// The debug spawners (AnimeTestTask) and their selection by pad.
#include "game/world/debug_spawn.h"

#include "game/common/fatal.h"
#include "game/common/wrap.h"
#include "game/core/input.h"
#include "game/core/overlay.h"
#include "game/core/shared.h"
#include "game/data/enemy_kind.h"
#include "game/world/effect_bursts.h"
#include "game/world/effects.h"
#include "game/world/hit_types.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"
#include "game/world/world_links.h"
#include "glue/kit_misc.h"

DEBUG_SPAWNER Debug_spawner;

namespace {

constexpr int16_t E = kDebugParamEnd;
// Debug_enemy_step does nothing unless this bit of Debug_flags is set. The two targets do not test
// it, so one already spawned keeps working after the bit is cleared.
constexpr uint32_t kSpawnerFlag = 0x40000;
// An index into Port_input, counted from 0, so this is the second port. The spawn point still
// comes from player 0.
constexpr int kTesterPort = 1;
// The first three masks drive the enemy list and the last two the choice inside a target. They
// share no bit, so a target's choice can change while the list stays on its row.
constexpr uint32_t kBack = 0x10, kForward = 0x20, kSpawn = 0x40, kPrevious = 0x80, kNext = 0x100;
constexpr uint32_t kTargetColour = 0xFF0000FF;

}  // namespace

// The Ogro's words 3-12, which both its rows share.
#define OGRO_WORDS_3_12 1, 1, 5, 120, 4096, 1792, 64, 100, 32, 1
// The position in this list is the row number that Debug_enemy_register takes, so inserting or
// moving a row detaches the tasks registered for the rows after it. Names cannot serve instead,
// since some repeat, as in rows 8 to 10. A null task means that the row waits for a registration.
// The parameters run up to E; rows 32 to 35 fill all 16 places and have no E. The null row after
// 149 lies outside the selection, which wraps at kDebugEnemyRows - 1.
const DEBUG_ENEMY_ROW Debug_Enemy_List[kDebugEnemyRows + 1] = {
    {"ItemTest_Task", ItemTest_Task, {E}},                                         // 0
    {"Item_Task", Item_Task, {22, 0, 0, 0, 5, 1, E}},                              // 1
    {"RushTestTask", RushTestTask, {E}},                                           // 2
    {"Hary_Task", nullptr, {1, E}},                                                // 3
    {"Ptank_HP_Task", nullptr, {1, E}},                                            // 4
    {"Ogroms_Task", nullptr, {E}},                                                 // 5
    {"FlyOgrod_Task", nullptr, {E}},                                               // 6
    {"FlyOgro_D_Task", nullptr, {E}},                                              // 7
    {"FlyAlien_Task", nullptr, {E}},                                               // 8
    {"FlyAlien_Task", nullptr, {E}},                                               // 9
    {"FlyAlien_Task", nullptr, {E}},                                               // 10
    {"Mole_Task", nullptr, {1, E}},                                                // 11
    {"Mole_Crane_Task", nullptr, {1, E}},                                          // 12
    {"Roots_Task", nullptr, {1, E}},                                               // 13
    {"Ptank_Task", nullptr, {1, E}},                                               // 14
    {"Proto_Task", nullptr, {E}},                                                  // 15
    {"Ass_Task", nullptr, {E}},                                                    // 16
    {"Rover_Task", nullptr, {E}},                                                  // 17
    {"Boss01_task", nullptr, {E}},                                                 // 18
    {"Boss02_task", nullptr, {E}},                                                 // 19
    {"Boss03_task", nullptr, {E}},                                                 // 20
    {"Boss04_task", nullptr, {E}},                                                 // 21
    {"Boss05_task", nullptr, {E}},                                                 // 22
    {"Tk01_Task", nullptr, {1, 0, 0, -1, 0, 0, 0, E}},                             // 23
    {"Tk03_Task", nullptr, {1, 0, 0, -1, 0, 0, 0, E}},                             // 24
    {"Tk04_Task", nullptr, {1, 0, 0, -1, 0, 0, 0, E}},                             // 25
    {"Tk05_Task", nullptr, {1, 0, 0, -1, 0, 0, 0, E}},                             // 26
    {"Tk44a_Task", nullptr, {1, 0, 0, -1, 0, 0, 0, E}},                            // 27
    {"Tk44b_Task", nullptr, {1, 0, 0, -1, 0, 0, 0, E}},                            // 28
    {"Tk44c_Task", nullptr, {1, 0, 0, -1, 0, 0, 0, E}},                            // 29
    {"Tk44d_Task", nullptr, {1, 0, 0, -1, 0, 0, 0, E}},                            // 30
    {"Tk65_Task", nullptr, {2, 1, 3, 0, E}},                                       // 31
    {"Horyo_A_Task", nullptr, {0, 3, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},   // 32
    {"Horyo_B_Task", nullptr, {0, 3, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},   // 33
    {"Horyo_C_Task", nullptr, {0, 3, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // 34
    {"Horyo_D_Task", nullptr, {0, 3, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // 35
    {"Ic_Pell_Task", nullptr, {E}},                                                // 36
    {"Ibox_Task", nullptr, {E}},                                                   // 37
    {"Ibox2_Task", nullptr, {E}},                                                  // 38
    {"Wood_Yajirusi_Task", nullptr, {E}},                                          // 39
    {"Tk51p_Task", nullptr, {0, 0, 1, E}},                                         // 40
    {"Tk52_Task", nullptr, {0, 1, 1, E}},                                          // 41
    {"Tk61a_Task", nullptr, {1, 1, 1, 1, 1, E}},                                   // 42
    {"Tk61ff_Task", nullptr, {144, 1, 1, 1, 1, E}},                                // 43
    {"Tk62a_Task", nullptr, {144, 1, 1, 1, 1, E}},                                 // 44
    {"Tk75_Task", nullptr, {0, 1, 128, 0, 0, 15, 0, 0, 0, 0, E}},                  // 45
    {"Tk250_Task", nullptr, {256, 0, 32, 144, 0, 0, E}},                           // 46
    {"Tk254a_Task", nullptr, {128, 0, 0, 0, 1, 128, E}},                           // 47
    {"Tk254b_Task", nullptr, {128, 0, 0, 10, 1, 144, E}},                          // 48
    {"Tk254c_Task", nullptr, {128, 1, 5, 0, E}},                                   // 49
    {"Tk254d_Task", nullptr, {128, 20, 24, 20, 3, 60, 20, E}},                     // 50
    {"Tk271_Task", nullptr, {20, 0, 1536, 4, 240, 4, 5, 1, 128, 1, 1, E}},         // 51
    {"Tk33_Task", nullptr, {0, 0, 2, 0, 2, E}},                                    // 52
    {"Tk205_B_Task", nullptr, {E}},                                                // 53
    {"Tk205_C_Task", nullptr, {E}},                                                // 54
    {"Tk02_Task", nullptr, {E}},                                                   // 55
    {"Tk22A_Task", nullptr, {E}},                                                  // 56
    {"Tk206b_Task", nullptr, {E}},                                                 // 57
    {"Tk206az_Task", nullptr, {E}},                                                // 58
    {"Tk201_Task", nullptr, {E}},                                                  // 59
    {"Tk100_Task", nullptr, {E}},                                                  // 60
    {"Tk255_Task", nullptr, {50, 150, 0, 5, E}},                                   // 61
    {"tk328_task", nullptr, {30, 50, 0, E}},                                       // 62
    {"tk330_task", nullptr, {0, 10, E}},                                           // 63
    {"tk329_a_task", nullptr, {100, 1, 100, 0, 0, 0, 0, 0, 0, E}},                 // 64
    {"tk329_b_task", nullptr, {100, 1, 100, 0, 0, 0, 0, 0, 0, E}},                 // 65
    {"Bird_A_Task", nullptr, {100, 200, E}},                                       // 66
    {"Bird_B_Task", nullptr, {0, 30, E}},                                          // 67
    {"Bird_D_Task", nullptr, {1, E}},                                              // 68
    {"Saikutu_A_Task", nullptr, {0, -1, 3, 150, 100, 0, E}},                       // 69
    {"Saikutu_A_Task", nullptr, {0, -1, 3, 150, 100, 0, -1, E}},                   // 70
    {"Saikutu_B_Task", nullptr, {0, -1, 3, 100, 1, 0, 4, 200, 200, 0, E}},         // 71
    {"Saikutu_B_Task", nullptr, {0, -1, -1, 40, 1, 0, 1, 200, 200, 0, E}},         // 72
    {"BPAlien_Task", nullptr, {E}},                                                // 73
    {"Needle_Task", nullptr, {E}},                                                 // 74
    {"Okera_A_Task", nullptr, {E}},                                                // 75
    {"Okera_B_Task", nullptr, {E}},                                                // 76
    {"Okera_B_Task", nullptr, {E}},                                                // 77
    {"FlyOgro_A_Task", nullptr, {E}},                                              // 78
    {"FlyOgro_B_Task", nullptr, {E}},                                              // 79
    {"FlyOgro_C_Task", nullptr, {E}},                                              // 80
    {"FlyOgro_E_Task", nullptr, {E}},                                              // 81
    {"OuenShi_Up_Task", nullptr, {1, 1, E}},                                       // 82
    {"OuenBaz_Up_Task", nullptr, {1, E}},                                          // 83
    {"Tk213_Task", nullptr, {0, 160, 0, 2, 1, 1, E}},                              // 84
    {"Tk213z_Task", nullptr, {1, 160, 0, 2, 1, 0, E}},                             // 85
    {"Tk213_Death_Fall_Task", nullptr, {1, 160, 0, 2, 1, 1, E}},                   // 86
    {"Tk00E_Donou_Task", nullptr, {E}},                                            // 87
    {"Tk21a_Task", nullptr, {0, 1, 2, 0, 4, 0, E}},                                // 88
    {"Tk21b_Task", nullptr, {0, 0, 2, 1, 4, 0, E}},                                // 89
    {"Tk21c_Task", nullptr, {1, 1, 2, 0, 4, 0, E}},                                // 90
    {"Tk314a_Task", nullptr, {0, 2, 4, 1, E}},                                     // 91
    {"Tk314b_Task", nullptr, {0, 4, 0, 100, 0, E}},                                // 92
    {"Tk314x_Task", nullptr, {160, 1, 0, E}},                                      // 93
    {"Tk349a_Task", nullptr, {4, 0, 0, 10, 10, 0, E}},                             // 94
    {"Tk349b_Task", nullptr, {4, 0, 0, 0, 4, 0, 10, 4, E}},                        // 95
    {"Ouen_Hei_Task", nullptr, {1, 5, 10, 100, 5, 0, E}},                          // 96
    {"Ouen_Korosu_Tama_Task", nullptr, {0, 256, 10, E}},                           // 97
    {"Tk345c_Task", nullptr, {E}},                                                 // 98
    {"Tk13_Task", nullptr, {E}},                                                   // 99
    {"Tk252_00_Task", nullptr, {1, 100, 150, E}},                                  // 100
    {"Tk252_45_Task", nullptr, {1, 100, 150, E}},                                  // 101
    {"Tk252_00n45_Task", nullptr, {1, 100, 150, E}},                               // 102
    {"Tk252_Search_Task", nullptr, {0, 100, 400, E}},                              // 103
    {"Tk304_a_Task", nullptr, {E}},                                                // 104
    {"Tk304_b_Task", nullptr, {E}},                                                // 105
    {"Tk304_c_Task", nullptr, {E}},                                                // 106
    {"Tk325_Task", nullptr, {E}},                                                  // 107
    {"Tk29b_Nw_Task", nullptr, {E}},                                               // 108
    {"Atruck_Task", nullptr, {E}},                                                 // 109
    {"Atruck_x_Task", nullptr, {E}},                                               // 110
    {"Tk341a_Task", nullptr, {4, 512, 20, 0, 128, E}},                             // 111
    {"Tk341b_Task", nullptr, {4, 512, 20, 0, 128, E}},                             // 112
    {"Tk341z_Task", nullptr, {4, 512, 20, 1, 128, E}},                             // 113
    {"Big_Taru_Task", nullptr, {E}},                                               // 114
    {"Wine_Taru_a_Task", nullptr, {E}},                                            // 115
    {"Drum_Ship_Task", nullptr, {E}},                                              // 116
    {"Tk251m_Task", nullptr, {0, 256, 1, 64, 384, E}},                             // 117
    {"Tk331sz_Task", nullptr, {4, 512, 128, 32, E}},                               // 118
    {"Ogroa_Task", nullptr, {0, 24, 24, 0, 0, E}},                                 // 119
    {"Ogroa_Gold_Task", nullptr, {0, 0, 0, 0, E}},                                 // 120
    {"Jeep_Task", nullptr, {E}},                                                   // 121
    {"Ogroufo_Task", nullptr, {E}},                                                // 122
    {"Ogroufo_Task", nullptr, {E}},                                                // 123
    {"Ogroufo_Task", nullptr, {E}},                                                // 124
    {"Ogrob_Task", nullptr, {0, 120, E}},                                          // 125
    {"Ogrof_Task", nullptr, {E}},                                                  // 126
    {"Ogro_Task", nullptr, {1, 4, 5, OGRO_WORDS_3_12, E}},                         // 127
    {"Ogro_Ouen_Task", nullptr, {0, 0, 4, OGRO_WORDS_3_12, E}},                    // 128
    {"Train_Task", nullptr, {E}},                                                  // 129
    {"Ogroe_Task", nullptr, {E}},                                                  // 130
    {"Chinese_Task", nullptr, {E}},                                                // 131
    {"Alien_Task", nullptr, {E}},                                                  // 132
    {"Alien_Task", nullptr, {E}},                                                  // 133
    {"Alien_Task", nullptr, {E}},                                                  // 134
    {"Ogrod_Task", nullptr, {E}},                                                  // 135
    {"Ogroc_Task", nullptr, {E}},                                                  // 136
    {"Mars_Task", nullptr, {6, 0, 300, 1, 100, 160, 1, 0, 4, 0, E}},               // 137
    {"Ogroms_Task", nullptr, {E}},                                                 // 138
    {"Demo01_Task", nullptr, {E}},                                                 // 139
    {"Demo02_Task", nullptr, {E}},                                                 // 140
    {"Demo03_Task", nullptr, {E}},                                                 // 141
    {"DKorvash_Task", nullptr, {E}},                                               // 142
    {"DMars_Task", nullptr, {E}},                                                  // 143
    {"DCrane_Task", nullptr, {E}},                                                 // 144
    {"DPlayer_Task", nullptr, {E}},                                                // 145
    {"DLazer_Task", nullptr, {E}},                                                 // 146
    {"DOgro_Task", nullptr, {E}},                                                  // 147
    {"DMsoldier_Task", nullptr, {E}},                                              // 148
    {"DPlayer_demo03_Task", nullptr, {E}},                                         // 149
    {nullptr, nullptr, {E}},
};
#undef OGRO_WORDS_3_12

// The selection steps through this order, and the number beside each name is what goes to
// Item_make as the item's kind. It is not the index: index 0 has kind 10, index 10 has kind 12 and
// index 16 has kind 11. The kinds 1 to 79 each occur once, so a new row needs both its own kind
// and a matching kItemTestRows.
const ITEM_TEST_ROW Item_Test_List[kItemTestRows] = {
    {"DB", 10},
    {"HG", 1},
    {"SG", 2},
    {"RG", 3},
    {"FG", 4},
    {"LG", 5},
    {"IR", 6},
    {"EC", 7},
    {"SPG", 8},
    {"DS", 9},
    {"BHG", 12},
    {"BSG", 13},
    {"BRG", 14},
    {"BFG", 15},
    {"BLG", 16},
    {"AREN_GUN", 17},
    {"ZTT", 11},
    {"SYURYUU", 18},
    {"KAENBIN", 19},
    {"CANON_N", 20},
    {"CANON_T", 21},
    {"SDAN", 22},
    {"BDAN", 23},
    {"GAS", 24},
    {"RAND", 25},
    {"KEY", 26},
    {"COIN", 27},
    {"KZ1_PRESIDENT", 28},
    {"FISH", 29},
    {"FUN", 30},
    {"MEDAL", 31},
    {"SHIELD", 32},
    {"CAT", 33},
    {"WHITE_MONKEY", 34},
    {"BLACK_MONKEY", 35},
    {"SNAKE", 36},
    {"LETTER", 37},
    {"CHICKEN", 38},
    {"KINOKO", 39},
    {"KAKKOU", 40},
    {"DOLL", 41},
    {"BEAR", 42},
    {"PORK", 43},
    {"ROLL_PIG", 44},
    {"MOVE_PIG", 45},
    {"SYANPAO", 46},
    {"JEWEL_B", 47},
    {"JEWEL_R", 48},
    {"JEWEL_Y", 49},
    {"TREASURE", 50},
    {"SUITSCASE", 51},
    {"APPLE", 52},
    {"DAIKON", 53},
    {"HAKUSAI", 54},
    {"SUIKA", 55},
    {"URI", 56},
    {"CARROT", 57},
    {"BANANA", 58},
    {"A_BANANA", 59},
    {"BONE", 60},
    {"HEN", 61},
    {"EGG", 62},
    {"BAD_EGG", 63},
    {"CHICK", 64},
    {"CAN", 65},
    {"FROG", 66},
    {"FLOWER", 67},
    {"BREAD", 68},
    {"FRUIT", 69},
    {"SP_DOLL", 70},
    {"SP_BEAR", 71},
    {"SP_JEWEL_B", 72},
    {"SP_JEWEL_R", 73},
    {"SP_JEWEL_Y", 74},
    {"SP_FISH", 75},
    {"SP_TREASURE", 76},
    {"SP_FROG", 77},
    {"SP_KAKKOU", 78},
    {"SP_CAT", 79},
};

namespace {

// A list with nothing but its end mark, for targets that have no boxes beyond their bounds.
const HIT_BOX kNoBoxes[1] = {{kHitBoxEnd, kHitBoxEnd, kHitBoxEnd, kHitBoxEnd}};
const HIT_DEF kItemTargetDef = {6, 2, nullptr, 0, 0, {-16, 0, 16, 32}, kNoBoxes};
// The bounds are the same square that rushTestStep draws with its own numbers, 32 to each side of
// the point and 64 across. Change both together, or the outline no longer shows where the target
// can be hit.
const HIT_DEF kRushTargetDef = {2, 2, nullptr, 0, 0, {-32, -32, 64, 64}, kNoBoxes};

// One flag per row, so repeated spawns of a row without a task log it once and not at every press.
bool gStandInReported[kDebugEnemyRows];
// -1 is no valid row, so the first call of show finds a difference and logs the starting row.
int16_t gShownRow = -1;

const PORT_INPUT& tester() { return Port_input[kTesterPort]; }

// A row whose task is not built yet spawns this: it ends at once.
void standIn(TASK* task) { Task_exit(task); }

// Registers the target; a hit is reported once (its strength cleared).
uint8_t targetHit(TASK* t) {
  // Both targets call this once per run, and its 1 is what makes them produce their item or burst.
  // Clearing the strength ends that hit, so it does not trigger again on the next run.
  if (!Hit_regist(t)) return 0;
  t->hitStrength = 0;
  return 1;
}

// Index steps of a target's selection by the key-repeat word.
int16_t select(int16_t index, int16_t last) {
  // last is the highest valid index, not the count. With last 78, previous from 0 gives 78 and
  // next from 78 gives 0. When both buttons are in the repeat word, previous wins because it is
  // tested first.
  const uint32_t repeat = tester().repeat;
  if (repeat & kPrevious) return static_cast<int16_t>(index - 1 < 0 ? last : index - 1);
  if (repeat & kNext) return static_cast<int16_t>(index + 1 > last ? 0 : index + 1);
  return index;
}

// The debug text shows nothing here: a change of selection is also logged.
void show(const char* who, int16_t index, int16_t* shown, uint32_t cell, const char* name) {
  njPrintDebugText(cell, "%s", name);
  // The text is printed on each call but the log line only on a change. The caller owns *shown and
  // must start it at -1, or a first choice of 0 could pass unlogged.
  if (*shown != index) {
    *shown = index;
    logPrintf("%s: %d %s\n", who, index, name);
  }
}

bool stepsBy(uint32_t button, uint16_t held) {
  // held counts the runs for which the button has been down. The press itself steps once; then
  // nothing happens until the count is 16 or more and odd, which gives 17, 19, 21 and so on. From
  // 91 on every run steps. A short press thus moves one row, while a long one crosses the list
  // quickly.
  return (tester().pressed & button) || (held >= 16 && (held & 1)) || held >= 91;
}

// Null until a subsystem registers its task. An entry here takes precedence over the task written
// in Debug_Enemy_List, which stays const.
TaskFn gRegisteredRows[kDebugEnemyRows];

// Makes the row's task under Object_Parent, places it beside the first player, copies the row's
// parameters into its work area and gives it its enemy kind. index must be the row's own position
// in the list, since the task and the report flag are looked up by it and only the name and
// parameters come from row.
void spawn(const DEBUG_ENEMY_ROW& row, int index) {
  const TaskFn registered = Debug_enemy_task(index);
  TaskFn fn = registered ? registered : standIn;
  if (!registered && !gStandInReported[index]) {
    gStandInReported[index] = true;
    logPrintf("%s not built\n", row.name);
  }
  TASK* t = Task_make(&Object_Parent, fn, 32, "tblP->EnemyTask");
  // The shared dummy means that no task could be made. It must not be given a position or
  // parameters, so the press has no further effect.
  if (t == &DummyTask) return;
  const TASK* p1 = Player_task_get(0);
  // The new object appears 128 pixels to one side of the player, the side chosen by bit 0 of the
  // player's draw flags.
  const int16_t dx = p1->drawFlags & 1 ? -128 : 128;
  // Absolute positions are turned into positions relative to the map frame. With the player at x
  // 500, the map frame at 100 and bit 0 clear, x becomes 500 + 128 - 100 = 528. The height is the
  // player's own.
  Obj_set_pos(t, static_cast<int16_t>(Int16of(p1->posLink->absX) + dx - Int16of(Map_frame.absX)),
              static_cast<int16_t>(Int16of(p1->posLink->absY) - Int16of(Map_frame.absY)));
  struct PARAMS {
    int16_t v[16];
  };
  PARAMS* work = Task_work<PARAMS>(t);
  // The words go to the very start of the work area, so a task that takes parameters must have
  // them as its first 16-bit fields. Copying stops at the end mark, which is not copied itself;
  // places after it keep what they held.
  for (int i = 0; i < 16 && row.params[i] != kDebugParamEnd; ++i) work->v[i] = row.params[i];
  const uint16_t id = Enemy_id_of(registered);
  if (registered && id < kEnemyIds) {
    t->objectId = static_cast<int16_t>(id);
    Enemy_set_kind(t);
  }
}

// The work area of ItemTest_Task: the index chosen in Item_Test_List and the index last logged.
struct ITEM_TARGET {
  int16_t index;
  int16_t shown;
};
struct RUSH_TARGET {
  Rush_Row row;  // first: the burst reads it through this task's handle
  int16_t index;
  int16_t shown;
};

// One run of the burst target after RushTestTask has set it up: move, draw the outline, read the
// choice, then test for a hit. The choice is read before the hit, so a change made in the same run
// already counts.
void rushTestStep(TASK* t) {
  RUSH_TARGET* w = Task_work<RUSH_TARGET>(t);
  Pos_update(t);
  // The outline is drawn in screen terms, so the camera is taken off. A target at x 300 with the
  // camera at 200 has its left edge at 300 - 200 - 32 = 68.
  Debug_box(Int16of(t->posLink->absX) - Int16of(Camera_x) - 32, Int16of(t->posLink->absY) - Int16of(Camera_y) - 32, 64,
            64, kTargetColour);
  w->index = select(w->index, kEffectNames - 1);
  if (targetHit(t)) {
    // The chosen effect enters the row only here, at the hit. Moving the selection afterwards
    // therefore leaves a burst already started with its effect. The row must be filled before
    // Efect_rush_start, which is handed a reference to this task's row and not a separate effect.
    w->row.function.one = Effect_Name_Table[w->index].function;
    Efect_rush_start(t, Rush_row_of_task(t));
  }
  show("RushTestTask", w->index, &w->shown, 2u << 16 | 29, Effect_Name_Table[w->index].name);
}

}  // namespace

// The first run clears the selection and the hold counts, then replaces the task's step and calls
// the new one directly, so the pad is already read in this same run.
void AnimeTestTask(TASK* task) {
  Debug_spawner = DEBUG_SPAWNER{};
  gShownRow = -1;
  task->step = Debug_enemy_step;
  Debug_enemy_step(task);
}

void Debug_enemy_step(TASK*) {
  // While the flag is off, the row and the hold counts stay as they were, and selection goes on
  // from the same row when it is set again.
  if (!(Debug_flags & kSpawnerFlag)) return;
  DEBUG_SPAWNER& s = Debug_spawner;
  // Each count grows by one per run while its button is down and falls to 0 on release, which is
  // what lets stepsBy tell a tap from a long hold.
  s.backHeld = tester().held & kBack ? static_cast<uint16_t>(s.backHeld + 1) : 0;
  s.forwardHeld = tester().held & kForward ? static_cast<uint16_t>(s.forwardHeld + 1) : 0;
  // Both directions wrap at the ends of the list. If both step in one run they cancel out, even at
  // an end: from row 0 back goes to the last row and forward returns to 0.
  if (stepsBy(kBack, s.backHeld)) s.row = static_cast<int16_t>(s.row == 0 ? kDebugEnemyRows - 1 : s.row - 1);
  if (stepsBy(kForward, s.forwardHeld)) s.row = static_cast<int16_t>(s.row == kDebugEnemyRows - 1 ? 0 : s.row + 1);
  // The spawn follows the stepping, so pressing it together with a direction makes the newly
  // selected row.
  if (tester().pressed & kSpawn) spawn(Debug_Enemy_List[s.row], s.row);
  show("AnimeTestTask", s.row, &gShownRow, 2u << 16 | 0, Debug_Enemy_List[s.row].name);
}

void ItemTest_Task(TASK* task) {
  ITEM_TARGET* w = Task_work<ITEM_TARGET>(task);
  // The hit definition doubles as the mark of a task that has run before, so this test has to stay
  // above the assignment below it. Turned round, shown would never be set to -1.
  if (task->hitDef != &kItemTargetDef) w->shown = -1;  // the first run
  task->hitDef = &kItemTargetDef;
  Pos_update(task);
  Hit_box_draw(task, &kItemTargetDef.bounds, kTargetColour);
  w->index = select(w->index, kItemTestRows - 1);
  if (targetHit(task)) {
    // Everything but the kind is left at zero. The item gets its place afterwards from the target
    // itself, with no offset, and only if a real task was made.
    ITEM_CREATE c{};
    c.kind = Item_Test_List[w->index].kind;
    TASK* item = Item_make(c);
    if (item != &DummyTask) Obj_copy_pos(task, item, 0, 0);
  }
  show("ItemTest_Task", w->index, &w->shown, 2u << 16 | 29, Item_Test_List[w->index].name);
}

// Runs once: it sets up the work area, swaps the step for rushTestStep and runs that at once, so
// the target can be hit from its first run.
void RushTestTask(TASK* task) {
  RUSH_TARGET* w = Task_work<RUSH_TARGET>(task);
  task->hitDef = &kRushTargetDef;
  // The effect function starts out null. No burst can see that, because rushTestStep writes the
  // chosen effect into the row before it starts one.
  w->row = Rush_Row{0, 2, 10, -32, 64, -32, 64, 0, 0, {nullptr}};
  w->index = 0;
  w->shown = -1;
  task->step = rushTestStep;
  rushTestStep(task);
}

// A row outside the list is a programming error and stops the game. Registering a row again
// replaces the earlier task, and registering null gives the row back to the list's own task.
void Debug_enemy_register(int row, TaskFn task) {
  if (row < 0 || row >= kDebugEnemyRows) Game_fatal("Debug_enemy_register - row %d of %d", row, kDebugEnemyRows);
  gRegisteredRows[row] = task;
}

TaskFn Debug_enemy_task(int row) {
  if (row < 0 || row >= kDebugEnemyRows) return nullptr;
  return gRegisteredRows[row] ? gRegisteredRows[row] : Debug_Enemy_List[row].task;
}
