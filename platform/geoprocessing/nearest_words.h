#pragma once

#include <string>
#include <vector>

namespace kovu::gp {

/// Up to three of the words that someone who typed `text` may have meant, the likeliest first.
std::vector<std::wstring> NearestWords(std::wstring_view text, const std::vector<std::wstring>& words);

/// " Did you mean A or B?", to follow a sentence; empty when no word is near.
std::wstring DidYouMean(std::wstring_view text, const std::vector<std::wstring>& words);

}  // namespace kovu::gp
