// Pseudo-random generators of the base library: a combined multiplicative
// generator (two multiplicative congruential states) and a subtract-with-
// borrow generator with a Weyl sequence. Both are process-wide and start
// from a fixed state, so every run gives the same sequences.
#pragma once
#include <cstdint>

// Combined multiplicative generator (starts at s1 = 11, s2 = 21).
uint32_t rngNext();          // one step, 32 bits
uint32_t rngNextPositive();  // one step, 0 to 2^31 - 1
uint32_t rngRandom(uint32_t n);  // 0 to n - 1; 0 when n is 0
float rngFloat();    // [0, 1)
double rngDouble();  // [0, 1)
// Puts the generator back to its start state.
void rngReset();

// Subtract-with-borrow generator. Its start state is the one that
// rngSwbSeed(rngSWB_START_SEED) makes.
enum : uint32_t { rngSWB_START_SEED = 12345678 };
void rngSwbSeed(uint32_t seed);
uint32_t rngSwbNext();          // the value computed by the previous step
uint32_t rngSwbNextPositive();  // 0 to 2^31 - 1
uint32_t rngSwbRandom(uint32_t n);  // 0 to n - 1; 0 when n is 0
