#pragma once

#include <string_view>

#include "platform/com/ref.h"

// What the turn feature class tools do their work with.
namespace kovu {

class Fields;
class Messages;
class NetworkDescription;
class SpatialReference;
class StringArray;
class Table;
class TrackCancel;
struct QueryFilter;

/// Where a turn table has its three columns; all -1 in any other table.
struct TurnTableFields {
  bool is_turn_table = false;
  int32_t node = -1;
  int32_t from_edge = -1;
  int32_t to_edge = -1;
};

/// The columns of a turn table that become fields of a turn feature class, with their old and their new names.
struct TurnAttributePlan {
  Ref<Fields> fields;
  Ref<StringArray> source_names;
  Ref<StringArray> target_names;
};

struct NewTurnClass {
  std::wstring_view path;
  int32_t maximum_edges = 0;
  SpatialReference* spatial_reference = nullptr;
  /// These three may be null.
  NetworkDescription* network = nullptr;
  Fields* template_fields = nullptr;
  TrackCancel* track_cancel = nullptr;
};

struct TurnTableConversion {
  Table* turn_table = nullptr;
  bool accept_all_variants = true;
  Table* reference_lines = nullptr;
  Table* turns = nullptr;
  TurnAttributePlan attributes;
  /// These four may be null.
  const QueryFilter* filter = nullptr;
  Table* reference_nodes = nullptr;
  TrackCancel* track_cancel = nullptr;
  Messages* messages = nullptr;
};

struct IGPNetworkDatasetUtilities : virtual IUnknown {
  static constexpr Iid<IGPNetworkDatasetUtilities> kIid{"{AEED1F17-70AD-4C9A-AAAF-ECCBF6CB60FE}"};
  /// Without Z values.
  virtual HRESULT NewTurnFeatureClass(const NewTurnClass& turn_class) = 0;
  virtual HRESULT AddShapeIndex(Table* features) = 0;
  /// Takes the column names of both legacy formats.
  virtual HRESULT FindTurnTableFields(const Fields* fields, TurnTableFields* found) = 0;
  /// Takes only "NODE#", "ARC1#" and "ARC2#".
  virtual HRESULT FindCoverageTurnTableFields(const Fields* fields, TurnTableFields* found) = 0;
  virtual HRESULT ConvertTurnTable(const TurnTableConversion& conversion) = 0;
  /// False and 0 for a class of another kind.
  virtual HRESULT InspectTurnFeatureClass(const Fields* fields, bool* is_turn_class, int32_t* maximum_edges) = 0;
  virtual HRESULT PlanTurnTableAttributes(Table* turn_table, TurnAttributePlan* plan) = 0;
};

struct IGPNetworkDatasetUtilities2 : virtual IGPNetworkDatasetUtilities {
  static constexpr Iid<IGPNetworkDatasetUtilities2> kIid{"{A5C96A60-C6D2-4364-92CF-02F4D6B67876}"};
  virtual HRESULT NewTurnFeatureClass2(const NewTurnClass& turn_class, bool has_z) = 0;
  /// Warns of each column that is left out for its name. `messages` may be null.
  virtual HRESULT PlanTurnTableAttributes2(Table* turn_table, Messages* messages, TurnAttributePlan* plan) = 0;
};

}  // namespace kovu
