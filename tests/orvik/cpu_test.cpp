/*
 * Checks processor detection two ways: against the real CPUID instruction on the running machine,
 * and against FakeCpu, a scripted processor that the kFakeProbes lambdas read and that CpuInfo
 * uses in place of the native probes. Each CpuDetection test starts from a fresh FakeCpu through
 * SetUp or makeCpu and then changes single fields so that one probe answers differently. Loops
 * call SetUp or makeCpu again because g_cpu is shared and its counter advances on every read.
 * Later sections cover vendor lookup, TSC frequency measurement against the fake reference
 * counter, the cycle-clock source choice and its tick-to-millisecond conversion, BasicTimer on a
 * static fake clock, and the AVX2 check with an injected XCR0 reader.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cpuid.h>
#include <cstring>
#include <map>
#include <string>
#include <xmmintrin.h>

#include "orvik/cpu_info.h"
#include "orvik/cycle_clock.h"
#include "orvik/timer.h"
#include "platform/fault_trap.h"

using orvik::CpuidEntry;
using orvik::CpuInfo;
using orvik::CpuProbes;

namespace {

// Built during static construction, as the framework's first timer does,
// before any test can replace a clock.
const CpuInfo& g_early = orvik::cpuInfo();

// ---------------------------------------------------------------------------
// A made-up processor behind the probe table.

struct FakeCpu {
  // The flag-toggle probe answers ac for bit 18 and id for any other bit, so id decides bit 21
  // here. fpuInit is what the FPU-after-FNINIT probe reports.
  bool ac = true, id = true, cyrix = false, fpuInit = true;
  std::map<uint32_t, CpuidEntry> leaves;
  // makeCpu sets this to leaf 1, so leaf 0x80000000 returns the leaf-1 signature in eax. That
  // value lacks bit 31, so no extended leaves are read.
  CpuidEntry unknown;  // answer to a leaf not in the map
  // Each *Faults flag makes its probe execute __builtin_trap, which detection has to survive.
  // sseDivFaults starts true, matching the native system, where the unmasked divide faults.
  bool cpuidFaults = false, tscFaults = false, sseAddFaults = false, sseDivFaults = true;
  // counter is the reference counter. Each read adds counterStep to it, and counterFrequency is
  // its rate in ticks per second.
  int64_t counter = 0, counterStep = 1000, counterFrequency = 1'000'000'000;
  // The fake TSC is counter × this. With the defaults the TSC runs at 1,000,000,000 × 3 =
  // 3,000,000,000 per second.
  uint64_t tscPerCounterTick = 3;
};
// All probe lambdas read this one object. Tests reset it by assigning a fresh FakeCpu, not by
// constructing a new one.
FakeCpu g_cpu;

// The lambdas are given positionally: flag toggle, Cyrix division test, CPUID leaf, FPU after
// init, TSC read, SSE addition, SSE divide by zero, reference counter read and reference
// frequency.
const CpuProbes kFakeProbes{
    [](unsigned bit) { return bit == 18 ? g_cpu.ac : g_cpu.id; },
    [] { return g_cpu.cyrix; },
    [](uint32_t leaf) {
      // A trap here makes the whole table read fail. FaultingProbesLeaveTheirFlagsClear expects no
      // table in that case, with kFpu coming from FNINIT.
      if (g_cpu.cpuidFaults) __builtin_trap();
      auto it = g_cpu.leaves.find(leaf);
      // Any leaf that is not in the map answers with g_cpu.unknown.
      return it == g_cpu.leaves.end() ? g_cpu.unknown : it->second;
    },
    [] { return g_cpu.fpuInit; },
    [] {
      if (g_cpu.tscFaults) __builtin_trap();
      // Reading the TSC does not advance the counter. The TSC moves only when the reference
      // counter probe is called.
      return static_cast<uint64_t>(g_cpu.counter) * g_cpu.tscPerCounterTick;
    },
    [] {
      if (g_cpu.sseAddFaults) __builtin_trap();
    },
    [] {
      if (g_cpu.sseDivFaults) __builtin_trap();
    },
    [] { return g_cpu.counter += g_cpu.counterStep; },
    [] { return g_cpu.counterFrequency; },
};

// Packs the 12 vendor characters in CPUID's register order ebx, edx, ecx, and leaves out the
// terminating NUL. eax is the highest basic leaf.
CpuidEntry vendorLeaf(const char (&text)[13], uint32_t maxBasic) {
  CpuidEntry e;
  e.eax = maxBasic;
  std::memcpy(&e.ebx, text, 4);
  std::memcpy(&e.edx, text + 4, 4);
  std::memcpy(&e.ecx, text + 8, 4);
  return e;
}

// The leaf-1 edx bits these tests set to drive the FPU, TSC, SYSENTER, FXSR and SSE decisions.
constexpr uint32_t kFpuBit = 1u << 0, kTscBit = 1u << 4, kSepBit = 1u << 11, kFxsrBit = 1u << 24,
                   kSseBit = 1u << 25;

// Leaf-1 eax layout: family in bits 8–11, model in bits 4–7 and stepping in bits 0–3. For example,
// signature(6, 15, 1) = 0x6F1. Each part must be below 16.
uint32_t signature(uint32_t family, uint32_t model, uint32_t stepping) {
  return family << 8 | model << 4 | stepping;
}

// Sets up an Intel-like processor with leaves 0 and 1 and no extended ones.
void makeCpu(const char (&vendor)[13], uint32_t leaf1Eax, uint32_t leaf1Edx) {
  // Reset every field to its default, including the counter and the fault switches.
  g_cpu = FakeCpu{};
  g_cpu.leaves[0] = vendorLeaf(vendor, 1);
  // The fields are given as eax, ebx, edx, ecx, the same {a, b, d, c} order the native test uses,
  // so the third value is edx.
  g_cpu.leaves[1] = CpuidEntry{leaf1Eax, 0x11, leaf1Edx, 0x22};
  g_cpu.unknown = g_cpu.leaves[1];
}

// FullProbeOfAModernProcessor expects these bits to become kFpu, kTsc, kSysenter and kSse.
// kSseDivNoFault comes only from the probe.
constexpr uint32_t kAllEdx = kFpuBit | kTscBit | kSepBit | kFxsrBit | kSseBit;

class CpuDetection : public ::testing::Test {
 protected:
  // Family 6 model 15 lies outside the early family-6 range that loses kSysenter, so every edx bit
  // counts.
  void SetUp() override { makeCpu("GenuineIntel", signature(6, 15, 1), kAllEdx); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Detection on this machine.

TEST(CpuNative, TableMatchesTheInstruction) {
  const CpuInfo& cpu = orvik::cpuInfo();
  // Same address as the object built during static construction, so cpuInfo() detects only once
  // and keeps the result.
  EXPECT_EQ(&cpu, &g_early);
  ASSERT_TRUE(cpu.cpuid);
  unsigned a, b, c, d;
  // Leaf 0 holds the vendor text in ebx, edx, ecx order, which is why the copies below take b, d,
  // c.
  __cpuid_count(0, 0, a, b, c, d);
  char vendor[12];
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  EXPECT_EQ(cpu.cpuid->VendorText(), std::string(vendor, 12));
  EXPECT_EQ(cpu.cpuid->basic[0], (CpuidEntry{a, b, d, c}));
  // The table caps maxBasic at 255. The fake test with an absurd highest leaf shows the same cap.
  EXPECT_EQ(cpu.cpuid->maxBasic, std::min(a, 255u));
  // basic holds leaves 0 through maxBasic.
  EXPECT_EQ(cpu.cpuid->basic.size(), cpu.cpuid->maxBasic + 1);
  EXPECT_EQ(cpu.VendorIndex(), orvik::cpuVendorIndex(std::string(vendor, 12)));

  // The brand string leaves are the same on every processor.
  if (cpu.cpuid->maxExtended >= 0x80000004u) {
    for (unsigned leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
      __cpuid_count(leaf, 0, a, b, c, d);
      ASSERT_NE(cpu.cpuid->Leaf(leaf), nullptr);
      EXPECT_EQ(*cpu.cpuid->Leaf(leaf), (CpuidEntry{a, b, d, c})) << std::hex << leaf;
    }
  }
}

TEST(CpuNative, ClassFlagsAndFrequencyOfAnX86_64Machine) {
  const CpuInfo& cpu = orvik::cpuInfo();
  EXPECT_EQ(cpu.cpuClass, 4);  // the alignment-check bit toggles
  EXPECT_EQ(cpu.vendorHint, -1);
  EXPECT_TRUE(cpu.Has(CpuInfo::kFpu));
  EXPECT_TRUE(cpu.Has(CpuInfo::kTsc));
  EXPECT_TRUE(cpu.Has(CpuInfo::kSse));
  // The system delivers unmasked SSE exceptions as a fault.
  EXPECT_FALSE(cpu.Has(CpuInfo::kSseDivNoFault));
  // This is only a sanity range, 100 MHz to 10 GHz, not an exact value.
  EXPECT_GT(cpu.tscFrequency, 100'000'000u);
  EXPECT_LT(cpu.tscFrequency, 10'000'000'000u);

  // With kTsc set, the clock source is the time stamp, and its frequency is the one detection
  // measured.
  EXPECT_EQ(orvik::cycleSource().source, orvik::CycleSource::TimeStamp);
  EXPECT_EQ(orvik::cycleFrequency(), cpu.tscFrequency);
}

TEST(CpuNative, ProbesLeaveTheFloatingPointControlsAsTheyWere) {
  // The divide-by-zero probe faults; its fault must not leak the probe's
  // MXCSR nor reset the caller's.
  const unsigned csr = _mm_getcsr();
  const int round = std::fegetround();
  _mm_setcsr((csr | 0x8000u) & ~0x3Fu);  // flush-to-zero on, status clear
  std::fesetround(FE_TOWARDZERO);
  // The probe may raise exception status bits, so only the control bits, those above 0x3F, are
  // compared afterwards.
  const unsigned before = _mm_getcsr();
  // Native probes with only the CPUID option, so no frequency measurement runs.
  CpuInfo here(-1, CpuInfo::kOptCpuid);
  EXPECT_FALSE(here.Has(CpuInfo::kSseDivNoFault));
  EXPECT_EQ(_mm_getcsr() & ~0x3Fu, before & ~0x3Fu);
  EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
  _mm_setcsr(csr);
  std::fesetround(round);
}

TEST(CpuNative, NativeProbes) {
  const CpuProbes& p = CpuProbes::Native();
  EXPECT_TRUE(p.canToggleFlag(18));
  EXPECT_TRUE(p.canToggleFlag(21));
  EXPECT_TRUE(p.fpuAfterInit());
  // Flags after a division are undefined on processors with CPUID; the test
  // only has to be harmless.
  (void)p.cyrixDivision();
  // run_trapping_faults returns true when the call completes and false when it faults.
  EXPECT_TRUE(plat::run_trapping_faults([&] { p.sseAdd(); }));
  EXPECT_FALSE(plat::run_trapping_faults([&] { p.sseDivideByZeroUnmasked(); }));
  const uint64_t t0 = p.readTsc();
  // Two reads in a row on the same thread must not go backwards.
  EXPECT_GE(p.readTsc(), t0);
}

// ---------------------------------------------------------------------------
// Detection driven by made-up processors.

TEST_F(CpuDetection, FullProbeOfAModernProcessor) {
  // The divide probe now completes, so kSseDivNoFault joins the flags.
  g_cpu.sseDivFaults = false;
  CpuInfo cpu(-1, CpuInfo::kOptCpuid | CpuInfo::kOptFrequency, kFakeProbes);
  EXPECT_EQ(cpu.cpuClass, 4);
  EXPECT_EQ(cpu.vendorHint, -1);
  EXPECT_EQ(cpu.VendorIndex(), 0);
  EXPECT_EQ(cpu.flags, CpuInfo::kFpu | CpuInfo::kTsc | CpuInfo::kSysenter | CpuInfo::kSse |
                           CpuInfo::kSseDivNoFault);
  // 3,000,000,000 = counterFrequency 1,000,000,000 × tscPerCounterTick 3.
  EXPECT_EQ(cpu.tscFrequency, 3'000'000'000u);
  ASSERT_TRUE(cpu.cpuid);
  EXPECT_EQ(cpu.cpuid->maxBasic, 1u);
  EXPECT_EQ(cpu.cpuid->maxExtended, 0u);  // 0x80000000 answers like leaf 1
  EXPECT_EQ(cpu.cpuid->VendorText(), "GenuineIntel");
}

TEST_F(CpuDetection, DetectionThreadGivesTheSameResult) {
  // Processor 0, and a processor that does not exist: binding is best
  // effort, so detection runs in both.
  CpuInfo here(-1, 3, kFakeProbes);
  // 1 << 20 names a processor that does not exist.
  for (int processor : {0, 1 << 20}) {
    // Reset before each run because the previous detection advanced the shared counter.
    SetUp();
    CpuInfo there(processor, 3, kFakeProbes);
    EXPECT_EQ(there.cpuClass, here.cpuClass);
    EXPECT_EQ(there.flags, here.flags);
    EXPECT_EQ(there.tscFrequency, here.tscFrequency);
    ASSERT_TRUE(there.cpuid);
    EXPECT_EQ(there.cpuid->basic, here.cpuid->basic);
  }
}

TEST_F(CpuDetection, WithoutAlignmentCheckItIsClass3WithoutCpuid) {
  g_cpu.ac = false;
  g_cpu.cyrix = true;  // not asked: the Cyrix test belongs to class 4
  CpuInfo cpu(-1, 3, kFakeProbes);
  EXPECT_EQ(cpu.cpuClass, 3);
  EXPECT_EQ(cpu.vendorHint, -1);
  EXPECT_FALSE(cpu.cpuid);
  // With no table, the FPU flag can come only from the FNINIT probe, which answers true by
  // default.
  EXPECT_EQ(cpu.flags, CpuInfo::kFpu);  // from FNINIT
  // There is no table, so there is no kTsc, and the frequency falls back to the default.
  EXPECT_EQ(cpu.tscFrequency, CpuInfo::kDefaultTscFrequency);
  EXPECT_EQ(cpu.VendorIndex(), -1);
}

TEST_F(CpuDetection, Class4WithoutCpuidRunsTheCyrixTest) {
  g_cpu.id = false;
  for (bool cyrix : {false, true}) {
    for (bool fpu : {false, true}) {
      g_cpu.cyrix = cyrix;
      g_cpu.fpuInit = fpu;
      CpuInfo cpu(-1, 3, kFakeProbes);
      EXPECT_EQ(cpu.cpuClass, 4);
      // 2 is the index that cpuVendorIndex gives "CyrixInstead", so the division test stands in
      // for the vendor text.
      EXPECT_EQ(cpu.vendorHint, cyrix ? 2 : -1);
      EXPECT_EQ(cpu.VendorIndex(), cyrix ? 2 : -1);
      EXPECT_FALSE(cpu.cpuid);
      // Without CPUID, fpuInit alone decides kFpu.
      EXPECT_EQ(cpu.flags, fpu ? CpuInfo::kFpu : 0);
    }
  }
}

TEST_F(CpuDetection, OptionsDecideTableAndMeasurement) {
  // Option 0 builds no table and measures nothing. kOptCpuid builds the table but leaves the
  // frequency at 0. kOptFrequency alone also builds the table and measures 3,000,000,000.
  struct Case {
    unsigned options;
    bool table;
    uint64_t frequency;
  } cases[] = {
      {0, false, 0},
      {CpuInfo::kOptCpuid, true, 0},
      {CpuInfo::kOptFrequency, true, 3'000'000'000u},
  };
  for (const Case& c : cases) {
    SetUp();
    g_cpu.fpuInit = false;  // tells the FNINIT path from the CPUID path
    CpuInfo cpu(-1, c.options, kFakeProbes);
    EXPECT_EQ(bool(cpu.cpuid), c.table) << c.options;
    EXPECT_EQ(cpu.Has(CpuInfo::kFpu), c.table) << c.options;
    EXPECT_EQ(cpu.Has(CpuInfo::kTsc), c.table) << c.options;
    // 0 means the frequency was not measured. The default constant is used only when a measurement
    // was attempted and failed.
    EXPECT_EQ(cpu.tscFrequency, c.frequency) << c.options;
  }
}

TEST_F(CpuDetection, FaultingProbesLeaveTheirFlagsClear) {
  g_cpu.tscFaults = true;
  g_cpu.sseAddFaults = true;
  g_cpu.sseDivFaults = true;
  CpuInfo cpu(0, 3, kFakeProbes);  // faults trapped on the detection thread
  // kFpu and kSysenter come straight from leaf-1 bits. kTsc and both SSE flags need probes that
  // trapped here. Without kTsc the frequency stays at the default.
  EXPECT_EQ(cpu.flags, CpuInfo::kFpu | CpuInfo::kSysenter);
  EXPECT_EQ(cpu.tscFrequency, CpuInfo::kDefaultTscFrequency);

  SetUp();
  g_cpu.cpuidFaults = true;
  CpuInfo noTable(-1, 3, kFakeProbes);
  EXPECT_FALSE(noTable.cpuid);
  EXPECT_EQ(noTable.flags, CpuInfo::kFpu);  // by FNINIT
}

TEST_F(CpuDetection, SseProbesFollowLeaf1) {
  // kSse needs both the SSE and FXSR bits and an addition probe that does not fault.
  // kSseDivNoFault needs only the SSE bit and a divide probe that does not fault.
  struct Case {
    uint32_t edx;
    bool addFaults, divFaults;
    uint8_t expected;
  } cases[] = {
      {kSseBit | kFxsrBit, false, true, CpuInfo::kSse},
      {kSseBit | kFxsrBit, false, false, CpuInfo::kSse | CpuInfo::kSseDivNoFault},
      {kSseBit, false, false, CpuInfo::kSseDivNoFault},  // no FXSR: no addition probe
      {kFxsrBit, false, false, 0},                          // no SSE: no probe at all
  };
  for (const Case& c : cases) {
    // Family 15 with a different vendor text keeps the early family-6 SYSENTER rule out of these
    // cases.
    makeCpu("AuthenticAMD", signature(15, 1, 1), c.edx);
    g_cpu.sseAddFaults = c.addFaults;
    g_cpu.sseDivFaults = c.divFaults;
    CpuInfo cpu(-1, CpuInfo::kOptCpuid, kFakeProbes);
    EXPECT_EQ(cpu.flags, c.expected) << std::hex << c.edx;
  }
}

TEST_F(CpuDetection, SysenterIsDeniedToEarlyFamily6Intel) {
  // In the cases below, SYSENTER is denied only to family 6 models 1 and 2 at steppings below 3
  // with the first vendor text. Model 3, stepping 3, family 5 and the other vendor keep it.
  struct Case {
    const char* vendor;
    uint32_t family, model, stepping;
    bool sysenter;
  } cases[] = {
      {"GenuineIntel", 6, 1, 1, false}, {"GenuineIntel", 6, 2, 2, false},
      {"GenuineIntel", 6, 3, 1, true},  {"GenuineIntel", 6, 1, 3, true},
      {"GenuineIntel", 5, 1, 1, true},  {"AuthenticAMD", 6, 1, 1, true},
  };
  for (const Case& c : cases) {
    char vendor[13];
    // makeCpu takes a reference to a 13-character array, so each 12-character text plus its NUL is
    // copied into one first.
    std::memcpy(vendor, c.vendor, 13);
    makeCpu(reinterpret_cast<const char(&)[13]>(vendor), signature(c.family, c.model, c.stepping),
            kSepBit);
    CpuInfo cpu(-1, CpuInfo::kOptCpuid, kFakeProbes);
    EXPECT_EQ(cpu.Has(CpuInfo::kSysenter), c.sysenter)
        << c.vendor << " " << c.family << "/" << c.model << "/" << c.stepping;
  }
}

TEST_F(CpuDetection, ExtendedLeaves) {
  // No extended leaves when 0x80000000 lacks bit 31.
  g_cpu.leaves[0x80000000u] = CpuidEntry{4, 0, 0, 0};
  // eax 4 lacks bit 31, so no extended leaf is read.
  EXPECT_EQ(CpuInfo(-1, 1, kFakeProbes).cpuid->maxExtended, 0u);

  // A proper range is read in full.
  g_cpu.leaves[0x80000000u] = CpuidEntry{0x80000004u, 0, 0, 0};
  g_cpu.leaves[0x80000004u] = CpuidEntry{1, 2, 3, 4};
  {
    CpuInfo cpu(-1, 1, kFakeProbes);
    ASSERT_EQ(cpu.cpuid->maxExtended, 0x80000004u);
    // extended holds leaves 0x80000000 through 0x80000004, which makes 5 entries.
    ASSERT_EQ(cpu.cpuid->extended.size(), 5u);
    EXPECT_EQ(*cpu.cpuid->Leaf(0x80000004u), (CpuidEntry{1, 2, 3, 4}));
    // Leaves past maxExtended, or past maxBasic (1 here), give nullptr rather than an entry.
    EXPECT_EQ(cpu.cpuid->Leaf(0x80000005u), nullptr);
    EXPECT_EQ(cpu.cpuid->Leaf(2), nullptr);
  }

  // Absurd highest leaves are read only up to 256 leaves each.
  g_cpu.leaves[0] = vendorLeaf("GenuineIntel", 0x7FFFFFFFu);
  g_cpu.leaves[0x80000000u] = CpuidEntry{0xFFFFFFFFu, 0, 0, 0};
  {
    CpuInfo cpu(-1, 1, kFakeProbes);
    EXPECT_EQ(cpu.cpuid->maxBasic, 255u);
    EXPECT_EQ(cpu.cpuid->basic.size(), 256u);
    EXPECT_EQ(cpu.cpuid->maxExtended, 0x800000FFu);
    EXPECT_EQ(cpu.cpuid->extended.size(), 256u);
  }
}

TEST_F(CpuDetection, OnlyLeaf0MeansNoLeaf1Features) {
  g_cpu.leaves.erase(1);
  g_cpu.leaves[0] = vendorLeaf("GenuineIntel", 0);
  // Unknown leaves now answer like leaf 0, whose eax is 0, so there is no extended range either.
  g_cpu.unknown = g_cpu.leaves[0];
  CpuInfo cpu(-1, 3, kFakeProbes);
  ASSERT_TRUE(cpu.cpuid);
  EXPECT_EQ(cpu.cpuid->basic.size(), 1u);
  // Once a table exists, kFpu comes only from leaf 1, even though the FNINIT probe would say yes.
  // Without leaf 1 there is no kTsc, so the frequency takes the default.
  EXPECT_EQ(cpu.flags, 0);
  EXPECT_EQ(cpu.tscFrequency, CpuInfo::kDefaultTscFrequency);
}

TEST(CpuVendor, IndexOfEveryKnownText) {
  const std::pair<const char*, int> cases[] = {
      {"GenuineIntel", 0}, {"AuthenticAMD", 1}, {"AMD ISBETTER", 1}, {"CyrixInstead", 2},
      {"CentaurHauls", 3}, {"UMC UMC UMC ", 4}, {"NexGenDriven", 5}, {"RiseRiseRise", 6},
      {"GenuineTMx86", 7}, {"HygonGenuine", -1}, {"GenuineInte", -1}, {"", -1},
  };
  // Only the exact 12-character texts match. Two different texts give index 1, and unknown,
  // truncated and empty texts give -1.
  for (const auto& [text, index] : cases) EXPECT_EQ(orvik::cpuVendorIndex(text), index) << text;
}

// ---------------------------------------------------------------------------
// Frequency measurement against an injected reference counter.

TEST_F(CpuDetection, FrequencyMeasurement) {
  EXPECT_EQ(orvik::measureTscFrequency(kFakeProbes), 3'000'000'000u);
  // 20 rounds of 1001 counter reads each.
  EXPECT_EQ(g_cpu.counter, 20 * 1001 * g_cpu.counterStep);

  // A slow counter over a long interval: the product exceeds 64 bits.
  g_cpu.counterStep = 1'000'000'000;
  g_cpu.tscPerCounterTick = 4;
  g_cpu.counter = 0;
  // Each counter read now spans a full second at 1,000,000,000 ticks per second, and the TSC runs
  // 4 per tick, so the result is 4,000,000,000.
  EXPECT_EQ(orvik::measureTscFrequency(kFakeProbes), 4'000'000'000u);
}

TEST_F(CpuDetection, FrequencyWithoutAUsableReference) {
  g_cpu.counterStep = 0;  // counter stands still
  // No counter ticks elapse, so there is nothing to divide by, and the default is returned.
  EXPECT_EQ(orvik::measureTscFrequency(kFakeProbes), CpuInfo::kDefaultTscFrequency);
  SetUp();
  g_cpu.counterFrequency = 0;
  // A zero reference frequency gives the default, and detection with options 3 ends up with the
  // same value.
  EXPECT_EQ(orvik::measureTscFrequency(kFakeProbes), CpuInfo::kDefaultTscFrequency);
  EXPECT_EQ(CpuInfo(-1, 3, kFakeProbes).tscFrequency, CpuInfo::kDefaultTscFrequency);
}

// ---------------------------------------------------------------------------
// Cycle clock.

TEST(CycleClock, SourceChoice) {
  using orvik::CycleSource;
  // With kTsc the time stamp wins at the given 2,500,000,000. Otherwise a positive
  // performance-counter frequency is used. A zero or negative one falls back to the tick count at
  // 1000 per second.
  struct Case {
    uint8_t flags;
    int64_t perfFrequency;
    CycleSource source;
    uint64_t frequency;
  } cases[] = {
      {CpuInfo::kTsc | CpuInfo::kFpu, 1'000'000'000, CycleSource::TimeStamp, 2'500'000'000u},
      {CpuInfo::kFpu, 1'000'000'000, CycleSource::PerfCounter, 1'000'000'000u},
      {0, 3'579'545, CycleSource::PerfCounter, 3'579'545u},
      {0, 0, CycleSource::TickCount, 1000},
      {CpuInfo::kSse, -1, CycleSource::TickCount, 1000},
  };
  for (const Case& c : cases) {
    const auto got = orvik::chooseCycleSource(c.flags, 2'500'000'000u, c.perfFrequency);
    EXPECT_EQ(got.source, c.source) << int(c.flags) << " " << c.perfFrequency;
    EXPECT_EQ(got.frequency, c.frequency) << int(c.flags) << " " << c.perfFrequency;
  }
}

TEST(CycleClock, NeverRunsBackwards) {
  // Uses whichever source this machine's detection chose.
  uint64_t last = orvik::cycleClock();
  for (int i = 0; i < 100000; ++i) {
    const uint64_t now = orvik::cycleClock();
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(CycleClock, TicksToMs) {
  const uint64_t f = orvik::cycleFrequency();
  // One second's worth of ticks is 1000 ms, and 0 ticks is 0 ms.
  EXPECT_EQ(orvik::ticksToMs(f), 1000u);
  EXPECT_EQ(orvik::ticksToMs(0), 0u);
  const struct {
    // Examples: 2,999,999 ticks at 3 GHz is just under 1 ms, so 0. 2^63 ticks at 1 GHz is
    // 9,223,372,036.854 s, which truncates to 9,223,372,036,854 ms. ~0 ticks at 1000 per second
    // gives ~0 without overflowing.
    uint64_t ticks, frequency, ms;
  } cases[] = {
      {3'000'000'000u, 3'000'000'000u, 1000},
      {2'999'999, 3'000'000'000u, 0},
      {3'000'000, 3'000'000'000u, 1},
      {~uint64_t{0}, 1000, ~uint64_t{0}},                   // no overflow in ticks x 1000
      {uint64_t{1} << 63, 1'000'000'000u, 9'223'372'036'854u},
      {12345, 0, 0},                                         // no frequency, no division
  };
  for (const auto& c : cases) EXPECT_EQ(orvik::ticksToMs(c.ticks, c.frequency), c.ms) << c.ticks;
}

// ---------------------------------------------------------------------------
// Timer on an injected clock (1,000,000 ticks per second).

namespace {
struct FakeClock {
  // BasicTimer<FakeClock> reads time only through the static Now and ToMs, at 1,000,000 ticks per
  // second, so tests move time by assigning now.
  static inline uint64_t now = 0;
  static uint64_t Now() { return now; }
  static uint64_t ToMs(uint64_t ticks) { return orvik::ticksToMs(ticks, 1'000'000); }
};
using FakeTimer = orvik::BasicTimer<FakeClock>;
}  // namespace

TEST(Timer, StartAndElapsed) {
  FakeClock::now = 5'000'000;
  FakeTimer t;
  // Start returns the timer itself so calls can be chained.
  EXPECT_EQ(&t.Start(), &t);
  EXPECT_EQ(t.Elapsed(), 0u);
  FakeClock::now += 2'500'000;
  EXPECT_EQ(t.Elapsed(), 2'500'000u);
  EXPECT_EQ(t.ElapsedMs(), 2500u);

  // A negative offset backdates the start.
  t.Start(static_cast<uint64_t>(-1'000'000));
  EXPECT_EQ(t.ElapsedMs(), 1000u);
}

TEST(Timer, RestartMakesElapsedReadTheValue) {
  FakeClock::now = 10'000'000;
  FakeTimer t;
  t.Start();
  FakeClock::now += 3'000'000;
  // Restart(v) sets the start to now - v and returns that start. With v = 0 the start is now,
  // 13,000,000.
  EXPECT_EQ(t.Restart(), 13'000'000u);
  EXPECT_EQ(t.ElapsedMs(), 0u);
  FakeClock::now += 1'000;
  EXPECT_EQ(t.ElapsedMs(), 1u);

  EXPECT_EQ(t.Restart(4'000'000), FakeClock::now - 4'000'000);
  EXPECT_EQ(t.Elapsed(), 4'000'000u);

  // A value the clock has not reached yet: the start becomes 0.
  EXPECT_EQ(t.Restart(FakeClock::now + 5), 0u);
  EXPECT_EQ(t.Elapsed(), FakeClock::now);
}

TEST(Timer, PauseFreezesAndResumeCarriesOn) {
  FakeClock::now = 1'000'000;
  FakeTimer t;
  t.Start();
  FakeClock::now += 700'000;
  // Elapsed freezes at 700,000 ticks and ignores the 5,000,000 that pass afterwards.
  t.Pause();
  EXPECT_TRUE(t.Paused());
  FakeClock::now += 5'000'000;
  EXPECT_EQ(t.Elapsed(), 700'000u);
  EXPECT_EQ(t.ElapsedMs(), 700u);

  // Restart while paused sets the frozen value and stays paused.
  t.Restart(200'000);
  EXPECT_TRUE(t.Paused());
  EXPECT_EQ(t.Elapsed(), 200'000u);

  // Resume carries on from the frozen 200,000, so 50,000 more ticks give 250,000.
  t.Resume();
  EXPECT_FALSE(t.Paused());
  FakeClock::now += 50'000;
  EXPECT_EQ(t.Elapsed(), 250'000u);

  // Start clears the pause.
  t.Pause();
  t.Start();
  EXPECT_FALSE(t.Paused());
  EXPECT_EQ(t.Elapsed(), 0u);
}

TEST(Timer, OnTheCycleClock) {
  orvik::Timer t;
  t.Start();
  const uint64_t e = t.Elapsed();
  // Small and never "negative" (a wrapped huge value): within an hour.
  EXPECT_LT(e, orvik::cycleFrequency() * 3600);
  EXPECT_LT(t.ElapsedMs(), 3'600'000u);
  // Setting the elapsed time to 2 seconds of cycle ticks means ElapsedMs is at least 2000.
  t.Restart(orvik::cycleFrequency() * 2);
  EXPECT_GE(t.ElapsedMs(), 2000u);
  EXPECT_LT(t.ElapsedMs(), 2000u + 3'600'000u);
}

// AVX2 needs its leaf-7 bit, leaf 1's AVX and OSXSAVE bits and the system
// saving both vector register sets; XCR0 is read only with OSXSAVE.
namespace avx2_case {
// The injected XCR0 value. reads counts calls so each case can check whether XCR0 was read at all.
uint64_t xcr0 = 0;
int reads = 0;
uint64_t readXcr0() {
  ++reads;
  return xcr0;
}
}  // namespace avx2_case

TEST(CpuFeatures, Avx2NeedsTheBitsAndTheSystemState) {
  constexpr uint32_t kOsxsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
  // XCR0 is read only when every CPUID condition holds: OSXSAVE and AVX in leaf 1, leaf 7 present
  // and its AVX2 bit set. Each missing condition gives false with 0 reads.
  struct Case {
    uint32_t maxBasic, ecx1, ebx7;
    uint64_t xcr0;
    bool avx2;
    int reads;
  } cases[] = {
      {7, kOsxsave | kAvx, kAvx2, 0x7, true, 1},
      {7, kOsxsave | kAvx, kAvx2, 0x3, false, 1},   // upper halves not saved
      {7, kOsxsave | kAvx, 0, 0x7, false, 0},        // no AVX2
      {7, kAvx, kAvx2, 0x7, false, 0},               // no OSXSAVE: XCR0 not read
      {7, kOsxsave, kAvx2, 0x7, false, 0},           // no AVX
      {6, kOsxsave | kAvx, kAvx2, 0x7, false, 0},    // no leaf 7
  };
  for (const Case& c : cases) {
    orvik::CpuidTable t;
    t.maxBasic = c.maxBasic;
    // basic[7] exists only when maxBasic is at least 7, hence the guard on the next line.
    t.basic.resize(c.maxBasic + 1);
    t.basic[1].ecx = c.ecx1;
    if (c.maxBasic >= 7) t.basic[7].ebx = c.ebx7;
    avx2_case::xcr0 = c.xcr0;
    avx2_case::reads = 0;
    // &c - cases is the case index, printed when a check fails.
    EXPECT_EQ(orvik::cpuidHasAvx2(t, avx2_case::readXcr0), c.avx2) << &c - cases;
    EXPECT_EQ(avx2_case::reads, c.reads) << &c - cases;
  }
  // This machine: the same answer as the compiler's own test.
  __builtin_cpu_init();
  EXPECT_EQ(orvik::cpuHasAvx2(), __builtin_cpu_supports("avx2") != 0);
}
