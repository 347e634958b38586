#include "platform/geoprocessing/nearest_words.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "platform/framework/text.h"

namespace kovu::gp {
namespace {

constexpr size_t kMostSuggestions = 3;
constexpr size_t kShortestFragment = 3;

/// The fewest characters to insert, delete or replace.
size_t EditDistance(std::wstring_view a, std::wstring_view b) {
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (const wchar_t character : a) {
    size_t diagonal = row[0]++;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t best = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (character != b[j - 1])});
      diagonal = std::exchange(row[j], best);
    }
  }
  return row.back();
}

}  // namespace

std::vector<std::wstring> NearestWords(std::wstring_view text, const std::vector<std::wstring>& words) {
  const std::wstring typed = ToUpper(text);
  std::multimap<size_t, std::wstring> by_distance;
  for (const std::wstring& word : words) {
    const std::wstring upper = ToUpper(word);
    const size_t distance = EditDistance(typed, upper);
    const bool is_fragment = typed.size() >= kShortestFragment && upper.find(typed) != std::wstring::npos;
    if (is_fragment || distance <= std::max<size_t>(2, typed.size() / 3)) by_distance.emplace(distance, word);
  }
  std::vector<std::wstring> nearest;
  for (const auto& [distance, word] : by_distance) {
    if (nearest.size() < kMostSuggestions) nearest.push_back(word);
  }
  return nearest;
}

std::wstring DidYouMean(std::wstring_view text, const std::vector<std::wstring>& words) {
  const std::vector<std::wstring> nearest = NearestWords(text, words);
  return nearest.empty() ? L"" : Format(L" Did you mean {}?", Join(nearest, L" or "));
}

}  // namespace kovu::gp
