#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "travexor/interfaces/enums.h"

// The colours in which analysis layers are drawn.

namespace kovu {

struct PaletteColor {
  uint8_t red;
  uint8_t green;
  uint8_t blue;

  friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

/// The first entry serves wherever a single default colour is needed.
inline constexpr std::array<PaletteColor, 10> DefaultColorPalette{{
    {31, 120, 180},
    {51, 160, 44},
    {106, 61, 154},
    {255, 127, 0},
    {251, 154, 153},
    {255, 255, 153},
    {166, 206, 227},
    {178, 223, 138},
    {202, 178, 214},
    {253, 191, 111},
}};

/// The first four palette colours in a random order, offered to new layers in turn. Safe on any thread.
class LayerColorCycle {
 public:
  static constexpr int kSize = 4;
  using Colors = std::array<PaletteColor, kSize>;

  /// The cycle that all layers of the process share.
  static LayerColorCycle& Shared();

  Colors colors();

  /// The colour for the next new layer.
  PaletteColor Current();

  /// Moves on to the entry after `index`, or after the current one when `index` is negative. While no colour has been
  /// handed out there is nothing to move past, and the cycle stays at its start.
  void MovePast(int index);

 private:
  /// Says whether this call did the shuffling.
  bool ShuffleOnce();

  std::mutex mutex_;
  Colors colors_{DefaultColorPalette[0], DefaultColorPalette[1], DefaultColorPalette[2], DefaultColorPalette[3]};
  int cursor_ = 0;
  bool shuffled_ = false;
};

enum class SymbologyMode : int32_t {
  kNone = 0,
  kByBreak = 1,  ///< Classified by the field "ToBreak".
  kByRoute = 2,  ///< Drawn with the cycle colour and the palette ramp.
};

struct KindSymbology {
  SymbologyMode mode = SymbologyMode::kNone;
  bool enabled = false;  ///< Whether a new layer starts in the mode.
};

}  // namespace kovu
