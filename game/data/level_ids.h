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
  // the fan-driven squad: hit points a fifth, cruise speed (percent)
  kTk271HitPointsLevel = 55,
  kTk271SpeedLevel = 56,
  // the missile carrier and its missile
  kTk33HitPointsLevel = 57,
  kTk33MissileHitPointsLevel = 58,
  kTk33MissileSpeedLevel = 59,
  // the sidecar motorcycle
  kTk255Model1HitPointsLevel = 60,
  kTk255Model2HitPointsLevel = 61,
  kTk255DriveInSpeedLevel = 62,
  kTk255DriveOffSpeedLevel = 63,
  kTk255CruiseSpeedLevel = 64,
  kTk255PauseLevel = 65,
  kTk255VolleyLevel = 66,
  kTk255VolleyPauseLevel = 67,
  kTk255ShotPauseLevel = 68,
  // the motorcycles and the fireball
  kTk328HitPointsLevel = 69,
  kTk328SpeedLevel = 70,
  kTk329HitPointsLevel = 71,
  kTk329SpeedLevel = 72,
  kTk330HitPointsLevel = 73,
  kTk330SpeedLevel = 74,
  kTk2530RiseLevel = 75,
  kTk2530ApexLevel = 76,
  // the propeller gunship, its bombs and missiles
  kTk75HitPointsLevel = 77,
  kTk75SalvoGapLevel = 78,
  kTk75BombIntervalLevel = 79,
  kTk75BombsLevel = 80,
  kTk75MissilesLevel = 81,
  kTk75MissileIntervalLevel = 82,
  kTk75MissileHitPointsLevel = 83,
  kTk75MissileSpeedLevel = 84,
  kTk75BombGravityLevel = 85,
  kTk75SmoothingLevel = 86,
  kTk75SalvosLevel = 87,
  kTk75BombHitPointsLevel = 88,
  kTk75FirstMissileLevel = 89,
  kLevelTablesKnown = 90,
};
