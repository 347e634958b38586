/*
 * Keeps enum flags in one 32-bit word.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace kovu::travexor::directions {

/// A set of the single-bit enumerators of `Flag`.
template <class Flag>
class flag_set {
 public:
  constexpr flag_set() = default;
  constexpr flag_set(std::initializer_list<Flag> flags) {
    for (Flag flag : flags) set(flag);
  }

  // With an enumerator of several bits, one shared bit would be enough for true, hence the
  // single-bit rule.
  constexpr bool has(Flag flag) const { return (bits_ & static_cast<uint32_t>(flag)) != 0; }
  constexpr void set(Flag flag, bool on = true) {
    // Turning a flag on twice or clearing an absent one changes nothing, and the other bits stay
    // as they are.
    bits_ = on ? bits_ | static_cast<uint32_t>(flag) : bits_ & ~static_cast<uint32_t>(flag);
  }
  constexpr void clear(Flag flag) { set(flag, false); }
  constexpr uint32_t bits() const { return bits_; }

 private:
  uint32_t bits_ = 0;
};

}  // namespace kovu::travexor::directions
