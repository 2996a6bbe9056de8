#include "glue/kit_sound.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/platform/runtime.h"
#include "engine/sound/at3_music.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sound.h"
#include "frontend/profile.h"
#include "glue/shell_state.h"

const char* const kSoundFileTable[kSoundFileCount] = {"01_select_44k.wav",
                                                      "02_stg1_1_22k.wav",
                                                      "03_stg1_2_22k.wav",
                                                      "04_stg2_22k.wav",
                                                      "05_stg3_22k.wav",
                                                      "06_stg4_1_22k.wav",
                                                      "07_stg4_2_22k.wav",
                                                      "08_stg5_22k.wav",
                                                      "09_boss1_44k.wav",
                                                      "10_boss2_44k.wav",
                                                      "10_boss3_44k.wav",
                                                      "11_lastboss_44k.wav",
                                                      "12_staffroll_44k.wav",
                                                      "13_gameending_1_44k.wav",
                                                      "13_gameending_2_44k.wav",
                                                      "14_gameover_44k.wav",
                                                      "15_stgclear_22k.wav",
                                                      "16_allover_44k.wav",
                                                      "B4VTOBIN.wav",
                                                      "B4VRUSK.wav",
                                                      "B4VNEL.wav",
                                                      "B4VYSA.wav",
                                                      "B4VBROM.wav",
                                                      "B4VHALE.wav",
                                                      "B4VOHBIG.wav",
                                                      "B4VSTGUN.wav",
                                                      "B4VHMGUN.wav",
                                                      "B4VFLAME.wav",
                                                      "B4VLASER.wav",
                                                      "B4VRLNCH.wav",
                                                      "B4VENEMY.wav",
                                                      "B4VLIZAD.wav",
                                                      "B4VDROP.wav",
                                                      "B4VSUPER.wav",
                                                      "B4VOK.wav",
                                                      "B4VGRNAD.wav",
                                                      "B4VFBOMB.wav",
                                                      "B4VROCK.wav",
                                                      "B4VAPIAS.wav",
                                                      "V2MACHINE.wav",
                                                      "B4VZANTETU.wav",
                                                      "B4VGREAT.wav",
                                                      "B4VM1STT.wav",
                                                      "B4VM2STT.wav",
                                                      "B4VM3STT.wav",
                                                      "B4VM4STT.wav",
                                                      "B4VM5STT.wav",
                                                      "B4VCOMPL.wav",
                                                      "B4VKZALL.wav",
                                                      "BS35_B.wav",
                                                      "BS35_A.wav",
                                                      "B4VKORVA.wav",
                                                      "B4_HT14M.wav",
                                                      "POINT.wav",
                                                      "GOMARKER.wav",
                                                      "SIGNAL.wav",
                                                      "CNTCOUNT.wav",
                                                      "HEICOUNT.wav",
                                                      "PLYTIMER.wav",
                                                      "SCOCOUNT.wav",
                                                      "_SE_HELIN2.wav",
                                                      "BOMBS1.wav",
                                                      "REDMGE.wav",
                                                      "UFOSLSER.wav",
                                                      "F341BEAM.wav",
                                                      "CREDIT.wav",
                                                      "B4VSORIN.wav",
                                                      "B4_HT11C.wav",
                                                      "B4VTHANK.wav",
                                                      "B4_HATK2.wav",
                                                      "B4V1MONJ.wav",
                                                      "B4_MOVEN.wav",
                                                      "B4_SOTEN.wav",
                                                      "B4_MGZIN.wav",
                                                      "B4_WEPON.wav",
                                                      "B4_EXPGS.wav",
                                                      "B4_EXPPL.wav",
                                                      "B4_BULL1.wav",
                                                      "B4_EXP1.wav",
                                                      "B4_EXP2.wav",
                                                      "B4_EXP3.wav",
                                                      "B4_EXP5.wav",
                                                      "B4_EXPBB.wav",
                                                      "B4_EXPBG.wav",
                                                      "B4_EXPGL.wav",
                                                      "B4_EXPIR.wav",
                                                      "B4_EXPK2.wav",
                                                      "B4_EXPK3.wav",
                                                      "B4_EXPKI.wav",
                                                      "B4_EXPMK.wav",
                                                      "B4_EXPMT.wav",
                                                      "B4_EXPRO.wav",
                                                      "B4_EXPSD.wav",
                                                      "B4_MISSL.wav",
                                                      "B4_TCAN2.wav",
                                                      "B4_TCAN3.wav",
                                                      "B4_TCAN4.wav",
                                                      "B4_TCAN5.wav",
                                                      "B4_CATM1L.wav",
                                                      "B4_CATM2.wav",
                                                      "B4_MOVE1L.wav",
                                                      "B4_MOVE2.wav",
                                                      "B4_THIT1.wav",
                                                      "B4_THIT2.wav",
                                                      "B4VNO.wav",
                                                      "B4_OPDES.wav",
                                                      "B4VKYAHH.wav",
                                                      "B4VKYAA1.wav",
                                                      "B4_EXPBC.wav",
                                                      "XSBGFIRE.wav",
                                                      "XSISIHIT.wav",
                                                      "B4_KNIFE.wav",
                                                      "B4_PUNCH.wav",
                                                      "B4_VLHIT.wav",
                                                      "XSLIZARD.wav",
                                                      "BOUND.wav",
                                                      "XSDROP.wav",
                                                      "B4_CANT2.wav",
                                                      "B4_FLAME.wav",
                                                      "B4_HMGUN.wav",
                                                      "B4_RLNCH.wav",
                                                      "B4_STGUN.wav",
                                                      "B4_NRGUN.wav",
                                                      "LASER.wav",
                                                      "B4_VULDM.wav",
                                                      "B4_VULRI.wav",
                                                      "TK315_HT.wav",
                                                      "B4_CAN1.wav",
                                                      "B4_CANT1.wav",
                                                      "B4_CNTRI.wav",
                                                      "B4_PDMG.wav",
                                                      "B4_PDMG2.wav",
                                                      "B4_PHACH.wav",
                                                      "B4_VUL1.wav",
                                                      "B4PDOWN1.wav",
                                                      "B4PJUMP1.wav",
                                                      "B4PLAND2.wav",
                                                      "B4PUP1.wav",
                                                      "HELIN2_SHORT.wav",
                                                      "B4_DET1M.wav",
                                                      "B4_DET2M.wav",
                                                      "B4_DET3M.wav",
                                                      "B4_DET4M.wav",
                                                      "B4_DET5M.wav",
                                                      "B4_DET6M.wav",
                                                      "B4_TZOM1.wav",
                                                      "B4_HT13.wav",
                                                      "B4TKNIFE.wav",
                                                      "P_Zantetu.wav",
                                                      "B4_RIFLE.wav",
                                                      "TK322_BM.wav",
                                                      "TK331HIT.wav",
                                                      "B4_STONS.wav",
                                                      "B4_DARA1.wav",
                                                      "B4_HATK1.wav",
                                                      "PFALL.wav",
                                                      "B4_EXPEN.wav",
                                                      "B4_STONL.wav",
                                                      "B4_DENG1.wav",
                                                      "B4_EXPBL.wav",
                                                      "_SE_TK331HIT.wav",
                                                      "_SE_B4_EXP3.wav",
                                                      "_SE_B4_EXPBC.wav",
                                                      "_SE_B4_EXPRO.wav",
                                                      "_SE_B4_EXPSD.wav",
                                                      "_SE_B4_EXPIR.wav",
                                                      "CATPN1.wav",
                                                      "CATPN2.wav",
                                                      "HELOF1.wav",
                                                      "HELOF2.wav",
                                                      "EXPF1.wav",
                                                      "ROCKETS.wav",
                                                      "IDOLN1.wav",
                                                      "B4_WAT1.wav",
                                                      "B4_WAT2.wav",
                                                      "B4_WAT3.wav",
                                                      "P_BromDeath.wav",
                                                      "P_HaleDeath.wav",
                                                      "CHANGE.wav",
                                                      "KOUMORI.wav",
                                                      "WV_WHITSLE.wav",
                                                      "B4_BATK1.wav",
                                                      "B4_BATK2.wav",
                                                      "B4_BATK3.wav",
                                                      "B4_BSKID.wav",
                                                      "BS1_BOMB.wav",
                                                      "BS1_MISSILE.wav",
                                                      "BS1_DOZA.wav",
                                                      "BS1_MOVE.wav",
                                                      "BS1_ROCK.wav",
                                                      "BS1_DRILL.wav",
                                                      "BS1_CEIL.wav",
                                                      "TK325_A.wav",
                                                      "TK325_DH.wav",
                                                      "B4VMARS.wav",
                                                      "MARSWARP.wav",
                                                      "BS33MISA.wav",
                                                      "BS33TUKA.wav",
                                                      "MIN_CHEER1.wav",
                                                      "MIN_CHEER2.wav",
                                                      "MIN_SURPRISE1.wav",
                                                      "MIN_SURPRISE2.wav",
                                                      "MIN_NDEATH1.wav",
                                                      "MIN_NDEATH2.wav",
                                                      "MIN_SDEATH1.wav",
                                                      "MIN_SDEATH2.wav",
                                                      "ASS_MSA.wav",
                                                      "ASS_DOCKING.wav",
                                                      "OGR_EAT.wav",
                                                      "OGR_FLY.wav",
                                                      "BS2_MISSILE.wav",
                                                      "BS2_CONFLICT.wav",
                                                      "_3SE_B4_BATK1.wav",
                                                      "_3SE_B4_BATK2.wav",
                                                      "_3SE_B4_BATK3.wav",
                                                      "_3SE_B4_BSKID.wav",
                                                      "MSN_STEP.wav",
                                                      "MSN_JMP.wav",
                                                      "TK303BUN.wav",
                                                      "MSN_PNC.wav",
                                                      "BLOCK_M.wav",
                                                      "MSN_YAK.wav",
                                                      "CHI_TAMA.wav",
                                                      "CHI_NEAR.wav",
                                                      "ALI_ABS.wav",
                                                      "ALI_NDEATH.wav",
                                                      "OGR_STAY1.wav",
                                                      "OGR_STAY2.wav",
                                                      "OGR_INSECT.wav",
                                                      "OGR_BOUND.wav",
                                                      "OGR_NDEATH1.wav",
                                                      "OGR_NDEATH2.wav",
                                                      "OGR_FDEATH.wav",
                                                      "OGR_EXP.wav",
                                                      "OGB_TAMA.wav",
                                                      "OGB_OPEN.wav",
                                                      "OGB_DROP.wav",
                                                      "OGB_POP.wav",
                                                      "OGB_CLOSE.wav",
                                                      "OGD_DUST.wav",
                                                      "OGD_THROW.wav",
                                                      "OGD_APPEAR.wav",
                                                      "OGE_NML_BUL.wav",
                                                      "OGE_ROT_BUL.wav",
                                                      "BS3_EYE.wav",
                                                      "BS3_MOV1.wav",
                                                      "BS3_MOV2.wav",
                                                      "BS3_HAND1.wav",
                                                      "BS3_HAND2.wav",
                                                      "BS3_ELEC.wav",
                                                      "BS3_BEAM.wav",
                                                      "BS3_CAR.wav",
                                                      "BS3_DEATH.wav",
                                                      "HARIR_ST.wav",
                                                      "OGA_BUBLE.wav",
                                                      "OGA_EYE.wav",
                                                      "OGU_WARPI.wav",
                                                      "OGU_WARPO.wav",
                                                      "OGU_TAMA.wav",
                                                      "OGU_DEATH.wav",
                                                      "_4SE_OGB_TAMA.wav",
                                                      "_4SE_OGB_OPEN.wav",
                                                      "_4SE_OGB_DROP.wav",
                                                      "_4SE_OGB_POP.wav",
                                                      "_4SE_OGB_CLOSE.wav",
                                                      "_4SE_OGR_STAY1.wav",
                                                      "_4SE_OGR_STAY2.wav",
                                                      "_4SE_OGR_INSECT.wav",
                                                      "_4SE_OGR_BOUND.wav",
                                                      "_4SE_OGR_NDEATH1.wav",
                                                      "_4SE_OGR_NDEATH2.wav",
                                                      "_4SE_OGR_FDEATH.wav",
                                                      "_4SE_OGR_EXP.wav",
                                                      "_4SE_OGD_DUST.wav",
                                                      "_4SE_OGD_THROW.wav",
                                                      "_4SE_OGD_APPEAR.wav",
                                                      "FB35BEM1.wav",
                                                      "FB35BEM2.wav",
                                                      "FB35BEM3.wav",
                                                      "BS4_VOMIT.wav",
                                                      "BS4_HEMA_LOOP.wav",
                                                      "BS4_HEMA_END.wav",
                                                      "BS4_TAIL.wav",
                                                      "BS4_BULLET.wav",
                                                      "BS4_ROTATE.wav",
                                                      "BS4_DEATH.wav",
                                                      "_5SE_B4VMARS.wav",
                                                      "_5SE_MARSWARP.wav",
                                                      "_5SE_OGR_STAY1.wav",
                                                      "_5SE_OGR_STAY2.wav",
                                                      "_5SE_OGR_INSECT.wav",
                                                      "_5SE_OGR_BOUND.wav",
                                                      "_5SE_OGR_NDEATH1.wav",
                                                      "_5SE_OGR_NDEATH2.wav",
                                                      "_5SE_OGR_FDEATH.wav",
                                                      "_5SE_OGR_EXP.wav",
                                                      "_5SE_ALI_ABS.wav",
                                                      "_5SE_ALI_NDEATH.wav",
                                                      "_5SE_OGA_BUBLE.wav",
                                                      "_5SE_OGA_EYE.wav",
                                                      "_5SE_OGB_TAMA.wav",
                                                      "_5SE_OGB_OPEN.wav",
                                                      "_5SE_OGB_DROP.wav",
                                                      "_5SE_OGB_POP.wav",
                                                      "_5SE_OGB_CLOSE.wav",
                                                      "OGF_FLY.wav",
                                                      "OGF_FALL.wav",
                                                      "OGF_LANDING.wav",
                                                      "OGC_LAUNCHER.wav",
                                                      "OGC_WALK.wav",
                                                      "OGC_DEATH.wav",
                                                      "_5SE_OGE_ROT_BUL.wav",
                                                      "_5SE_OGE_NML_BUL.wav",
                                                      "MARSHELP.wav",
                                                      "OKR_DEATH.wav",
                                                      "OKR_ATTACK.wav",
                                                      "NDL_ATTACK.wav",
                                                      "BP_HM.wav",
                                                      "BP_FS.wav",
                                                      "BP_RC.wav",
                                                      "MLE_DRILL.wav",
                                                      "MLE_APPEAR.wav",
                                                      "P_Zantetu2.wav",
                                                      "HELIN2.wav",
                                                      "FALLBOMB_START.wav",
                                                      "FALLBOMB_LOOP.wav",
                                                      "FALLBOMB_END.wav",
                                                      "ALLOVER_GUN1.wav",
                                                      "ALLOVER_GUN2.wav",
                                                      "BS5_WALK.wav",
                                                      "BS5_FIRE.wav",
                                                      "BS5_LASER2.wav",
                                                      "BS5_LASER1.wav",
                                                      "BS5_LASER4.wav",
                                                      "BS5_CHEST.wav",
                                                      "BS5_FLOOR1.wav",
                                                      "BS5_FLOOR2.wav",
                                                      "BS5_DEATH.wav",
                                                      "ALLOVER_GUN1.wav",
                                                      "ALLOVER_GUN2.wav",
                                                      "ALLOVER_GUN1.wav",
                                                      "ALLOVER_GUN2.wav",
                                                      "B4_TEST1.wav",
                                                      "B4_TEST2.wav",
                                                      "P_Zantetu1.wav",
                                                      "P_Zantetu2.wav",
                                                      "P_Zantetu3.wav",
                                                      "B4_DIG.wav",
                                                      "B4_DAMAGE.wav"};

