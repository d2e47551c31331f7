// Processor detection: the CPUID table, the processor class, feature flags
// and the measured time-stamp counter frequency, probed once per process on
// a short-lived thread bound to the first processor at raised priority.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvik {

// One CPUID result, registers in the order eax, ebx, edx, ecx, so that the
// words 1 to 3 of leaf 0 spell the 12-character vendor text.
struct CpuidEntry {
  uint32_t eax = 0, ebx = 0, edx = 0, ecx = 0;
  bool operator==(const CpuidEntry&) const = default;
};

// Every basic leaf 0..maxBasic and, when maxExtended is not 0, every
// extended leaf 0x80000000..maxExtended.
struct CpuidTable {
  uint32_t maxBasic = 0;
  uint32_t maxExtended = 0;  // 0: no extended leaves
  std::vector<CpuidEntry> basic;
  std::vector<CpuidEntry> extended;

  // The entry of a leaf, or nullptr when the table does not hold it.
  const CpuidEntry* Leaf(uint32_t leaf) const;
  // The vendor text of leaf 0 (12 characters).
  std::string VendorText() const;
};

// The instructions detection runs, one function each, so that detection can
// be driven by a made-up processor. Each probe is run with faults trapped;
// a probe that faults ends without effect.
struct CpuProbes {
  bool (*canToggleFlag)(unsigned bit);          // EFLAGS bit can be flipped
  bool (*cyrixDivision)();                      // 8-bit 5/2 leaves the flags byte at 2
  CpuidEntry (*cpuid)(uint32_t leaf);           // CPUID with sub-leaf 0
  bool (*fpuAfterInit)();                       // FNINIT status and control words as a working FPU
  uint64_t (*readTsc)();                        // RDTSC
  void (*sseAdd)();                             // one SSE addition
  void (*sseDivideByZeroUnmasked)();            // 1.0 / 0.0 with that exception unmasked
  int64_t (*perfCounter)();                     // reference counter for the frequency
  int64_t (*perfFrequency)();                   // its ticks per second, <= 0: none

  // The real instructions and the platform's performance counter.
  static const CpuProbes& Native();
};

class CpuInfo {
 public:
  enum Flag : uint8_t {
    kFpu = 0x01,              // floating-point unit present
    kTsc = 0x02,              // time-stamp counter usable
    kSysenter = 0x04,         // SYSENTER usable
    kSse = 0x08,              // the system runs SSE instructions
    kSseDivNoFault = 0x10,    // SSE divide by zero with the exception unmasked did not fault
  };
  enum Option : unsigned {
    kOptCpuid = 1,      // build the CPUID table and run the probes based on it
    kOptFrequency = 2,  // the same, and measure the time-stamp frequency
  };
  // Frequency reported when it cannot be measured.
  static constexpr uint64_t kDefaultTscFrequency = 100'000'000;

  // Detects on a new thread bound to processor `processor` (binding and
  // priority are best effort), or on the calling thread when processor < 0.
  CpuInfo(int processor, unsigned options);
  CpuInfo(int processor, unsigned options, const CpuProbes& probes);
  CpuInfo(const CpuInfo&) = delete;
  CpuInfo& operator=(const CpuInfo&) = delete;

  // Vendor index from the vendor text: "GenuineIntel" 0, "AuthenticAMD" and
  // "AMD ISBETTER" 1, "CyrixInstead" 2, "CentaurHauls" 3, "UMC UMC UMC " 4,
  // "NexGenDriven" 5, "RiseRiseRise" 6, "GenuineTMx86" 7, others -1;
  // without a table the vendor hint.
  int VendorIndex() const;
  bool Has(Flag f) const { return (flags & f) != 0; }

  int cpuClass = -1;            // 3 or 4 once detected
  int vendorHint = -1;          // 2 when the Cyrix division test succeeds
  uint64_t tscFrequency = 0;    // ticks per second, 0 until measured
  std::unique_ptr<CpuidTable> cpuid;  // none without CPUID
  uint8_t flags = 0;            // Flag bits

 private:
  void Detect(unsigned options, const CpuProbes& probes);
};

// Vendor index of a 12-character vendor text (see CpuInfo::VendorIndex).
int cpuVendorIndex(const std::string& vendorText);

// Time-stamp ticks per second measured against the probes' reference
// counter: 20 rounds of one time-stamp interval over 1001 counter reads.
// Gives kDefaultTscFrequency when the reference counter has no frequency or
// does not advance.
uint64_t measureTscFrequency(const CpuProbes& probes);

// The process-wide detection result, built on first use on processor 0
// with both options.
const CpuInfo& cpuInfo();

// Whether AVX2 instructions can run: the AVX2 bit of CPUID leaf 7 in
// `table`, and the AVX and OSXSAVE bits of leaf 1 with the system saving the
// vector registers (XCR0 bits 1 and 2, read only when OSXSAVE is set).
bool cpuidHasAvx2(const CpuidTable& table, uint64_t (*readXcr0)());
// The same for this processor, from cpuInfo(); decided once per process.
bool cpuHasAvx2();

}  // namespace orvik
