#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/gp_messages.h"
#include "platform/geometry/geometry.h"
#include "platform/store/field_type.h"

namespace kovu::gp {

/// The values that a parameter allows, beyond those of its type. A member that is empty allows everything.
struct Domain {
  /// The choices, for a value or for each item of a list. They match without regard to case, or as numbers. For a
  /// truth value: the word for true, then the word for false.
  std::vector<std::wstring> keywords;
  /// Both ends are included.
  std::optional<std::pair<double, double>> range;
  /// Of a file, without the period.
  std::vector<std::wstring> extensions;
  std::vector<GeometryType> geometry_types;
  std::vector<FieldType> field_types;
  /// Of a value table.
  std::vector<Domain> columns;

  /// The keyword that a text matches; null when there is none.
  const std::wstring* Find(std::wstring_view text) const;
  /// What is wrong with a text by the keywords or the range; blank when nothing is. It offers the nearest keywords.
  GPMessage Check(std::wstring_view text) const;
  /// The same for one item of a list, which a message of the keywords names.
  GPMessage CheckItem(std::wstring_view item) const;
};

Domain Keywords(std::vector<std::wstring> keywords);

/// The words of a table of Keyword rows, in order.
template <class KeywordTable>
Domain KeywordsOf(const KeywordTable& table) {
  Domain domain;
  for (const auto& row : table) domain.keywords.emplace_back(row.word);
  return domain;
}

Domain MakeBooleanDomain(std::wstring true_keyword, std::wstring false_keyword);

}  // namespace kovu::gp