namespace {

constexpr const char* kSite = "glue/glue";
constexpr int kJapanese = 6;
constexpr int kNameSize = 64;
constexpr const char* kShortLoopSample = "HELIN2_SHORT.wav";

KitSound gSound_;
AdxtHandle gHandles[kAdxtHandles];
int gHandlesTaken = 0;
// The effect a stream started, for ADXT_StopPlayback; nothing stores one.
int gStreamEffect = 0;

int engineStart(const char* name) { return gSound->startSfxByName(name); }
void engineStopByName(const char* pattern) { gSound->stopSfxByName(pattern); }
void engineStop(int handle) { gSound->stopSfx(handle); }
bool engineHasSample(const char* name) {
  char found[kSampleNameSize];
  return gSound->getSampleTable().find(name, found, sizeof found);
}

KitSound withDefaults(KitSound s) {
  if (!s.startSfxByName) s.startSfxByName = engineStart;
  if (!s.stopSfxByName) s.stopSfxByName = engineStopByName;
  if (!s.stopSfx) s.stopSfx = engineStop;
  if (!s.hasSample) s.hasSample = engineHasSample;
  if (!s.setBackgroundMusic) s.setBackgroundMusic = setBackgroundMusic;
  return s;
}

const KitSound& sound() {
  static bool ready = false;
  if (!ready) {
    gSound_ = withDefaults(gSound_);
    ready = true;
  }
  return gSound_;
}

bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The name without its extension, at most 63 characters.
void baseName(char* out, const char* name) {
  std::snprintf(out, kNameSize, "%s", name);
  if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

void giveTokenReward() {
  debugPrintf("I'll give you a few tokens.\n");
  gPlayerProfile.addTokens(4);
  if (gPlayerProfile.getCreditMode() == 0) gPlayerProfile.setAchievemnt(6, 7);
}

}  // namespace

void setKitSound(const KitSound& s) { gSound_ = withDefaults(s); }

void ADXT_Startup() {}
void ADXT_Shutdown() {}
void ADXT_SetErrorCallback(void (*)(void*, const char*), void*) {}

AdxtHandle* ADXT_CreateHandle(int, void*, int) {
  if (gHandlesTaken >= kAdxtHandles) FATAL_ERROR(kSite, "Too many ADXT's");
  AdxtHandle* h = &gHandles[gHandlesTaken];
  h->id = gHandlesTaken++;
  return h;
}

void ADXT_DestroyHandle(AdxtHandle*) {}
void ADXT_SetOutputMode(AdxtHandle*, int) {}
void ADXT_SetVolume(AdxtHandle*, int) {}
void ADXT_SetPause() {}
int ADXT_GetPlayState(AdxtHandle*) { return 0; }

void ADXT_StopPlayback(AdxtHandle*) {
  if (gStreamEffect) sound().stopSfx(gStreamEffect);
}

void ADXT_PlayPartitionFile(AdxtHandle*, int, int file) {
  if (file < 0 || file >= kSoundFileCount) FATAL_ERROR(kSite, "ADXT_PlayPartitionFile - Bad file number %d", file);
  const char* name = kSoundFileTable[file];
  char base[kNameSize];
  baseName(base, name);
  if (file < kMusicFileCount) {
    char track[kNameSize + 4];
    std::snprintf(track, sizeof track, "%s.at3", base);
    sound().setBackgroundMusic(track);
    // The selection music is the game's first synchronised point.
    if (file == 0) inputSyncBypass = 0;
    return;
  }
  char prefixed[kNameSize + 2];
  std::snprintf(prefixed, sizeof prefixed, "r_%s", base);
  const char* played = sound().hasSample(prefixed) ? prefixed : name;
  sound().startSfxByName(played);
  if (equalsNoCase(played, "B4VKZALL.wav")) giveTokenReward();
}

void playSoundEffectByIndex(int n) {
  if (n < 1 || n > kEffectCount) FATAL_ERROR(kSite, "playSoundEffectByIndex - Bad effect %d", n);
  const char* name = kSoundFileTable[kFirstEffectEntry + n];
  char base[kNameSize];
  baseName(base, name);
  // A new request for an effect restarts it.
  sound().stopSfxByName(base);
  sound().startSfxByName(name);
  if (equalsNoCase(name, "HELIN2.wav")) {
    // The long sample is replaced by eleven plays of the short one, which the
    // end of frame serves one after the other.
    shortLoopRepeats = kShortLoopReplays;
    shortLoopHandle = sound().startSfxByName(kShortLoopSample);
    sound().stopSfxByName(base);
  }
  if (equalsNoCase(base, "ALLOVER_GUN2")) sound().stopSfxByName("ALLOVER_GUN1");
  if (equalsNoCase(base, "B4VKZALL")) giveTokenReward();
}

bool languageIsNotJapanese() { return systemLanguage() != kJapanese; }

void resetKitSound() {
  gHandlesTaken = 0;
  gStreamEffect = 0;
  gSound_ = withDefaults(KitSound{});
}
