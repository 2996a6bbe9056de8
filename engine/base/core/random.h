// The engine's one pseudo-random source: a 31-bit linear congruential
// generator in a single process-wide word. Seed it by assigning gRandomState;
// every draw anywhere in the engine advances the same sequence.
#pragma once
#include <cstdint>

// Kept in [0, 2^31) once stepped.
extern uint32_t gRandomState;

// Multiplier and addend of one step; three steps fold into kRandomMul3/kRandomAdd3
// (only the low 31 bits of the state ever matter).
constexpr uint32_t kRandomMul = 1103515245u;
constexpr uint32_t kRandomAdd = 12345u;
constexpr uint32_t kRandomMul3 = 8240309u;
constexpr uint32_t kRandomAdd3 = 654583775u;

// One step: s = (s * 1103515245 + 12345) with bit 31 cleared. Returns the new s.
uint32_t randomStep();

// A draw s as s * 2^-31, in [0, 1].
float randomUnit();
// A draw s as s * 2^-30 - 1, in [-1, 1].
float randomSignedUnit();

// An integer in [lo, hi]; always one draw.
int randomInt(int lo, int hi);

// An index in [0, count) chosen with probability proportional to its weight;
// one draw per positive weight after the first, none for count < 2.
int randomWeightedIndex(int count, const float* weights);

// out points at three floats (x, y, z), filled from consecutive draws in that
// order. Length at most 1.
void randomInBall(float out[3]);
// Length 1 within float precision (not uniform over the sphere).
void randomUnitVector(float out[3]);
