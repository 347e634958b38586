#pragma once

#include <cstring>
#include <string>
#include <string_view>

// The plain values of a target's input, packed one after another in the machine's own order, as the seeds are made
// and the inputs read back.
namespace kovu::fuzz {

template <class T>
void Append(std::string& packed, T value) {
  packed.append(reinterpret_cast<const char*>(&value), sizeof value);
}

/// Takes the next value off the front of `input`; false, with nothing taken, where too few bytes are left.
template <class T>
bool Take(std::string_view& input, T& value) {
  if (input.size() < sizeof value) return false;
  std::memcpy(&value, input.data(), sizeof value);
  input.remove_prefix(sizeof value);
  return true;
}

}  // namespace kovu::fuzz
