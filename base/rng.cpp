// Pseudo-random generators: the combined multiplicative generator and the
// subtract-with-borrow generator (lags 43 and 22, modulus 2^32 - 5) mixed
// with a Weyl sequence.
#include "base/rng.h"

#include <bit>

namespace {

// Combined multiplicative generator.
constexpr uint32_t kStartS1 = 11, kStartS2 = 21;
uint32_t g_s1 = kStartS1, g_s2 = kStartS2;

void mulStep() {
  // Products are taken in 64 bits, so each multiplication is exact before the modulo. Both states
  // stay below their moduli, hence below 2^31.
  g_s1 = static_cast<uint32_t>(uint64_t{g_s1} * 40014u % 2147483563u);
  g_s2 = static_cast<uint32_t>(uint64_t{g_s2} * 40692u % 2147483399u);
}

// Subtract-with-borrow generator.
constexpr int kSwbWords = 43;
constexpr uint32_t kWeylStep = 362436069u;

struct SwbState {
  uint32_t table[kSwbWords];
  int current;  // the word replaced by the next step
  int lagged;   // 21 places behind it
  uint32_t borrow;
  uint32_t weyl;
  uint32_t inHand;  // result of the previous step
};

constexpr uint32_t swbStep(SwbState& s) {
  const uint32_t a = s.table[s.lagged], b = s.table[s.current];
  // The difference wraps modulo 2^32; when it borrows, 5 more is taken off, which makes the
  // arithmetic work modulo 2^32 - 5.
  uint32_t x = a - b - s.borrow;
  const uint32_t borrowOut = (uint64_t{a} < uint64_t{b} + s.borrow) ? 1u : 0u;
  if (borrowOut) x -= 5;
  s.borrow = borrowOut;
  s.table[s.current] = x;
  // Both indices walk down and wrap at 43 words, starting at 42 and 21, so they stay 21 apart.
  s.current = s.current ? s.current - 1 : kSwbWords - 1;
  s.lagged = s.lagged ? s.lagged - 1 : kSwbWords - 1;
  s.weyl -= kWeylStep;
  // Each call returns the result of the call before it, which is why seeding runs one step to fill
  // inHand.
  const uint32_t previous = s.inHand;
  s.inHand = x - s.weyl;
  return previous;
}

constexpr SwbState swbSeeded(uint32_t seed) {
  SwbState s{};
  const uint32_t t = seed & 0x0FFFFFFFu;
  // The seed is cut to 28 bits and split into the four start values of the bit generator, each at
  // least 1.
  const uint32_t q = (t / 10000) & 0x3FFF, r = t % 10000;
  uint32_t a = q / 100 + 1, b = q % 100 + 1, c = r / 100 + 1, d = r % 100 + 1;
  for (uint32_t& word : s.table) {
    uint32_t w = 0;
    for (int bit = 0; bit < 32; ++bit) {
      const uint32_t v = ((c * b) % 179 * d) % 179;
      d = c;
      c = b;
      b = v;
      a = (53 * a + 1) % 169;
      w = (w << 1) | (((a * v) % 64 >= 32) ? 1u : 0u);
    }
    word = w;
  }
  s.current = 42;
  s.lagged = 21;
  s.borrow = 0;
  s.weyl = 7654321u;
  s.inHand = 0;
  swbStep(s);
  return s;
}

// Computed during constant initialisation, so the generator is seeded before any static code can
// call it.
constinit SwbState g_swb = swbSeeded(rngSWB_START_SEED);

}  // namespace

uint32_t rngNext() {
  mulStep();
  // Bits 15 to 30 of s1 move to bits 16 to 31, and bits 14 to 29 of s2 fill bits 0 to 15.
  return ((g_s1 & 0xFFFF8000u) << 1) | ((g_s2 >> 14) & 0xFFFFu);
}

uint32_t rngNextPositive() {
  mulStep();
  // The narrower mask keeps only bits 15 to 29 of s1, so bit 31 of the result is always clear.
  return ((g_s1 & 0x3FFF8000u) << 1) | ((g_s2 >> 14) & 0xFFFFu);
}

uint32_t rngRandom(uint32_t n) {
  const uint32_t v = rngNextPositive();
  return n ? v % n : 0;
}

float rngFloat() {
  // 23 random mantissa bits under the exponent of 1.0 give a float in [1, 2); subtracting 1 gives
  // [0, 1), so all-zero bits give 0.
  const uint32_t bits = 0x3F800000u | (rngNext() & 0x7FFFFFu);
  return std::bit_cast<float>(bits) - 1.0f;
}

double rngDouble() {
  rngNext();
  const uint64_t bits = 0x3FF0000000000000ull | (uint64_t{(g_s1 >> 11) & 0xFFFFFu} << 32) | g_s2;
  return std::bit_cast<double>(bits) - 1.0;
}

void rngReset() {
  g_s1 = kStartS1;
  g_s2 = kStartS2;
}

void rngSwbSeed(uint32_t seed) { g_swb = swbSeeded(seed); }

uint32_t rngSwbNext() { return swbStep(g_swb); }

uint32_t rngSwbNextPositive() {
  // Clearing the top bit of the value about to be returned keeps it below 2^31.
  g_swb.inHand &= 0x7FFFFFFFu;
  return swbStep(g_swb);
}

uint32_t rngSwbRandom(uint32_t n) {
  const uint32_t v = rngSwbNext();
  return n ? v % n : 0;
}
