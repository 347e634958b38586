/*
 * Declares the helper through which an editor picks an analysis class, builds its field map and
 * then edits the entries one by one. BuildMappings, called directly or through BuildClassMappings,
 * fills the map and the items that the later calls read. Until then GetFieldNames gives an empty
 * list, and GetItem and GetFieldMap give S_FALSE.
 */
#pragma once

#include "travexor/gptools/helpers/field_map_item_helper.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"

namespace kovu {

/// Builds the field map of one analysis class for an editor, with an item for each field that can be mapped.
class RZClassFieldMappingsHelper final : public Implements<Unknown, IRZClassFieldMappingsHelperImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassFieldMappingsHelper, L"RZClassFieldMappingsHelper"};

  HRESULT GetClassNames(IUnknown* layer, std::wstring_view direction, std::wstring_view location,
                        GeometryType shape_type, Ref<StringArray>* names) override;
  HRESULT GetClass(IUnknown* layer, std::wstring_view name, Ref<Table>* analysis_class) override;
  HRESULT GetClassInfo(Table* analysis_class, AnalysisClassInfo* info) override;
  HRESULT BuildClassMappings(IUnknown* layer, std::wstring_view name, bool include_location_fields,
                             const Fields* input_fields) override;
  HRESULT BuildMappings(Table* analysis_class, const FieldMappingOptions& options) override;
  // Stays true when a later build fails, since the earlier map is kept.
  HRESULT get_IsValid(bool* valid) override { return Give(valid, map_ != nullptr); }
  HRESULT GetFieldNames(Ref<StringArray>* names) override;
  HRESULT GetItem(std::wstring_view field, Ref<IRZClassFieldMapItemHelperImpl>* item) override;
  HRESULT GetFieldMap(Ref<IRZClassFieldMap>* map) override;

 private:
  Ref<IRZClassFieldMap> map_;
  // In the order offered, which GetFieldNames repeats; no two names differ only in case.
  std::vector<Ref<RZClassFieldMapItemHelper>> items_;
};

}  // namespace kovu
