#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "platform/network/network_types.h"

// The engine that describes solved routes turn by turn, and the choice of what it writes.
namespace kovu {

class JsonWriter;
class LongArray;
class Messages;
class ObjectArray;
class PropertySet;
class SpatialReference;
class StringArray;
class Table;
class TrackCancel;
struct IRZContext;

inline constexpr std::wstring_view kDesktopDirectionsStyle = L"RZ Desktop";
inline constexpr std::wstring_view kNavigationDirectionsStyle = L"RZ Navigation";
inline constexpr std::wstring_view kCampusDirectionsStyle = L"RZ Campus";

/// A network attribute that a network's directions settings can name.
struct IDirectionsAttributeMappingDescriptor : virtual IUnknown {
  static constexpr Iid<IDirectionsAttributeMappingDescriptor> kIid{"{8F8D0084-4C8D-42E9-BD23-503FD1DB10F9}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  virtual HRESULT get_DisplayName(std::wstring* name) = 0;
  virtual HRESULT get_AttributeDataType(AttributeDataType* type) = 0;
  virtual HRESULT get_AttributeUsageType(AttributeUsage* usage) = 0;
};

/// A field, or a pair of fields, that a source's directions settings can name.
struct IDirectionsFieldMappingDescriptor : virtual IUnknown {
  static constexpr Iid<IDirectionsFieldMappingDescriptor> kIid{"{DAA03537-00E6-4BE3-8EF8-94DFEFC9BEF4}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  /// Of the "from" field for kAlong, and of the "to" field otherwise.
  virtual HRESULT get_DisplayName(EdgeDirection end, std::wstring* name) = 0;
  virtual HRESULT get_IsFromToPair(bool* is_pair) = 0;
  /// The FieldType codes that it accepts.
  virtual HRESULT get_FieldTypes(Ref<LongArray>* types) = 0;
  virtual HRESULT get_SecondFieldTypes(Ref<LongArray>* types) = 0;
};

/// What a directions run writes. Every output is optional, but lines need their points.
struct IRZDirectionsOutput : virtual IUnknown {
  static constexpr Iid<IRZDirectionsOutput> kIid{"{E8FB322E-2CEE-452C-8F29-AEDA011EFD26}"};

  virtual HRESULT get_DirectionPointsClass(Ref<Table>* points) = 0;
  virtual HRESULT putref_DirectionPointsClass(Table* points) = 0;
  virtual HRESULT get_DirectionLinesClass(Ref<Table>* lines) = 0;
  virtual HRESULT putref_DirectionLinesClass(Table* lines) = 0;
  virtual HRESULT get_DirectionsTextClass(Ref<Table>* texts) = 0;
  virtual HRESULT putref_DirectionsTextClass(Table* texts) = 0;
  virtual HRESULT get_DirectionPointsJsonWriter(Ref<JsonWriter>* writer) = 0;
  virtual HRESULT putref_DirectionPointsJsonWriter(JsonWriter* writer) = 0;
  virtual HRESULT get_DirectionLinesJsonWriter(Ref<JsonWriter>* writer) = 0;
  virtual HRESULT putref_DirectionLinesJsonWriter(JsonWriter* writer) = 0;
  virtual HRESULT get_StreetDirectionsContainer(Ref<IUnknown>* container) = 0;
  virtual HRESULT putref_StreetDirectionsContainer(IUnknown* container) = 0;
  virtual HRESULT get_CompactStreetDirectionsContainer(Ref<IUnknown>* container) = 0;
  virtual HRESULT putref_CompactStreetDirectionsContainer(IUnknown* container) = 0;
  /// "returnGeometryZ", "SkipFieldAliases", "GeometryPrecision", "GeometryPrecisionZ", "GeometryPrecisionM" and
  /// "routeData".
  virtual HRESULT get_RouteDataOptions(Ref<PropertySet>* options) = 0;
  virtual HRESULT putref_RouteDataOptions(PropertySet* options) = 0;
  virtual HRESULT get_ReportTimes(bool* report) = 0;
  virtual HRESULT put_ReportTimes(bool report) = 0;
};

/// One engine keeps the directions texts loaded for all of its calls.
struct IRZDirectionsEngine : virtual IUnknown {
  static constexpr Iid<IRZDirectionsEngine> kIid{"{BA49A3DA-F253-405C-92E4-FABAF3FCB3F9}"};

  virtual HRESULT get_SupportedLanguages(Ref<StringArray>* languages) = 0;
  virtual HRESULT get_SupportedStyles(Ref<StringArray>* styles) = 0;
  virtual HRESULT get_DefaultLanguage(std::wstring* language) = 0;
  virtual HRESULT get_DefaultStyle(std::wstring* style) = 0;
  /// The language of the user interface when the requested one is empty or not supported.
  virtual HRESULT BestLanguageMatch(std::wstring_view requested, std::wstring* language) = 0;

  virtual HRESULT get_AttributeMappingDescriptors(Ref<ObjectArray>* descriptors) = 0;
  virtual HRESULT get_FieldMappingDescriptors(Ref<ObjectArray>* descriptors) = 0;
  virtual HRESULT get_RoadClassDescriptor(Ref<IDirectionsAttributeMappingDescriptor>* descriptor) = 0;
  virtual HRESULT get_AdministrativeAreaDescriptor(Ref<IDirectionsFieldMappingDescriptor>* descriptor) = 0;

  /// These create output classes in a Workspace or a FeatureDataset and put them into `output`. An empty name stands
  /// for "DirectionPoints", "DirectionLines" or "Directions".
  virtual HRESULT CreateDirectionFeatureOutputs(IUnknown* container, std::wstring_view points_name,
                                                std::wstring_view lines_name, IRZContext* context,
                                                IRZDirectionsOutput* output) = 0;
  virtual HRESULT CreateDirectionFeatureOutputsInSpatialReference(IUnknown* container, SpatialReference* reference,
                                                                  std::wstring_view points_name,
                                                                  std::wstring_view lines_name, IRZContext* context,
                                                                  IRZDirectionsOutput* output) = 0;
  /// The points of closest-facility routes get "StopID" in place of "FacilityID" and "IncidentID".
  virtual HRESULT CreateDirectionFeatureOutputsWithStopIdentities(IUnknown* container, std::wstring_view points_name,
                                                                  std::wstring_view lines_name, IRZContext* context,
                                                                  IRZDirectionsOutput* output) = 0;
  virtual HRESULT CreateDirectionsTextOutput(IUnknown* container, std::wstring_view name, IRZContext* context,
                                             IRZDirectionsOutput* output) = 0;
  virtual HRESULT CreateDirectionsTextOutputInSpatialReference(IUnknown* container, SpatialReference* reference,
                                                               std::wstring_view name, IRZContext* context,
                                                               IRZDirectionsOutput* output) = 0;

  /// Describes `routes`, which are rows of the solved context's route class, or all its routes when that is null.
  /// `cancel` may be null. E_FAIL means that `messages` tells what is wrong.
  virtual HRESULT GenerateContextDirections(ObjectArray* routes, IRZContext* context, TrackCancel* cancel,
                                            IRZDirectionsOutput* output, Messages* messages) = 0;
};

}  // namespace kovu
