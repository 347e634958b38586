#pragma once

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "platform/store/row.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/schema/solver_schema.h"

// The shorthand in which the solver schemas are written.

namespace kovu::schema {

inline constexpr int32_t kInput = FieldUsage::kInput;
inline constexpr int32_t kOutput = FieldUsage::kOutput;
inline constexpr int32_t kNotEditable = FieldUsage::kNotEditable;
inline constexpr int32_t kSequence = FieldUsage::kSequence;
inline constexpr int32_t kGroup = FieldUsage::kGroup;

using Name = std::wstring_view;
using FieldList = std::span<const FieldDefinition>;

constexpr FieldDefinition Integer(Name name, int32_t usage) { return {name, FieldType::kInteger, usage}; }
constexpr FieldDefinition Double(Name name, int32_t usage) { return {name, FieldType::kDouble, usage}; }
constexpr FieldDefinition Date(Name name, int32_t usage) { return {name, FieldType::kDate, usage}; }
constexpr FieldDefinition DateOnly(Name name, int32_t usage) { return {name, FieldType::kDateOnly, usage}; }
constexpr FieldDefinition TimeOnly(Name name, int32_t usage) { return {name, FieldType::kTimeOnly, usage}; }
constexpr FieldDefinition Timestamp(Name name, int32_t usage) { return {name, FieldType::kTimestampOffset, usage}; }
constexpr FieldDefinition Blob(Name name, int32_t usage) { return {name, FieldType::kBlob, usage}; }
constexpr FieldDefinition Text(Name name, int32_t usage, int32_t length = 0) {
  return {name, FieldType::kString, usage, length};
}

/// One field like `pattern` for each name.
template <size_t N>
constexpr auto Each(const std::array<Name, N>& names, const FieldDefinition& pattern) {
  std::array<FieldDefinition, N> fields;
  for (size_t i = 0; i < N; ++i) {
    fields[i] = pattern;
    fields[i].name = names[i];
  }
  return fields;
}

template <size_t N>
constexpr auto Doubles(const std::array<Name, N>& names, int32_t usage) {
  return Each(names, Double({}, usage));
}

/// The same fields, all introduced by one version.
template <size_t N>
constexpr auto Since(int32_t version, std::array<FieldDefinition, N> fields) {
  for (FieldDefinition& field : fields) field.since = version;
  return fields;
}

/// A record or an array of records, as an array.
template <class Part>
constexpr auto AsArray(const Part& part) {
  if constexpr (requires { part.size(); }) {
    return []<class Record, size_t N>(const std::array<Record, N>& records) { return records; }(part);
  } else {
    return std::array{part};
  }
}

/// An array that is written as records and arrays of records, in order.
template <class Record, size_t N>
struct List : std::array<Record, N> {
  template <class... Parts>
  constexpr List(const Parts&... parts) : std::array<Record, N>{} {
    auto next = this->begin();
    ((next = std::ranges::copy(AsArray(parts), next).out), ...);
  }
};

template <class Part>
using ArrayOf = decltype(AsArray(std::declval<Part>()));

template <class First, class... Rest>
List(const First&, const Rest&...)
    -> List<typename ArrayOf<First>::value_type,
            (std::tuple_size_v<ArrayOf<First>> + ... + std::tuple_size_v<ArrayOf<Rest>>)>;

constexpr RangeDomainRecord IntegersFrom(int32_t minimum, Name name) {
  return {name, FieldType::kInteger, static_cast<double>(minimum), std::numeric_limits<int32_t>::max()};
}

/// Input points that are located on the network.
constexpr ClassRecord Locations(Name name, FieldList fields) {
  return {name, CLSID_RZLocationFeature, GeometryType::kPoint, kInput, true, false, fields};
}

/// Input lines or polygons that cover ranges of the network.
constexpr ClassRecord Ranges(Name name, GeometryType geometry, FieldList fields) {
  return {name, CLSID_RZLocationRangesFeature, geometry, kInput, true, false, fields};
}

/// Input polygons that are not located.
constexpr ClassRecord Areas(Name name, FieldList fields) {
  return {name, CLSID_Feature, GeometryType::kPolygon, kInput, true, false, fields};
}

/// Input rows without a shape.
constexpr ClassRecord Rows(Name name, FieldList fields) {
  return {name, CLSID_Row, GeometryType::kNull, 0, true, false, fields};
}

/// Features whose shapes the solver makes.
constexpr ClassRecord Results(Name name, GeometryType geometry, FieldList fields) {
  return {name, CLSID_Feature, geometry, kOutput, false, true, fields};
}

}  // namespace kovu::schema
