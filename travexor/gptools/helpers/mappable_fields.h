#pragma once

#include "travexor/context/class_definition.h"

// Which fields of an analysis class can be filled from the fields of an input.

namespace kovu {

/// Whether a value of the type can be typed in and converted to the others.
constexpr bool IsMappableType(FieldType type) {
  return type != FieldType::kOid && type != FieldType::kGeometry && type != FieldType::kBlob;
}

/// The four fields of a point's network location, and the one that holds the ranges of a line or polygon.
inline bool IsLocationFieldName(std::wstring_view name) {
  constexpr std::wstring_view kNames[] = {L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge", L"Locations"};
  return std::ranges::any_of(kNames, [&](std::wstring_view known) { return EqualsNoCase(known, name); });
}

inline bool IsLocationClass(const RZClassDefinition& definition) {
  return definition.HasLocationFields() || definition.LocationRangesFieldIndex() >= 0;
}

inline bool IsEditableInput(const RZClassDefinition& definition, std::wstring_view field) {
  return (definition.UsageOf(field) & (FieldUsage::kInput | FieldUsage::kNotEditable)) == FieldUsage::kInput;
}

}  // namespace kovu
