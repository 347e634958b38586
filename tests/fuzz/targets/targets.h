#pragma once

#include <span>
#include <string>
#include <vector>

namespace kovu::fuzz {

/// A reader of bytes that come from outside.
struct Target {
  std::string_view name;
  /// Sound inputs to start from.
  std::vector<std::string> (*seeds)();
  /// Reads the input and uses what it read.
  void (*read)(const std::string& input);
};

std::span<const Target> Targets();

/// False when the reader refuses the input with an error of its own. Any other exception is a fault, and passes.
bool Accepts(const Target& target, const std::string& input);

}  // namespace kovu::fuzz
