#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/units.h"
#include "travexor/context/row_loader.h"

// Copying the record sets that a routing service returns into the analysis classes of a layer.
namespace kovu {

class AnalysisMapLayer;
class Messages;
class Table;
struct NetworkSchema;
struct TravelModeSettings;

/// Service field name -> class field name. A service field that is not here goes to the class field of its name.
using ServiceFieldMap = std::map<std::wstring, std::wstring, std::less<>>;
/// Class field name -> the units that the service sends it in and those that the class keeps.
using ServiceUnitConversions = std::map<std::wstring, UnitConversion, std::less<>>;
/// Network attribute name -> its units. A name keeps the first units it was given.
using AttributeUnits = std::map<std::wstring, Units, std::less<>>;

/// The name of units in a service parameter or a field suffix: "Minutes", "Kilometers", "Other" for unknown units,
/// and `fallback` for units that services do not name.
std::wstring_view UnitsToKeyword(Units units, std::wstring_view fallback);

AttributeUnits ReadNetworkAttributeUnits(const NetworkSchema& network);

/// A travel mode's attributes and the units of each as the network gives them, each role found on its own: the
/// impedance may be the time or the distance attribute too.
struct TravelModeAttributeUnits {
  std::wstring impedance, time, distance;
  Units impedance_units = Units::kUnknown;
  Units time_units = Units::kUnknown;
  Units distance_units = Units::kUnknown;
  /// Points are no distance to travel.
  bool impedance_is_length = false;
  bool ImpedanceIsDistance() const { return IsLengthUnit(impedance_units); }
};
TravelModeAttributeUnits ReadTravelModeAttributeUnits(const TravelModeSettings& mode, const NetworkSchema& network);

/// Maps the service's "PREFIX" + attribute + "_" + units fields of each accumulated attribute to the class's
/// "PREFIX" + attribute, converting from the request's units to the attribute's. A time-only prefix ("Wait_",
/// "Violation_" and the like) maps time attributes alone. Throws E_UNEXPECTED for an attribute that the network lacks.
void AddAccumulatedAttributeFieldMappings(std::wstring_view prefix, Units time_units, Units distance_units,
                                          const AttributeUnits& attribute_units,
                                          const std::vector<std::wstring>& accumulated, ServiceFieldMap& field_map,
                                          ServiceUnitConversions& conversions);

/// How one output of a service goes into one class.
struct ServiceRowCopy {
  std::wstring_view class_name;
  const ServiceFieldMap* field_map = nullptr;
  /// Update mode: the service field that holds the ObjectID of the class's row that a service row came from.
  /// Empty for insert mode, in which the class is emptied and every service row becomes a new row.
  std::wstring_view key_field;
  /// Insert mode: receives service ObjectID -> new ObjectID; an ID already there keeps its value.
  ObjectIdMap* ids = nullptr;
  const ServiceUnitConversions* conversions = nullptr;
  /// Receives the error that the key field is missing.
  Messages* messages = nullptr;
};

/// Copies the service's rows into the class. A null source empties the class in insert mode and changes nothing in
/// update mode. Throws E_UNEXPECTED for a class that the
/// layer lacks and for a missing key field (after error 30219), 0x80040959 for counts and IDs beyond 32 bits, and
/// whatever a read or write fails with; rows written before a failure stay.
void CopyServiceRecordSetToClass(Table* source, AnalysisMapLayer& layer, const ServiceRowCopy& copy);

}  // namespace kovu
