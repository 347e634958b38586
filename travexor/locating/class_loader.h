#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "travexor/context/class_helper.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/class_loader.h"
#include "travexor/locating/load_settings.h"
#include "travexor/locating/row_filler.h"
#include "travexor/locating/row_numbering.h"

namespace kovu {

/// Copies the rows of an input into an analysis class: maps their fields, names and numbers them, and locates them.
/// One loader may load several inputs in a row, and carries the numbering on.
class RZClassLoader final : public Implements<Unknown, IRZClassLoader, IRZGPSPointLoader> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassLoader, L"RZClassLoader"};

  /// A row that cannot be located or filled is left out; that fails the load only when it is the last one.
  HRESULT LoadEx(Cursor* input, TrackCancel* cancel, const LoadOptions& options, int32_t* row_count,
                 int32_t* located_count);
  /// Throws for a default of the field mappings that every row of an input of these fields would take and that its
  /// field cannot hold, so that a load can be refused before it changes the class.
  void CheckMappedDefaults(const Fields& input) const;
  /// Throws for an input whose shapes the class cannot take and whose rows are not placed by their location fields,
  /// so that a load can be refused before it changes the class. Call it once the locator is set.
  void CheckInput(const Fields& input) const;
  /// The text fields of the class of which the last load cut a value to the field's length.
  const std::vector<std::wstring>& CutTextFields() const { return cut_text_fields_; }
  /// The fields of whole numbers of the class that the last load gave numbers with a fraction, rounded.
  const std::vector<RoundedNumbers>& RoundedFields() const { return rounded_fields_; }
  /// Call it once the locator is set. Null removes them.
  void SetExtraFieldCopies(std::shared_ptr<const ExtraFieldCopies> copies);
  /// Whether a time that knows its offset from UTC is loaded at its moment in UTC, as the solver's time fields are in
  /// UTC, rather than at its own clock.
  void SetDatesAreUtc(bool utc) { settings_.dates_are_utc = utc; }
  /// The input's fields that hold lists of quantities although their names do not say so.
  void SetQuantityListFields(std::set<std::wstring> input_fields) {
    settings_.quantity_list_fields = std::move(input_fields);
  }

  HRESULT putref_TargetClass(Table* analysis_class) override;
  HRESULT get_TargetClass(Ref<Table>* analysis_class) override { return Give(analysis_class, settings_.target); }
  HRESULT putref_FieldMap(IRZClassFieldMap* field_map) override;
  HRESULT get_FieldMap(Ref<IRZClassFieldMap>* field_map) override { return Give(field_map, settings_.field_map); }
  HRESULT putref_Locator(IRZLocator* locator) override;
  HRESULT get_Locator(Ref<IRZLocator>* locator) override { return Give(locator, settings_.locator); }
  HRESULT Load(Cursor* input, TrackCancel* cancel, int32_t* row_count, int32_t* located_count) override {
    return LoadEx(input, cancel, {}, row_count, located_count);
  }
  HRESULT InitializeFromContext(IRZContext* context, std::wstring_view class_name, IUnknown* input) override;
  HRESULT putref_AddressLocator(IUnknown* geocoder) override { return Keep(settings_.geocoder, geocoder); }
  HRESULT get_AddressLocator(Ref<IUnknown>* geocoder) override { return Give(geocoder, settings_.geocoder); }
  HRESULT put_SnapShape(bool snap) override { return Keep(settings_.snap_shape, snap); }
  HRESULT get_SnapShape(bool* snap) override { return Give(snap, settings_.snap_shape); }
  HRESULT put_SnapOffset(double offset) override { return Keep(settings_.snap_offset, std::max(offset, 0.0)); }
  HRESULT get_SnapOffset(double* offset) override { return Give(offset, settings_.snap_offset); }
  HRESULT put_SnapOffsetUnits(Units units) override { return Keep(settings_.snap_offset_units, units); }
  HRESULT get_SnapOffsetUnits(Units* units) override { return Give(units, settings_.snap_offset_units); }

  HRESULT CreateGPSPoint(GeometryType shape_type, SpatialReference* spatial_reference, int bearing_field,
                         int latency_field, int tolerance_field, double default_tolerance,
                         Ref<IRZGPSPoint>* point) override;
  HRESULT SetGPSPoint(IRZGPSPoint* point, IRZNavigator* navigator) override;
  HRESULT ClearGPSPoint() override { return Keep(settings_.gps, GPSSource()); }

 private:
  LoadSettings settings_;
  RowNumbering numbering_;
  std::vector<std::wstring> cut_text_fields_;
  std::vector<RoundedNumbers> rounded_fields_;
  Ref<IRZClassHelper> class_helper_ = Make<RZClassHelper>();
};

}  // namespace kovu
