// TSet<E>: a set of values of an enumeration, as the component model's set types
// (component states, set-valued properties) need. Ordinals must lie in 0..63; the set is a
// 64-bit mask, so copies are cheap and comparisons exact.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace platform::component {

template <typename E>
class TSet {
  static_assert(std::is_enum_v<E>, "TSet holds values of an enumeration");

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E value : values) Include(value);
  }
  static constexpr TSet FromBits(std::uint64_t bits) {
    TSet set;
    set.bits_ = bits;
    return set;
  }

  constexpr std::uint64_t Bits() const { return bits_; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool Contains(E value) const { return (bits_ & Bit(value)) != 0; }
  constexpr TSet& Include(E value) {
    bits_ |= Bit(value);
    return *this;
  }
  constexpr TSet& Exclude(E value) {
    bits_ &= ~Bit(value);
    return *this;
  }

  constexpr TSet operator+(TSet other) const { return FromBits(bits_ | other.bits_); }
  constexpr TSet operator-(TSet other) const { return FromBits(bits_ & ~other.bits_); }
  constexpr TSet operator*(TSet other) const { return FromBits(bits_ & other.bits_); }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  // REQUIRES: the ordinal of value is in 0..63.
  static constexpr std::uint64_t Bit(E value) {
    return std::uint64_t{1} << static_cast<unsigned>(value);
  }

  std::uint64_t bits_ = 0;
};

}  // namespace platform::component
