#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kovu::wkt {

/// One `KEYWORD[values, children]` of a coordinate system's well-known text.
struct Node {
  std::string keyword;  ///< In upper case.
  std::vector<std::string> values;
  std::vector<Node> children;
  std::string_view text;  ///< The whole of it, in the text that was parsed.

  bool Is(std::initializer_list<std::string_view> keywords) const;
  /// The first child with one of the keywords, or null.
  const Node* Child(std::initializer_list<std::string_view> keywords) const;
  /// The same, looking through all levels in the order of the text.
  const Node* Descendant(std::initializer_list<std::string_view> keywords) const;
  /// A value as text; empty when it is missing.
  std::string_view Text(size_t index) const;
  /// A value as a number; 0 when it is missing or is none.
  double Number(size_t index) const;
};

/// The nodes of the top level, of which there is at least one. Throws E_INVALIDARG.
std::vector<Node> Parse(std::string_view text);

}  // namespace kovu::wkt
