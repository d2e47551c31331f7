// Processor detection: runs the probes in order, each with faults trapped,
// on a thread bound to the requested processor, and keeps the results.
#include "orvik/cpu_info.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/fault_trap.h"
#include "platform/thread.h"

namespace orvik {
namespace {

// Extended leaves are numbered from here; Leaf and readCpuid split a leaf number at this base.
constexpr uint32_t kExtendedBase = 0x80000000u;
// Leaves kept per range; a processor reporting more is read up to this.
constexpr uint32_t kMaxLeaves = 256;

// measureTscFrequency averages kRounds intervals, each spanning kCounterReads reference-counter
// reads after the first.
constexpr int kRounds = 20;
constexpr int kCounterReads = 1000;

// Reads every leaf into fixed storage, so a faulting CPUID leaves nothing
// half-built behind.
struct RawCpuid {
  uint32_t maxBasic = 0, maxExtended = 0;
  CpuidEntry basic[kMaxLeaves];
  CpuidEntry extended[kMaxLeaves];
};

void readCpuid(const CpuProbes& probes, RawCpuid& raw) {
  const CpuidEntry top = probes.cpuid(0);
  // A processor that reports leaf 300 as its highest gets leaves 0 to 255 read.
  raw.maxBasic = std::min(top.eax, kMaxLeaves - 1);
  for (uint32_t i = 0; i <= raw.maxBasic; ++i) raw.basic[i] = probes.cpuid(i);
  // Processors without extended leaves answer an unknown leaf with the
  // highest basic leaf's registers.
  const CpuidEntry ext = probes.cpuid(kExtendedBase);
  // When top.eax was clamped, its leaf was never read, so it is queried again for the comparison.
  const CpuidEntry highest = top.eax == raw.maxBasic ? raw.basic[raw.maxBasic] : probes.cpuid(top.eax);
  // An answer equal to the highest basic leaf, or an eax below 0x80000000, means there is no
  // extended range.
  if (ext == highest || (ext.eax & kExtendedBase) == 0) {
    raw.maxExtended = 0;
    return;
  }
  raw.maxExtended = std::min(ext.eax, kExtendedBase + kMaxLeaves - 1);
  // For maxExtended 0x80000008 this reads nine leaves into extended[0] to extended[8].
  for (uint32_t i = 0; i <= raw.maxExtended - kExtendedBase; ++i)
    raw.extended[i] = probes.cpuid(kExtendedBase + i);
}

std::unique_ptr<CpuidTable> toTable(const RawCpuid& raw) {
  auto t = std::make_unique<CpuidTable>();
  t->maxBasic = raw.maxBasic;
  t->maxExtended = raw.maxExtended;
  t->basic.assign(raw.basic, raw.basic + raw.maxBasic + 1);
  if (raw.maxExtended != 0)
    t->extended.assign(raw.extended, raw.extended + (raw.maxExtended - kExtendedBase) + 1);
  return t;
}

}  // namespace

const CpuidEntry* CpuidTable::Leaf(uint32_t leaf) const {
  // Leaves above maxBasic but below the extended base, and any leaf past the stored extended ones,
  // give null.
  if (leaf < kExtendedBase) return leaf < basic.size() ? &basic[leaf] : nullptr;
  const uint32_t i = leaf - kExtendedBase;
  return i < extended.size() ? &extended[i] : nullptr;
}

std::string CpuidTable::VendorText() const {
  if (basic.empty()) return {};
  // CpuidEntry's field order puts ebx, edx, ecx here, whose bytes in order spell the vendor text,
  // e.g. Genu, ineI, ntel.
  const uint32_t words[3] = {basic[0].ebx, basic[0].edx, basic[0].ecx};
  char text[12];
  std::memcpy(text, words, sizeof text);
  return std::string(text, sizeof text);
}

int cpuVendorIndex(const std::string& vendorText) {
  static const struct {
    const char* text;
    int index;
  } kVendors[] = {
      {"GenuineIntel", 0}, {"AuthenticAMD", 1}, {"AMD ISBETTER", 1}, {"CyrixInstead", 2},
      {"CentaurHauls", 3}, {"UMC UMC UMC ", 4}, {"NexGenDriven", 5}, {"RiseRiseRise", 6},
      {"GenuineTMx86", 7},
  };
  for (const auto& v : kVendors)
    if (vendorText == v.text) return v.index;
  return -1;
}

uint64_t measureTscFrequency(const CpuProbes& probes) {
  const int64_t counterFrequency = probes.perfFrequency();
  if (counterFrequency <= 0) return CpuInfo::kDefaultTscFrequency;
  uint64_t sum = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int64_t c0 = probes.perfCounter();
    const uint64_t t0 = probes.readTsc();
    int64_t c1 = c0;
    for (int i = 0; i < kCounterReads; ++i) c1 = probes.perfCounter();
    const uint64_t t1 = probes.readTsc();
    // A counter that stands still gives no rate at all.
    if (c1 <= c0) return CpuInfo::kDefaultTscFrequency;
    // Per round, the TSC ticks times the counter's ticks per second, divided by the counter ticks.
    // Example: 1000 TSC ticks over 10 ticks of a 10 MHz counter gives 1,000,000,000. The 128-bit
    // product keeps ticks times frequency from overflowing.
    const unsigned __int128 product =
        static_cast<unsigned __int128>(t1 - t0) * static_cast<uint64_t>(counterFrequency);
    sum += static_cast<uint64_t>(product / static_cast<uint64_t>(c1 - c0));
  }
  return sum / kRounds;
}

