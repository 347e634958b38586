#pragma once

/// Descriptors of the table fields and network attributes that directions read and write.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovu::travexor::directions {

enum class field_type : uint32_t {
  object_id = 0,
  text = 1,
  integer = 2,  ///< 16 or 32 bits, or single precision.
  real = 3,
  date = 4,
  any = 5,  ///< Never checked.
  shape = 0x10000,
  point = 0x10001,
  polyline = 0x10002,
  shape_z = 0x20000,
  point_z = 0x20001,
  polyline_z = 0x20002,
};

enum class field_state { disabled = 0, enabled = 1, type_mismatch = 2 };

struct field {
  explicit field(field_type type = field_type::any, std::wstring_view name = {}, std::wstring_view alias = {})
      : name(name), alias(alias), type(type) {}

  int32_t index = -1;  ///< The column, or the ID of a network attribute; -1 while absent.
  std::wstring name;
  std::wstring alias;  ///< For an input field: the name to try when `name` is not found.
  field_type type;
  field_state state = field_state::enabled;
};

using field_list = std::vector<field*>;

constexpr bool HasZValues(field_type type) { return (static_cast<uint32_t>(type) & 0x20000) != 0; }
constexpr bool IsShapeType(field_type type) { return (static_cast<uint32_t>(type) & 0x30000) != 0; }
field_type ToZType(field_type type);

inline bool IsValidFieldIndex(const field& descriptor) { return descriptor.index != -1; }
/// Whether a geometry field of type `actual` suits the descriptor. False for every other kind of descriptor.
bool IsFieldTypeCompatible(const field& descriptor, field_type actual);

using field_filter = bool (*)(const field&);
bool filter_all_enabled_fields(const field& descriptor);
bool filter_all_enabled_fields_without_shape(const field& descriptor);
bool filter_all_type_mismatch_fields(const field& descriptor);

/// What decides which identifier fields the direction points have.
struct identity_options {
  bool closest_facility = false;
  bool vehicle_routing = false;
  bool has_source_object_ids = false;
  bool numbered_by_stops = false;
};

/// Switches the nine identifier fields among the direction points' fields ("StopID" ...) on or off.
void ConfigureDirectionsOutputs(std::span<field* const> point_fields, const identity_options& options);

}  // namespace kovu::travexor::directions
