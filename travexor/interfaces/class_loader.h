#pragma once

// Loading the rows of an input into an analysis class, and locating them on the way.

#include <string_view>

#include "platform/com/ref.h"
#include "platform/framework/units.h"

namespace kovu {

class Cursor;
class SpatialReference;
class Table;
class TrackCancel;
enum class GeometryType : int32_t;
struct IRZClassFieldMap;
struct IRZContext;
struct IRZGPSPoint;
struct IRZLocator;
struct IRZNavigator;

/// Setting the class, the field map or the locator ends locating by GPS point.
struct IRZClassLoader : virtual IUnknown {
  static constexpr Iid<IRZClassLoader> kIid{"{BA4F2689-F38A-4CEA-AAA1-7511EEED1FA9}"};

  virtual HRESULT putref_TargetClass(Table* analysis_class) = 0;
  virtual HRESULT get_TargetClass(Ref<Table>* analysis_class) = 0;
  virtual HRESULT putref_FieldMap(IRZClassFieldMap* field_map) = 0;
  virtual HRESULT get_FieldMap(Ref<IRZClassFieldMap>* field_map) = 0;
  /// Without one the rows are loaded unlocated.
  virtual HRESULT putref_Locator(IRZLocator* locator) = 0;
  virtual HRESULT get_Locator(Ref<IRZLocator>* locator) = 0;
  /// `row_count` holds the number of rows to expect, or 0, and receives the number read. After a cancel, which answers
  /// E_ABORT, the rows loaded so far stay and the counts tell of them. `cancel` may be null.
  virtual HRESULT Load(Cursor* input, TrackCancel* cancel, int32_t* row_count, int32_t* located_count) = 0;
  /// Takes the class and the default locator from the context, and maps the fields of `input`, a Cursor or a Table, by
  /// the class's candidate names.
  virtual HRESULT InitializeFromContext(IRZContext* context, std::wstring_view class_name, IUnknown* input) = 0;
  /// With a geocoder, rows without a name are named for their address rather than numbered.
  virtual HRESULT putref_AddressLocator(IUnknown* geocoder) = 0;
  virtual HRESULT get_AddressLocator(Ref<IUnknown>* geocoder) = 0;
  /// Whether points are moved onto the network, and how far beside their edge.
  virtual HRESULT put_SnapShape(bool snap) = 0;
  virtual HRESULT get_SnapShape(bool* snap) = 0;
  virtual HRESULT put_SnapOffset(double offset) = 0;
  virtual HRESULT get_SnapOffset(double* offset) = 0;
  virtual HRESULT put_SnapOffsetUnits(Units units) = 0;
  virtual HRESULT get_SnapOffsetUnits(Units* units) = 0;
};

/// Makes the next load locate its rows as GPS fixes.
struct IRZGPSPointLoader : virtual IUnknown {
  static constexpr Iid<IRZGPSPointLoader> kIid{"{91E14F8D-FF79-45CB-92CC-3F59430260F5}"};

  /// A field that the input lacks has the index -1.
  virtual HRESULT CreateGPSPoint(GeometryType shape_type, SpatialReference* spatial_reference, int bearing_field,
                                 int latency_field, int tolerance_field, double default_tolerance,
                                 Ref<IRZGPSPoint>* point) = 0;
  virtual HRESULT SetGPSPoint(IRZGPSPoint* point, IRZNavigator* navigator) = 0;
  virtual HRESULT ClearGPSPoint() = 0;
};

}  // namespace kovu
