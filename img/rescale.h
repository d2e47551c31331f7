// Channel rescale tables: a channel a bits wide becomes b bits wide by
// lookup, v -> round(v * (2^b - 1) / (2^a - 1)). The tables are built at
// compile time; rescale<A, B>(v) picks the table (and copies when A == B).
#pragma once
#include <array>
#include <cstdint>

namespace orvik::g {

template <int A, int B>
consteval std::array<std::uint8_t, (1u << A)> make_rescale_table() {
  static_assert(A >= 1 && A <= 8 && B >= 1 && B <= 8);
  std::array<std::uint8_t, (1u << A)> table{};
  constexpr std::uint32_t from = (1u << A) - 1, to = (1u << B) - 1;
  for (std::uint32_t v = 0; v <= from; ++v)  // round half up; no exact halves occur
    table[v] = static_cast<std::uint8_t>((2 * v * to + from) / (2 * from));
  return table;
}

#define ORVIK_G_RESCALE_TABLES(X) \
  X(1, 4) X(1, 8) X(4, 1) X(4, 5) X(4, 6) X(4, 8) X(5, 4) X(5, 6) X(5, 8) X(6, 4) X(6, 5) X(6, 8) X(8, 1) X(8, 4) X(8, 5) X(8, 6)

#define ORVIK_G_DEFINE_RESCALE(a, b) \
  inline constexpr std::array<std::uint8_t, (1u << a)> rescale_##a##_##b = make_rescale_table<a, b>();
ORVIK_G_RESCALE_TABLES(ORVIK_G_DEFINE_RESCALE)
#undef ORVIK_G_DEFINE_RESCALE

template <int A, int B>
struct RescaleTable;
#define ORVIK_G_BIND_RESCALE(a, b)                                       \
  template <>                                                           \
  struct RescaleTable<a, b> {                                           \
    static constexpr const std::uint8_t* table = rescale_##a##_##b.data(); \
  };
ORVIK_G_RESCALE_TABLES(ORVIK_G_BIND_RESCALE)
#undef ORVIK_G_BIND_RESCALE

// v (below 2^A) rescaled to B bits.
template <int A, int B>
constexpr std::uint32_t rescale(std::uint32_t v) {
  if constexpr (A == B)
    return v;
  else
    return RescaleTable<A, B>::table[v];
}

}  // namespace orvik::g
