#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kovu {

/// The analysis classes of an object's input or output codes, as each object lists them:
///
///     constexpr std::pair<RouteInput, const wchar_t*> kInputs[] = {{RouteInput::kStops, L"Stops"}, ...};
template <class Code, std::size_t N>
using ClassCodes = std::pair<Code, const wchar_t*>[N];

/// The class of a script's code; empty for a code that the list does not have.
template <class Code, std::size_t N>
std::wstring ClassOfCode(const ClassCodes<Code, N>& codes, int32_t code) {
  for (const auto& [listed, name] : codes) {
    if (static_cast<int32_t>(listed) == code) return name;
  }
  return {};
}

/// Every code of the list, in its order.
template <class Code, std::size_t N>
std::vector<int32_t> CodesOf(const ClassCodes<Code, N>& codes) {
  std::vector<int32_t> all;
  all.reserve(N);
  for (const auto& [code, name] : codes) all.push_back(static_cast<int32_t>(code));
  return all;
}

}  // namespace kovu
