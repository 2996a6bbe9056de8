// The rows of Level_Table that the program's objects read through
// Level_value, by owner. The demo disc's program data and every fixture that
// spawns these objects carry the rows at these numbers.
#pragma once
#include <cstdint>

enum LevelTableId : uint32_t {
  // the common soldiers and their weapons
  kHeiDelayLevel = 0,
  kHeiReloadLevel = 1,
  kHeiLookLevel = 2,
  kHeiBombLifeLevel = 3,
  kTk201ReloadLevel = 4,
  kTk201RangeLevel = 5,
  // the bats
  kTk205HitPointsLevel = 6,
  kTk205CarrierSpeedLevel = 7,
  kTk205DropDelayLevel = 8,
  // the crates
  kIboxHitPointsLevel = 9,
  // the item carrier
  kCarrierItemLevel = 10,
  kCarrierDropLevel = 11,
  kCarrierRunLevel = 12,
  // the rifle soldier: distances in pixels, speeds in 1/256 pixel a frame
  kTk206StopLevel = 13,
  kTk206CloseLevel = 14,
  kTk206ReturnLevel = 15,
  kTk206WalkSpeedLevel = 16,
  kTk206FireLevel = 17,
  kTk206LongWaitLevel = 18,
  kTk206BulletSpeedLevel = 19,
  // the missile cart
  kTk22aFireCountLevel = 20,
  kTk22aShotIntervalLevel = 21,
  kTk22aSalvoLevel = 22,
  kTk22aShieldLevel = 23,
  kTk22aMissileSpeedLevel = 24,
  // the shield soldier: 25-26 of mode 2 (value groups), speeds in 1/256
  // pixel a frame, timers in frames
  kTk65WalkSpeedLevel = 25,
  kTk65RangeLevel = 26,
  kTk65BurstLevel = 27,
  kTk65WaitLevel = 28,
  kTk65AimLevel = 29,
  kTk65RestLevel = 30,
  kTk65ShieldHpLevel = 31,
  kTk65ShotSpeedLevel = 32,
  // the helicopter gunships: hit points, times in frames, speeds in 1/256
  // pixel a frame
  kTk254aHitPointsLevel = 33,
  kTk254bHitPointsLevel = 34,
  kTk254aHoverLevel = 35,
  kTk254bHoverLevel = 36,
  kTk254bHoldLevel = 37,
  kTk254bPauseLevel = 38,
  kTk254BurstLevel = 39,
  kTk254aIntervalLevel = 40,
  kTk254bIntervalLevel = 41,
  kTk254aBulletLevel = 42,
  kTk254bBulletLevel = 43,
  kTk254dBulletLevel = 44,
  kTk254aSpeedLevel = 45,
  kTk254bSpeedLevel = 46,
  kTk254bMarginLevel = 47,
  // the helicopter line
  kTk254cHitPointsLevel = 48,
  kTk254cPauseLevel = 49,
  kTk254cShotsLevel = 50,
  kTk254cIntervalLevel = 51,
  kTk254cBulletLevel = 52,
  kTk254cLoopSpeedLevel = 53,
  kTk254cLaunchLevel = 54,
  // the drilling machine: hit points, times in frames, speeds of mode 1 in
  // percent of a pixel a frame
  kBoss01HitPointsLevel = 55,
  kBoss01Phase2Level = 56,
  kBoss01PauseLevel = 57,
  kBoss01IcicleIntervalLevel = 58,
  kBoss01WindUpLevel = 59,
  kBoss01ArmSpeedLevel = 60,
  kBoss01CannonShotsLevel = 61,
  kBoss01RocksLevel = 62,
  kBoss01Rocks2Level = 63,
  kBoss01IcicleHpLevel = 64,
  kBoss01RockHpLevel = 65,
  kBoss01CarHpLevel = 66,
  kBoss01CarSpeedLevel = 67,
  // the miners: hit points, dynamite sticks, the action period (percent),
  // a stick's hit points
  kSaikutuHitPointsLevel = 68,
  kSaikutuDynamiteLevel = 69,
  kSaikutuPeriodLevel = 70,
  kSaikutuStickHitPointsLevel = 71,
  // the armed vehicle: hit points, times in frames, the shell's speed
  // (percent), shots a volley, the rev's cooldown and animation speed (a
  // random pick)
  kTk21HitPointsLevel = 72,
  kTk21ReloadLevel = 73,
  kTk21ShellSpeedLevel = 74,
  kTk21VolleyLevel = 75,
  kTk21ShotGapLevel = 76,
  kTk21RevCooldownLevel = 77,
  kTk21RevSpeedLevel = 78,
  // the gunner: hit points, speeds in 1/256 pixel a frame, times in frames,
  // shots a burst, the sight box (a random pick)
  kTk213HitPointsLevel = 79,
  kTk213WalkSpeedLevel = 80,
  kTk213FireCooldownLevel = 81,
  kTk213BurstLevel = 82,
  kTk213ShotGapLevel = 83,
  kTk213DescentSpeedLevel = 84,
  kTk213DescentFireLevel = 85,
  kTk213SightLevel = 86,
  // the gunner's shots
  kT213ShotHitPointsLevel = 87,
  kT213ShotSpeedLevel = 88,
  kT213StraightLevel = 89,
  kT213HomingSpeedLevel = 90,
  kT213HomingTimeLevel = 91,
  kT213TurnLevel = 92,
  kLevelTablesKnown = 93,
};
