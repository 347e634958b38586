#pragma once

// What a class loader has been told, as the stages of a load read it.

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "travexor/context/class_definition.h"
#include "travexor/interfaces/class_field_map.h"
#include "travexor/interfaces/location.h"
#include "travexor/interfaces/locator.h"

namespace kovu {

struct LoadOptions {
  /// The new rows take the object IDs of the input's, unless that is a shapefile or has none.
  bool keep_input_ids = false;
  /// A location that an input row holds is used only if it can be travelled and is of the network's current build.
  bool verify_located_input = false;
  /// The input's field "BuildTime" tells of which build its locations are.
  bool check_input_build_time = false;
};

/// The fields of one network source that are copied into the rows located on its features.
struct SourceFieldCopies {
  struct Copy {
    std::wstring name;
    int source_field;
    int class_field;
  };

  std::wstring field_list;  ///< Their names, parted by commas.
  std::vector<Copy> copies;
};

/// By source ID.
using ExtraFieldCopies = std::unordered_map<int32_t, SourceFieldCopies>;

/// Both are set, or neither.
struct GPSSource {
  Ref<IRZGPSPoint> point;
  Ref<IRZNavigator> navigator;
};

struct LoadSettings {
  Ref<Table> target;
  Ref<RZClassDefinition> definition;  ///< Of the target.
  Ref<IRZClassFieldMap> field_map;
  Ref<IRZLocator> locator;
  Ref<IUnknown> geocoder;
  bool snap_shape = false;
  double snap_offset = 0;
  Units snap_offset_units = Units::kMeters;
  /// Whether a time that knows its offset is loaded as UTC rather than as local time.
  bool dates_are_utc = false;
  GPSSource gps;
  std::shared_ptr<const ExtraFieldCopies> extra_field_copies;
  /// The input's fields that hold lists of quantities, parted by blanks, whatever their names; a field named as a
  /// list, such as "Capacities", is one without being named here.
  std::set<std::wstring> quantity_list_fields;
};

/// What a field map says of one class field.
struct MappedFieldSource {
  int input_field = -1;
  /// None when the map has no entry for the field.
  std::optional<Variant> default_value;

  MappedFieldSource(IRZClassFieldMap* field_map, std::wstring_view field, const Fields& input) {
    std::wstring mapped;
    if (!field_map || Check(field_map->get_MappedFieldName(field, &mapped)) == S_FALSE) return;
    if (!mapped.empty()) input_field = input.Find(mapped);
    default_value = Get(field_map, &IRZClassFieldMap::get_DefaultValue, field);
  }
};

}  // namespace kovu