CpuInfo::CpuInfo(int processor, unsigned options) : CpuInfo(processor, options, CpuProbes::Native()) {}

CpuInfo::CpuInfo(int processor, unsigned options, const CpuProbes& probes) {
  if (processor < 0) {
    Detect(options, probes);
    return;
  }
  // Binding and priority are best effort: detection runs either way.
  std::exception_ptr failure;
  try {
    std::thread worker([&] {
      try {
        plat::pin_current_thread_to_cpu(processor);
        plat::raise_current_thread_priority();
        Detect(options, probes);
      } catch (...) {
        // An exception thrown on the worker is carried out and rethrown on the constructing thread
        // after join.
        failure = std::current_exception();
      }
    });
    worker.join();
  } catch (const std::system_error&) {
    // No thread could be started: the defaults stay.
  }
  if (failure) std::rethrow_exception(failure);
}

void CpuInfo::Detect(unsigned options, const CpuProbes& probes) {
  // Clears the five Flag bits (0x1F) so that each detection starts from none set.
  flags &= static_cast<uint8_t>(~0x1Fu);

  // Alignment-check bit (18) toggles from class 4 on; the ID bit (21)
  // toggles where CPUID exists.
  bool canToggleAc = false, canToggleId = false;
  plat::run_trapping_faults([&] { canToggleAc = probes.canToggleFlag(18); });
  // Class 3 unless the alignment-check bit toggles; the ID bit is only tried on class 4, so class
  // 3 never gets a CPUID table.
  cpuClass = 3;
  if (canToggleAc) {
    cpuClass = 4;
    plat::run_trapping_faults([&] { canToggleId = probes.canToggleFlag(21); });
  }

  if (cpuClass == 4 && !canToggleId) {
    bool cyrix = false;
    // vendorHint becomes 2 only when the probe ran without a fault and reported the Cyrix result.
    if (plat::run_trapping_faults([&] { cyrix = probes.cyrixDivision(); }) && cyrix) vendorHint = 2;
  }

  // Either option asks for the table; without a toggling ID bit, cpuid stays null.
  if (canToggleId && (options & (kOptCpuid | kOptFrequency)) != 0) {
    auto raw = std::make_unique<RawCpuid>();
    RawCpuid* r = raw.get();
    // The table is built only when every CPUID read finished; a fault leaves cpuid null.
    if (plat::run_trapping_faults([&] { readCpuid(probes, *r); })) cpuid = toTable(*raw);
  }

  if (cpuid) {
    const CpuidEntry* leaf1 = cpuid->Leaf(1);
    // A table without leaf 1 reads as all zero and sets no flag.
    const CpuidEntry one = leaf1 ? *leaf1 : CpuidEntry{};
    if (one.edx & (1u << 0)) flags |= kFpu;
    if (one.edx & (1u << 4)) {
      // kTsc needs both the CPUID bit and an RDTSC that ran without a fault.
      if (plat::run_trapping_faults([&] { (void)probes.readTsc(); })) flags |= kTsc;
    }
    if (one.edx & (1u << 11)) {
      const unsigned family = (one.eax >> 8) & 0xF, model = (one.eax >> 4) & 0xF, stepping = one.eax & 0xF;
      // Early family-6 Intel parts report SYSENTER without supporting it.
      const bool falseReport = VendorIndex() == 0 && family == 6 && model < 3 && stepping < 3;
      if (!falseReport) flags |= kSysenter;
    }
    // Bit 25 is SSE and bit 24 is FXSR. kSse needs both and an SSE add that runs; the division
    // test needs only bit 25.
    if (one.edx & (1u << 25)) {
      if (one.edx & (1u << 24)) {
        if (plat::run_trapping_faults([&] { probes.sseAdd(); })) flags |= kSse;
      }
      if (plat::run_trapping_faults([&] { probes.sseDivideByZeroUnmasked(); })) flags |= kSseDivNoFault;
    }
  } else {
    bool fpu = false;
    // Without CPUID, an FPU is found only by the FNINIT probe.
    if (plat::run_trapping_faults([&] { fpu = probes.fpuAfterInit(); }) && fpu) flags |= kFpu;
  }

  if (options & kOptFrequency) {
    // Set before measuring, so a missing TSC or a faulting measurement keeps the default.
    tscFrequency = kDefaultTscFrequency;
    if (flags & kTsc) {
      uint64_t measured = 0;
      if (plat::run_trapping_faults([&] { measured = measureTscFrequency(probes); }))
        tscFrequency = measured;
    }
  }
}

int CpuInfo::VendorIndex() const { return cpuid ? cpuVendorIndex(cpuid->VendorText()) : vendorHint; }

const CpuInfo& cpuInfo() {
  // Detection runs once, on the first call, and the result lives for the rest of the process.
  static const CpuInfo info(0, CpuInfo::kOptCpuid | CpuInfo::kOptFrequency);
  return info;
}

}  // namespace orvik
