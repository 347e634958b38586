#pragma once

#include <algorithm>
#include <optional>

#include "platform/framework/document_version.h"
#include "platform/framework/keywords.h"
#include "travexor/interfaces/direction_parts.h"

// The names under which maneuver types and string types are stored in XML. They match exactly. A type that has no name
// is written as the empty one, and an unknown name is read as the number of E_FAIL.
namespace kovu::DirectionsX {

std::wstring_view StoredName(DirectionsManeuverType type);
std::wstring_view StoredName(DirectionsStringType type);
DirectionsManeuverType ManeuverTypeNamed(std::wstring_view name);
DirectionsStringType StringTypeNamed(std::wstring_view name);

/// The nearest type that a document of that version knows.
DirectionsManeuverType ManeuverTypeAt(DocumentVersion version, DirectionsManeuverType type);

template <class Value, size_t kCount>
std::optional<Value> FindExactKeyword(const Keyword<Value> (&table)[kCount], std::wstring_view word) {
  const auto row = std::ranges::find(table, word, &Keyword<Value>::word);
  return row == std::end(table) ? std::optional<Value>() : row->value;
}

}  // namespace kovu::DirectionsX
