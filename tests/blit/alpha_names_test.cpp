// The named alpha-run pel operations: every name of the family is in the
// table exactly once, with the cell it was written for; each behaves as the
// step the kernels run for that cell and as the plain per-pel model; and the
// worked examples hold when called by name.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "blit/alpha_pel_ops.h"
#include "blit/alpha_reference.h"
#include "blit/pel_ops.h"

namespace {

using blit::AlphaGroup;
using blit::PelRunOpEntry;

// A zero target stands for the 3- and 4-byte RGB targets: the entry found by name must then carry
// pel_FMT_R8G8B8, and the per-pel model checks it as X8R8G8B8 too. A zero source accepts colour
// kind 1 or 2 in the entry.
constexpr int Rgb = 0;  // target: bytes 0-2 of a 3- or 4-byte pel; source: colour kinds 1 and 2
// stepOf indexes the Dsts tuple by targetKind - 1, so these kinds must number 1 to 6 together with
// R8G8B8 and X8R8G8B8, in the order D24, D32, D32A, D565, D555, D1555.
constexpr int T565 = pel_FMT_R5G6B5, T555 = pel_FMT_X1R5G5B5, T1555 = pel_FMT_A1R5G5B5, T32A = pel_FMT_A8R8G8B8;
// int(group) serves both as the 0-3 group digit of a cell index and as an alpharef::Group value.
// The enum must therefore keep the order Copy, Add, Alpha, AlphaK.
constexpr AlphaGroup CP = AlphaGroup::Copy, AD = AlphaGroup::Add, AL = AlphaGroup::Alpha, AK = AlphaGroup::AlphaK;
constexpr bool S = false, P = true;  // straight, premultiplied
// These are the same class numbers as alpharef::DecodedPel::cls, whose model treats 2 as opaque
// and 1 as translucent. An OP entry must fill only its opaque function and a TR entry only its
// translucent one.
constexpr int OP = 2, TR = 1;        // pel class: opaque, translucent

// One expected row: the entry found under name must match it field by field. The per-pel model is
// fed these values, not the entry's own.
struct Named {
  const char* name;
  int target;  // pel kind, or Rgb
  int source;  // colour kind, or Rgb
  AlphaGroup group;
  bool premul;
  int cls;
};

// Every name of the family with the cell it serves.
const Named kNamed[] = {
    // onto R8G8B8, X8R8G8B8 and (the opaque ones) A8R8G8B8 pels
    {"pelRunAddOpaque32ToRgb", Rgb, 2, AD, S, OP},
    {"pelRunAdd24ToRgb", Rgb, 1, AD, S, TR},
    {"pelRunAdd32ToRgb", Rgb, 2, AD, S, TR},
    {"pelRunAdd565ToRgb", Rgb, 4, AD, S, TR},
    {"pelRunAdd555ToRgb", Rgb, 5, AD, S, TR},
    {"pelRunAddRgbToRgbPremul", Rgb, Rgb, AD, P, TR},
    {"pelRunAdd565ToRgbPremul", Rgb, 4, AD, P, TR},
    {"pelRunAdd555ToRgbPremul", Rgb, 5, AD, P, TR},
    {"pelRunAlphaKOpaque24ToRgb", Rgb, 1, AK, S, OP},
    {"pelRunAlphaKOpaque32ToRgb", Rgb, Rgb, AK, S, OP},
    {"pelRunAlphaKOpaque565ToRgb", Rgb, 4, AK, S, OP},
    {"pelRunAlphaKOpaque555ToRgb", Rgb, 5, AK, S, OP},
    {"pelRunAlphaK565ToRgb", Rgb, 4, AK, S, TR},
    {"pelRunAlphaK555ToRgb", Rgb, 5, AK, S, TR},
    {"pelRunAlphaK565ToRgbPremul", Rgb, 4, AK, P, TR},
    {"pelRunAlphaK555ToRgbPremul", Rgb, 5, AK, P, TR},
    // A8R8G8B8
    {"pelRunAdd32To32A", T32A, 2, AD, S, TR},
    {"pelRunAdd24To32A", T32A, 1, AD, S, TR},
    {"pelRunAdd565To32A", T32A, 4, AD, S, TR},
    {"pelRunAdd555To32A", T32A, 5, AD, S, TR},
    {"pelRunAddRgbTo32APremul", T32A, Rgb, AD, P, TR},
    {"pelRunAdd565To32APremul", T32A, 4, AD, P, TR},
    {"pelRunAdd555To32APremul", T32A, 5, AD, P, TR},
    {"pelRunAlpha565To32A", T32A, 4, AL, S, TR},
    {"pelRunAlpha555To32A", T32A, 5, AL, S, TR},
    {"pelRunAlphaK24To32A", T32A, 1, AK, S, TR},
    {"pelRunAlphaK565To32A", T32A, 4, AK, S, TR},
    {"pelRunAlphaK555To32A", T32A, 5, AK, S, TR},
    {"pelRunAlphaK32To32APremul", T32A, 2, AK, P, TR},
    {"pelRunAlphaK24To32APremul", T32A, 1, AK, P, TR},
    {"pelRunAlphaK565To32APremul", T32A, 4, AK, P, TR},
    {"pelRunAlphaK555To32APremul", T32A, 5, AK, P, TR},
    // R5G6B5
    {"pelRunAddOpaque32To565", T565, 2, AD, S, OP},
    {"pelRunAdd24To565", T565, 1, AD, S, TR},
    {"pelRunAdd32To565", T565, 2, AD, S, TR},
    {"pelRunAdd565To565", T565, 4, AD, S, TR},
    {"pelRunAdd555To565", T565, 5, AD, S, TR},
    {"pelRunAddRgbTo565Premul", T565, Rgb, AD, P, TR},
    {"pelRunAdd565To565Premul", T565, 4, AD, P, TR},
    {"pelRunAdd555To565Premul", T565, 5, AD, P, TR},
    {"pelRunAlphaRgbTo565", T565, Rgb, AL, S, TR},
    {"pelRunAlpha565To565", T565, 4, AL, S, TR},
    {"pelRunAlpha555To565", T565, 5, AL, S, TR},
    {"pelRunAlphaRgbTo565Premul", T565, Rgb, AL, P, TR},
    {"pelRunAlpha565To565Premul", T565, 4, AL, P, TR},
    {"pelRunAlpha555To565Premul", T565, 5, AL, P, TR},
    {"pelRunAlphaKOpaqueRgbTo565", T565, Rgb, AK, S, OP},
    {"pelRunAlphaKOpaque565To565", T565, 4, AK, S, OP},
    {"pelRunAlphaKOpaque555To565", T565, 5, AK, S, OP},
    {"pelRunAlphaKRgbTo565", T565, Rgb, AK, S, TR},
    {"pelRunAlphaK565To565", T565, 4, AK, S, TR},
    {"pelRunAlphaK555To565", T565, 5, AK, S, TR},
    {"pelRunAlphaKRgbTo565Premul", T565, Rgb, AK, P, TR},
    {"pelRunAlphaK565To565Premul", T565, 4, AK, P, TR},
    {"pelRunAlphaK555To565Premul", T565, 5, AK, P, TR},
    // X1R5G5B5
    {"pelRunCopy565To555Premul", T555, 4, CP, P, TR},
    {"pelRunCopy555To555Premul", T555, 5, CP, P, TR},
    {"pelRunAddOpaque32To555", T555, 2, AD, S, OP},
    {"pelRunAdd24To555", T555, 1, AD, S, TR},
    {"pelRunAdd32To555", T555, 2, AD, S, TR},
    {"pelRunAdd565To555", T555, 4, AD, S, TR},
    {"pelRunAdd555To555", T555, 5, AD, S, TR},
    {"pelRunAddRgbTo555Premul", T555, Rgb, AD, P, TR},
    {"pelRunAdd565To555Premul", T555, 4, AD, P, TR},
    {"pelRunAdd555To555Premul", T555, 5, AD, P, TR},
    {"pelRunAlphaRgbTo555", T555, Rgb, AL, S, TR},
    {"pelRunAlpha565To555", T555, 4, AL, S, TR},
    {"pelRunAlpha555To555", T555, 5, AL, S, TR},
    {"pelRunAlphaRgbTo555Premul", T555, Rgb, AL, P, TR},
    {"pelRunAlpha565To555Premul", T555, 4, AL, P, TR},
    {"pelRunAlpha555To555Premul", T555, 5, AL, P, TR},
    {"pelRunAlphaKOpaqueRgbTo555", T555, Rgb, AK, S, OP},
    {"pelRunAlphaKOpaque565To555", T555, 4, AK, S, OP},
    {"pelRunAlphaKOpaque555To555", T555, 5, AK, S, OP},
    {"pelRunAlphaKRgbTo555", T555, Rgb, AK, S, TR},
    {"pelRunAlphaK565To555", T555, 4, AK, S, TR},
    {"pelRunAlphaK555To555", T555, 5, AK, S, TR},
    {"pelRunAlphaKRgbTo555Premul", T555, Rgb, AK, P, TR},
    {"pelRunAlphaK565To555Premul", T555, 4, AK, P, TR},
    {"pelRunAlphaK555To555Premul", T555, 5, AK, P, TR},
    // A1R5G5B5
    {"pelRunAlpha24To1555Premul", T1555, 1, AL, P, TR},
    {"pelRunAlpha32To1555Premul", T1555, 2, AL, P, TR},
    {"pelRunAlpha565To1555Premul", T1555, 4, AL, P, TR},
    {"pelRunAlpha555To1555Premul", T1555, 5, AL, P, TR},
    {"pelRunAlpha24To1555", T1555, 1, AL, S, TR},
    {"pelRunAlpha32To1555", T1555, 2, AL, S, TR},
    {"pelRunAlpha565To1555", T1555, 4, AL, S, TR},
    {"pelRunAlpha555To1555", T1555, 5, AL, S, TR},
    {"pelRunAddOpaque32To1555", T1555, 2, AD, S, OP},
    {"pelRunAddRgbTo1555Premul", T1555, Rgb, AD, P, TR},
    {"pelRunAdd565To1555Premul", T1555, 4, AD, P, TR},
    {"pelRunAdd555To1555Premul", T1555, 5, AD, P, TR},
    {"pelRunAdd24To1555", T1555, 1, AD, S, TR},
    {"pelRunAdd32To1555", T1555, 2, AD, S, TR},
    {"pelRunAdd565To1555", T1555, 4, AD, S, TR},
    {"pelRunAdd555To1555", T1555, 5, AD, S, TR},
    {"pelRunAlphaKOpaque24To1555", T1555, 1, AK, S, OP},
    {"pelRunAlphaKOpaque32To1555", T1555, 2, AK, S, OP},
    {"pelRunAlphaKOpaque565To1555", T1555, 4, AK, S, OP},
    {"pelRunAlphaKOpaque555To1555", T1555, 5, AK, S, OP},
    {"pelRunAlphaK24To1555Premul", T1555, 1, AK, P, TR},
    {"pelRunAlphaK32To1555Premul", T1555, 2, AK, P, TR},
    {"pelRunAlphaK565To1555Premul", T1555, 4, AK, P, TR},
    {"pelRunAlphaK555To1555Premul", T1555, 5, AK, P, TR},
    {"pelRunAlphaK24To1555", T1555, 1, AK, S, TR},
    {"pelRunAlphaK32To1555", T1555, 2, AK, S, TR},
    {"pelRunAlphaK565To1555", T1555, 4, AK, S, TR},
    {"pelRunAlphaK555To1555", T1555, 5, AK, S, TR},
};

// The blitter operators that the alpha-run kernels use beside the family.
const char* const kBlitterOps[] = {
    "pelAddRgbToRgb", "pelAdd565ToRgb", "pelAdd555ToRgb",  "pelAddRgbTo565",  "pelAdd565To565",  "pelAdd555To565",
    "pelAddRgbTo555", "pelAdd565To555", "pelAdd555To555", "pelAddRgbTo1555", "pelAdd565To1555", "pelAdd555To1555",
};

// Searches kPelRunOps linearly by exact name and returns the first match, or nullptr when the name
// is absent. The uniqueness test makes that first match the only one.
const PelRunOpEntry* find(const std::string& name) {
  for (int i = 0; i < blit::kPelRunOpCount; ++i)
    if (name == blit::kPelRunOps[i].name) return &blit::kPelRunOps[i];
  return nullptr;
}

// Runs an entry on one 4-byte buffer holding the target pel (and, past a
// shorter pel, guard bytes).
void run(const PelRunOpEntry& e, uint8_t* d, const uint8_t* s, int t, int k) {
  // The factor k is wrapped in alphaRunOp for both kinds of function, while t reaches only
  // translucent ones, since an opaque function takes no stored alpha. An entry without an opaque
  // function runs its translucent one, so one of the two must be set.
  const blit::alphaRunOp op{k};
  if (e.opaque) e.opaque(d, s, op);
  else e.translucent(d, s, t, op);
}

// ---- the step of each cell, chosen at run time ------------------------------
namespace ba = blit::alpha;
using StepFn = void (*)(uint8_t* d, const uint8_t* s, int t, int k);
using Dsts = std::tuple<ba::D24, ba::D32, ba::D32A, ba::D565, ba::D555, ba::D1555>;
// The four colour kinds a cell can have, in the order of the cell index's kind digit; kind 3 has
// no cell.
constexpr int kKinds[] = {1, 2, 4, 5};

// Decodes a flat cell index into Step's arguments: target index I / 32, kind index (I / 8) % 4,
// group (I / 2) % 4, premultiplied I % 2. For I = 100: 100 / 32 = 3 gives D565, (100 / 8) % 4 = 0
// gives kind 1, (100 / 2) % 4 = 2 gives Alpha, and 100 % 2 = 0 gives straight.
template <size_t I>
struct Cell {  // I = ((target * 4 + kind) * 4 + group) * 2 + premul
  using Step = ba::Step<std::tuple_element_t<I / 32, Dsts>, kKinds[(I / 8) % 4], AlphaGroup((I / 2) % 4), bool(I % 2)>;
  // These adapters give both steps the StepFn signature so they can share one table; the opaque
  // one drops t.
  static void opaque(uint8_t* d, const uint8_t* s, int, int k) { Step::opaque(d, s, k); }
  static void translucent(uint8_t* d, const uint8_t* s, int t, int k) { Step::translucent(d, s, t, k); }
};
// Expands the index pack into one pair of step pointers per cell, which instantiates Cell<I> for
// every I, including cells that no named entry uses.
template <size_t... I>
constexpr std::array<std::pair<StepFn, StepFn>, sizeof...(I)> stepsOf(std::index_sequence<I...>) {
  return {std::pair<StepFn, StepFn>{&Cell<I>::opaque, &Cell<I>::translucent}...};
}
const auto kSteps = stepsOf(std::make_index_sequence<192>());

// Recomputes the cell index from the entry's own fields, so the table fields, not the name, decide
// which step the entry is compared with. colorKind must be one of kKinds for the scan to stop.
StepFn stepOf(const PelRunOpEntry& e) {
  int kind = 0;
  while (kKinds[kind] != e.colorKind) ++kind;
  // This inverts the decoding in Cell. For an A8R8G8B8 entry (target index 2) of colour kind 4
  // (index 2), group AlphaK (3), straight: ((2 * 4 + 2) * 4 + 3) * 2 + 0 = 86, and 86 decodes back
  // to D32A, kind 4, AlphaK, straight.
  const auto& p = kSteps[size_t((((e.targetKind - 1) * 4 + kind) * 4 + int(e.group)) * 2 + int(e.premultiplied))];
  // Picks the adapter that matches the function the entry fills, so the step is called the same
  // way run() calls the entry.
  return e.opaque ? p.first : p.second;
}

// ---- sample pels -------------------------------------------------------------
// Little-endian: the target pel's bytes (a word target uses the low two, the
// rest must stay), the colour pel's bytes (B, G, R[, x] or the word).
const uint32_t kTargets[] = {0x00000000, 0xFFFFFFFF, 0x4D013264, 0xC8108421, 0x00FF7C1F};
// The same five values feed every colour kind. 3-byte kinds read the low three bytes, 16-bit kinds
// the low word, and 4-byte kinds all four.
const uint32_t kColors[] = {0xFFFFFFFF, 0x9A563412, 0x07FF8000, 0x0009294E, 0x00000000};
// Stored alpha bytes run from 1 to 254 and straddle 127/128, where the A1R5G5B5 model sets bit 15
// (e >= 128). A premultiplied alpha a = 255 - t is then never 0, so the model's transparent early
// return is not reached by these samples.
const int kAlphas[] = {1, 100, 127, 128, 200, 254};
// The factors include 0 and 256, the ends the model treats apart. An opaque AlphaK pel at k 256
// takes the colour outright instead of (q * k + v * (255 - k)) >> 8.
const int kFactors[] = {0, 77, 128, 255, 256};

// Splits v low byte first, matching the little-endian layout of the sample and example tables.
void bytesOf(uint32_t v, uint8_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}
// Prints byte 3 first, so a buffer reads as the same 32-bit hex value as the table literals; 8
// digits and the terminator fit in s.
std::string hex(const uint8_t b[4]) {
  char s[16];
  std::snprintf(s, sizeof s, "%02X%02X%02X%02X", b[3], b[2], b[1], b[0]);
  return s;
}

// Calls fn on every sample; fn(target, colour, t, k) checks one case.
template <class Fn>
void forSamples(const Fn& fn) {
  // 5 targets × 5 colours × 6 alphas × 5 factors give 750 calls, always in the same order.
  for (uint32_t tv : kTargets)
    for (uint32_t cv : kColors)
      for (int t : kAlphas)
        for (int k : kFactors) fn(tv, cv, t, k);
}

// ---- tests -------------------------------------------------------------------

TEST(AlphaPelNames, EveryNameIsInTheTableExactlyOnce) {
  // Equal counts, each listed name found once and each table name listed together make kNamed and
  // kPelRunOps the same set of names.
  const int expected = int(std::size(kNamed));
  EXPECT_EQ(blit::kPelRunOpCount, expected);
  for (const Named& n : kNamed) {
    int seen = 0;
    // Counts matches rather than stopping at the first, so a name repeated in the table gives seen
    // 2 and fails.
    for (int i = 0; i < blit::kPelRunOpCount; ++i) seen += std::string(n.name) == blit::kPelRunOps[i].name;
    EXPECT_EQ(seen, 1) << n.name;
  }
  // The reverse direction catches a table name that kNamed lacks.
  for (int i = 0; i < blit::kPelRunOpCount; ++i) {
    bool listed = false;
    for (const Named& n : kNamed) listed |= std::string(n.name) == blit::kPelRunOps[i].name;
    EXPECT_TRUE(listed) << blit::kPelRunOps[i].name;
  }
}

// Each operator the kernels need must appear in kPelOps exactly once; the table may hold other
// names too.
TEST(AlphaPelNames, BlitterOperatorsTheKernelsUseAreNamed) {
  for (const char* name : kBlitterOps) {
    int seen = 0;
    for (int i = 0; i < blit::kPelOpCount; ++i) seen += std::string(name) == blit::kPelOps[i].name;
    EXPECT_EQ(seen, 1) << name;
  }
}

TEST(AlphaPelNames, EachEntryIsTheStepOfItsCell) {
  for (const Named& n : kNamed) {
    const PelRunOpEntry* e = find(n.name);
    ASSERT_NE(e, nullptr) << n.name;
    // An RGB operation must be registered under the R8G8B8 kind, whichever 3- or 4-byte target it
    // later serves.
    EXPECT_EQ(e->targetKind, n.target == Rgb ? pel_FMT_R8G8B8 : n.target) << n.name;
    if (n.source == Rgb) EXPECT_TRUE(e->colorKind == 1 || e->colorKind == 2) << n.name;
    else EXPECT_EQ(e->colorKind, n.source) << n.name;
    EXPECT_EQ(e->group, n.group) << n.name;
    EXPECT_EQ(e->premultiplied, n.premul) << n.name;
    // Exactly one of the two function pointers must be set, and which one must agree with the
    // class in kNamed.
    EXPECT_EQ(e->opaque != nullptr, n.cls == OP) << n.name;
    EXPECT_EQ(e->translucent != nullptr, n.cls == TR) << n.name;
    // Both run and stepOf need one pointer set; an entry with neither has already failed the
    // checks above.
    if (!e->opaque && !e->translucent) continue;

    const StepFn step = stepOf(*e);
    // Reports are limited to three per entry: the first mismatch fails the test, and later ones
    // are counted without a message.
    int wrong = 0;
    forSamples([&](uint32_t tv, uint32_t cv, int t, int k) {
      uint8_t byName[4], byStep[4], c[4];
      // Both buffers start from the same four bytes, so guard bytes past a 2- or 3-byte pel stay
      // equal unless one side writes there.
      bytesOf(tv, byName), bytesOf(tv, byStep), bytesOf(cv, c);
      run(*e, byName, c, t, k);
      step(byStep, c, t, k);
      // All four bytes are compared whatever the pel size, so a write past the pel shows up as a
      // mismatch.
      if (std::memcmp(byName, byStep, 4) != 0 && wrong++ < 3)
        ADD_FAILURE() << n.name << " target " << std::hex << tv << " colour " << cv << std::dec << " t " << t
                      << " k " << k << ": " << hex(byName) << " by name, " << hex(byStep) << " by step";
    });
  }
}

// Against the per-pel model: an Rgb target is checked as R8G8B8 and
// X8R8G8B8 and, for the opaque operations, which the A8R8G8B8 kernels use
// too, as A8R8G8B8; an Rgb source as colour kinds 1 and 2.
TEST(AlphaPelNames, EachOperationFollowsTheRuleOfItsCell) {
  for (const Named& n : kNamed) {
    const PelRunOpEntry* e = find(n.name);
    ASSERT_NE(e, nullptr) << n.name;
    // A zero target is expanded to the kinds it serves. A8R8G8B8 joins only for the opaque RGB
    // entries, which are Add and AlphaK; for those the model leaves an A8R8G8B8 byte 3 unchanged.
    std::vector<int> targets = {n.target};
    if (n.target == Rgb) {
      targets = {pel_FMT_R8G8B8, pel_FMT_X8R8G8B8};
      if (n.cls == OP) targets.push_back(pel_FMT_A8R8G8B8);
    }
    // Kinds 1 and 2 both widen from bytes 0-2 in the model, so one RGB entry is checked against
    // either.
    const std::vector<int> sources = n.source == Rgb ? std::vector<int>{1, 2} : std::vector<int>{n.source};
    for (int target : targets)
      for (int source : sources) {
        int wrong = 0;
        forSamples([&](uint32_t tv, uint32_t cv, int t, int k) {
          uint8_t got[4], want[4], c[4];
          bytesOf(tv, got), bytesOf(tv, want), bytesOf(cv, c);
          // Builds a one-pel decode from the sample. Its class comes from the table, so the model
          // takes the same opaque or translucent branch as the entry; t is the stored alpha, and
          // the colour bytes are used in place.
          alpharef::DecodedPel p;
          p.cls = n.cls, p.t = t, p.color = c;
          run(*e, got, c, t, k);
          // The model writes only TargetBytes(target) bytes of want and leaves the rest equal to
          // tv, as in got. The group is passed by its integer value.
          alpharef::Pel(target, source, alpharef::Group(int(n.group)), n.premul, p, k, want);
          if (std::memcmp(got, want, 4) != 0 && wrong++ < 3)
            ADD_FAILURE() << n.name << " as target " << target << " colour kind " << source << " target " << std::hex
                          << tv << " colour " << cv << std::dec << " t " << t << " k " << k << ": " << hex(got)
                          << ", want " << hex(want);
        });
      }
  }
}

// Worked examples, called by name. Target and colour as little-endian bytes
// (B, G, R[, A] or the 16-bit word); t is unused by opaque operations.
struct Example {
  const char* what;
  const char* name;
  // Colour bytes, low byte first. A 3-byte kind reads the low three, a 16-bit kind the low word,
  // and a 4-byte kind all four.
  uint32_t color;
  int t, k;
  // Target bytes before and after, low byte first. All four bytes are compared, so the upper half
  // of a 16-bit target must stay as given.
  uint32_t before, after;
};
// AlphaK with a 200 and k 128 over alpha 0 works out as follows: o = (200 * 128) >> 8 = 100, each
// channel is (255 * 100 + 0 * 155) >> 8 = 99 = 0x63, and byte 3 is ((0 * 155) >> 8) + 100 = 0x64.
// Over alpha 255, byte 3 is ((255 * 155) >> 8) + 100 = 154 + 100 = 254 = 0xFE.
const Example kExamples[] = {
    {"565 white widens to 248, 252, 248", "pelRunAdd565ToRgb", 0xFFFF, 9, 0, 0, 0xF8FCF8},
    {"AlphaK k 0 lowers each channel by 1", "pelRunAlphaKOpaque555ToRgb", 0x7FFF, 0, 0, 0x013264, 0x003163},
    {"opaque AlphaK k 0 keeps byte 3", "pelRunAlphaKOpaque565ToRgb", 0xFFFF, 0, 0, 0x4D013264, 0x4D003163},
    {"opaque AlphaK k 128 white over black", "pelRunAlphaKOpaque32ToRgb", 0xFFFFFFFF, 0, 128, 0x09000000,
     0x097F7F7F},
    {"AlphaK k 0 lowers byte 3 by 1", "pelRunAlphaK565To32A", 0xFFFF, 90, 0, 0x4D013264, 0x4C003163},
    {"AlphaK a 200 k 128 over alpha 0", "pelRunAlphaK24To32A", 0xFFFFFF, 200, 128, 0, 0x64636363},
    {"AlphaK a 200 k 128 over alpha 255", "pelRunAlphaK24To32A", 0xFFFFFF, 200, 128, 0xFF000000, 0xFE636363},
    {"premultiplied AlphaK t 55 q 200 k 128", "pelRunAlphaK24To32APremul", 0xC8C8C8, 55, 128, 0, 0x64646464},
    {"premultiplied Add t 127 q 64 over 100", "pelRunAddRgbTo32APremul", 0x404040, 127, 0, 0x64646464,
     0xE4E4E4E4},
    {"Add raises byte 3 by the alpha", "pelRunAdd24To32A", 0, 100, 0, 0x32000000, 0x96000000},
    {"Add saturates byte 3", "pelRunAdd24To32A", 0, 100, 0, 0xC8000000, 0xFF000000},
    {"Alpha a 128 of 565 white over white", "pelRunAlpha565To565", 0xFFFF, 128, 0, 0xFFFF, 0xF7DE},
    {"AlphaK a 200 k 128 red 31 over 0", "pelRunAlphaKRgbTo565", 0xFF0000, 200, 128, 0, 0x6000},
    {"premultiplied Alpha t 155 red 78 over 31", "pelRunAlphaRgbTo565Premul", 0x4E0000, 155, 0, 0xF800, 0xD800},
    {"Add saturates red and green, alpha unused", "pelRunAdd24To565", 0x786400, 7, 0, 0xA500, 0xFFE0},
    {"premultiplied Copy of red field 9 at a 100", "pelRunCopy555To555Premul", 0x2400, 155, 0, 0x8000, 0xDC00},
    {"Alpha a 128 of 0x7FFF over 0xFFFF", "pelRunAlpha555To555", 0x7FFF, 128, 0, 0xFFFF, 0xFBDE},
    {"opaque AlphaK k 0 over 0xFFFF", "pelRunAlphaKOpaqueRgbTo555", 0x030201, 0, 0, 0xFFFF, 0xFBDE},
    {"AlphaK k 0 over 0xFFFF", "pelRunAlphaKRgbTo555", 0x030201, 100, 0, 0xFFFF, 0xFBDE},
    {"Alpha a 128 sets bit 15, 31 over 0 gives 15", "pelRunAlpha555To1555", 0x7FFF, 128, 0, 0, 0xBDEF},
    {"Alpha a 128, 31 over 31 gives 30", "pelRunAlpha555To1555", 0x7FFF, 128, 0, 0x7FFF, 0xFBDE},
    {"Alpha a 100 keeps a set bit 15", "pelRunAlpha24To1555", 0, 100, 0, 0x8000, 0x8000},
    {"Alpha a 100 keeps a clear bit 15", "pelRunAlpha24To1555", 0, 100, 0, 0, 0},
    {"premultiplied Alpha t 155 q5 9 over 31", "pelRunAlpha555To1555Premul", 0x2529, 155, 0, 0x7FFF, 0x6F7B},
    {"AlphaK a 200 k 128 keeps bit 15 clear", "pelRunAlphaK24To1555", 0, 200, 128, 0, 0},
    {"AlphaK a 200 k 256 sets bit 15", "pelRunAlphaK24To1555", 0, 200, 256, 0, 0x8000},
    {"opaque AlphaK k 0 lowers fields, keeps bit 15", "pelRunAlphaKOpaque565To1555", 0xFFFF, 0, 0, 0xFFFF, 0xFBDE},
    {"Add alpha 127 leaves bit 15 clear", "pelRunAdd24To1555", 0, 127, 0, 0, 0},
    {"Add alpha 128 sets bit 15", "pelRunAdd24To1555", 0, 128, 0, 0, 0x8000},
    {"Add green 128 over field 16 saturates", "pelRunAdd24To1555", 0x008000, 1, 0, 0x0200, 0x03E0},
    {"opaque Add of black leaves the pel", "pelRunAddOpaque32To1555", 0xFF000000, 0, 0, 0x8421, 0x8421},
};

TEST(AlphaPelNames, WorkedExamples) {
  for (const Example& x : kExamples) {
    const PelRunOpEntry* e = find(x.name);
    ASSERT_NE(e, nullptr) << x.name;
    uint8_t d[4], c[4], want[4];
    bytesOf(x.before, d), bytesOf(x.color, c), bytesOf(x.after, want);
    // x.t is passed to opaque entries too; run drops it for them.
    run(*e, d, c, x.t, x.k);
    // Compares hex strings of all four bytes, so a failure prints both values as readable words.
    EXPECT_EQ(hex(d), hex(want)) << x.what << " (" << x.name << ")";
  }
}

// The functions themselves, called directly.
TEST(AlphaPelNames, CallableByName) {
  // Bytes 0-2 are black and byte 3 holds alpha 9.
  uint8_t pel[4] = {0, 0, 0, 9};
  const uint8_t white[3] = {255, 255, 255};
  // o = (200 * 128) >> 8 = 100, so each colour byte becomes (255 * 100) >> 8 = 99 and byte 3
  // becomes ((9 * 155) >> 8) + 100 = 5 + 100 = 105.
  pelRunAlphaK24To32A(pel, white, 200, blit::alphaRunOp{128});
  EXPECT_EQ(pel[0], 99);
  EXPECT_EQ(pel[2], 99);
  EXPECT_EQ(pel[3], 105);

  // 0x8000 as a little-endian word: only bit 15 is set.
  uint8_t word[2] = {0x00, 0x80};
  const uint8_t black[4] = {0, 0, 0, 255};
  // Uses a default alphaRunOp; an opaque function takes no stored alpha.
  pelRunAddOpaque32To555(word, black, blit::alphaRunOp{});
  // Adding black changes no field, so the high byte keeps only bit 15.
  EXPECT_EQ(word[1], 0x80);
}

}  // namespace
