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
  // the Ogroas: hit points, the gold one's, bubbles per burst
  kOgroaHitPointsLevel = 68,
  kOgroaGoldHitPointsLevel = 69,
  kOgroaBubblesLevel = 70,
  // the Ogrob: hit points, the large drop's bounces, small drops per burst
  kOgrobHitPointsLevel = 71,
  kOgrobBouncesLevel = 72,
  kOgrobDropsLevel = 73,
  // the Ogro's hit points: the common table, mode 3's and mode 4's with a
  // palette variant of 1-5
  kOgroHitPointsLevel = 74,
  kOgroMode3HitPointsLevel = 75,
  kOgroMode4HitPointsLevel = 76,
  // the captive alien's escort: its shots
  kMarsShotsLevel = 77,
  // the fan-driven squad: hit points a fifth, cruise speed (percent)
  kTk271HitPointsLevel = 78,
  kTk271SpeedLevel = 79,
  // the missile carrier and its missile
  kTk33HitPointsLevel = 80,
  kTk33MissileHitPointsLevel = 81,
  kTk33MissileSpeedLevel = 82,
  // the sidecar motorcycle
  kTk255Model1HitPointsLevel = 83,
  kTk255Model2HitPointsLevel = 84,
  kTk255DriveInSpeedLevel = 85,
  kTk255DriveOffSpeedLevel = 86,
  kTk255CruiseSpeedLevel = 87,
  kTk255PauseLevel = 88,
  kTk255VolleyLevel = 89,
  kTk255VolleyPauseLevel = 90,
  kTk255ShotPauseLevel = 91,
  // the motorcycles and the fireball
  kTk328HitPointsLevel = 92,
  kTk328SpeedLevel = 93,
  kTk329HitPointsLevel = 94,
  kTk329SpeedLevel = 95,
  kTk330HitPointsLevel = 96,
  kTk330SpeedLevel = 97,
  kTk2530RiseLevel = 98,
  kTk2530ApexLevel = 99,
  // the propeller gunship, its bombs and missiles
  kTk75HitPointsLevel = 100,
  kTk75SalvoGapLevel = 101,
  kTk75BombIntervalLevel = 102,
  kTk75BombsLevel = 103,
  kTk75MissilesLevel = 104,
  kTk75MissileIntervalLevel = 105,
  kTk75MissileHitPointsLevel = 106,
  kTk75MissileSpeedLevel = 107,
  kTk75BombGravityLevel = 108,
  kTk75SmoothingLevel = 109,
  kTk75SalvosLevel = 110,
  kTk75BombHitPointsLevel = 111,
  kTk75FirstMissileLevel = 112,
  kLevelTablesKnown = 113,
};
