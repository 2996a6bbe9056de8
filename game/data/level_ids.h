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
  // the bazooka (both sides' soldiers): frames, shell speed in 1/256 pixel a
  // frame, shots
  kBazookaCooldownLevel = 78,
  kBazookaShellSpeedLevel = 79,
  kBazookaIntervalLevel = 80,
  kBazookaShotsLevel = 81,
  // the hopping bazooka soldier: the hop row, its pause, the fire chance in 256
  kTk61HopRowLevel = 82,
  kTk61HopPauseLevel = 83,
  kTk61HopChanceLevel = 84,
  // the paratroopers: the descent (mode 1) and the reload
  kTk62DescentLevel = 85,
  kTk62ReloadLevel = 86,
  // the allied shield soldier: the shield's hit points, the rifle's waits,
  // shots and interval
  kOuenShiShieldHpLevel = 87,
  kOuenShiWaitLevel = 88,
  kOuenShiBashWaitLevel = 89,
  kOuenShiShotsLevel = 90,
  kOuenShiIntervalLevel = 91,
  // the support soldiers: the fire interval, the walk (mode 1); their
  // pistol's (also the shield soldier's rifle), rifle's and machine gun's
  // (mode 1) bullet speeds
  kOuenHeiFireLevel = 92,
  kOuenHeiWalkLevel = 93,
  kOuenPistolLevel = 94,
  kOuenRifleLevel = 95,
  kOuenMachineGunLevel = 96,
  // the Gatling soldier: distances in pixels, speeds in 1/256 pixel a frame,
  // timers in frames
  kTk331FarLevel = 97,
  kTk331NearFrontLevel = 98,
  kTk331NearBackLevel = 99,
  kTk331RunSpeedLevel = 100,
  kTk331StepSpeedLevel = 101,
  kTk331ReloadLevel = 102,
  kTk331BurstLevel = 103,
  kTk331ShotGapLevel = 104,
  kTk331BulletSpeedLevel = 105,
  kTk331RangeLevel = 106,
  // the drones; the shot speeds, the pair and the wait of mode 2 (one of
  // eight values of the row's group)
  kTk314aHitPointsLevel = 107,
  kTk314aSpeedLevel = 108,
  kTk314aShotSpeedLevel = 109,
  kTk314bHitPointsLevel = 110,
  kTk314bShotsLevel = 111,
  kTk314bPairLevel = 112,
  kTk314bShotSpeedLevel = 113,
  kTk314bWaitLevel = 114,
  kTk314xSpeedLevel = 115,
  kTk314xPauseLevel = 116,
  // the laser satellite; its speed, waits and legs of mode 2
  kTk341HitPointsLevel = 117,
  kTk341bHitPointsLevel = 118,
  kTk341SpeedLevel = 119,
  kTk341WaitLevel = 120,
  kTk341bWaitLevel = 121,
  kTk341ShortLegLevel = 122,
  kTk341LongLegLevel = 123,
  // the flying gunners
  kTk349aHitPointsLevel = 124,
  kTk349bHitPointsLevel = 125,
  kTk349aSpeedLevel = 126,
  kTk349bSpeedLevel = 127,
  kTk349aWaitLevel = 128,
  kTk349aShotsLevel = 129,
  kTk349aGapLevel = 130,
  kTk349aPauseLevel = 131,
  kTk349bShotsLevel = 132,
  kTk349bGapLevel = 133,
  kTk349bSpacingLevel = 134,
  kTk349bDelayLevel = 135,
  kTk349BulletLevel = 136,
  // the turret tanks (type A, which the slope tank reads too; type B):
  // speeds in percent of a pixel a frame, fire countdowns value groups
  kTk51aHitPointsLevel = 137,
  kTk51aSpeedLevel = 138,
  kTk51aFireLevel = 139,
  kTk51aStopLevel = 140,
  kTk51aShotsLevel = 141,
  kTk51aIntervalLevel = 142,
  kTk51bHitPointsLevel = 143,
  kTk51bSpeedLevel = 144,
  kTk51bFireLevel = 145,
  kTk51bStopLevel = 146,
  kTk51bDelayLevel = 147,
  kTk51bShotsLevel = 148,
  kTk51bIntervalLevel = 149,
  // the small mobile cannon: speeds in percent, times in frames
  kTk250FastLevel = 150,
  kTk250SlowLevel = 151,
  kTk250CooldownLevel = 152,
  kTk250ShotsLevel = 153,
  kTk250AimLevel = 154,
  kTk250HitPointsLevel = 155,
  kTk250RollLevel = 156,
  // the missile jeep: speeds in 1/256 pixel a frame
  kTk251HitPointsLevel = 157,
  kTk251SpeedLevel = 158,
  kTk251VolleyLevel = 159,
  kTk251BetweenLevel = 160,
  kTk251PauseLevel = 161,
  kTk251MissileHpLevel = 162,
  kTk251MissileSpeedLevel = 163,
  kTk251MissileFallLevel = 164,
  kTk251MissileStartLevel = 165,
  // the missile launchers: the driving speed in 1/256 pixel a frame, the
  // missiles' in percent
  kTk252HitPointsLevel = 166,
  kTk252SpeedLevel = 167,
  kTk252DecisionLevel = 168,
  kTk252VolleyLevel = 169,
  kTk252LoadLevel = 170,
  kTk252PauseLevel = 171,
  kTk252MissileHpLevel = 172,
  kTk252FlatSpeedLevel = 173,
  kTk252RaisedSpeedLevel = 174,
  // the miners: hit points, dynamite sticks, the action period (percent),
  // a stick's hit points
  kSaikutuHitPointsLevel = 175,
  kSaikutuDynamiteLevel = 176,
  kSaikutuPeriodLevel = 177,
  kSaikutuStickHitPointsLevel = 178,
  // the armed vehicle: hit points, times in frames, the shell's speed
  // (percent), shots a volley, the rev's cooldown and animation speed (a
  // random pick)
  kTk21HitPointsLevel = 179,
  kTk21ReloadLevel = 180,
  kTk21ShellSpeedLevel = 181,
  kTk21VolleyLevel = 182,
  kTk21ShotGapLevel = 183,
  kTk21RevCooldownLevel = 184,
  kTk21RevSpeedLevel = 185,
  // the gunner: hit points, speeds in 1/256 pixel a frame, times in frames,
  // shots a burst, the sight box (a random pick)
  kTk213HitPointsLevel = 186,
  kTk213WalkSpeedLevel = 187,
  kTk213FireCooldownLevel = 188,
  kTk213BurstLevel = 189,
  kTk213ShotGapLevel = 190,
  kTk213DescentSpeedLevel = 191,
  kTk213DescentFireLevel = 192,
  kTk213SightLevel = 193,
  // the gunner's shots
  kT213ShotHitPointsLevel = 194,
  kT213ShotSpeedLevel = 195,
  kT213StraightLevel = 196,
  kT213HomingSpeedLevel = 197,
  kT213HomingTimeLevel = 198,
  kT213TurnLevel = 199,
  kLevelTablesKnown = 200,
};
