/*
 * Lists the analysis classes of a layer, looks them up by name, and builds for one of them a field
 * map with an editable item for each field offered. MappingBuilder decides which fields are
 * offered, removes the others from the map and suggests an input field for each one that stays.
 * The finished map and items then go into the helper together, where GetFieldNames, GetItem and
 * GetFieldMap read them, so a build has to come first. The items edit the same map object that
 * GetFieldMap hands out.
 */
#include "travexor/gptools/helpers/field_mappings_helper.h"

#include "platform/framework/arrays.h"
#include "platform/framework/keywords.h"
#include "platform/store/table.h"
#include "travexor/context/class_helper.h"
#include "travexor/gptools/helpers/mappable_fields.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/locating/class_field_map.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

using Items = std::vector<Ref<RZClassFieldMapItemHelper>>;

/// Whether the first kind of class is wanted, and whether the second.
using Wanted = std::pair<bool, bool>;
constexpr Keyword<Wanted> kDirections[] = {
    {L"ANY", {true, true}}, {L"INPUT", {true, false}}, {L"OUTPUT", {false, true}}};
constexpr Keyword<Wanted> kLocations[] = {
    {L"ANY", {true, true}}, {L"LOCATION", {true, false}}, {L"NOT_LOCATION", {false, true}}};

/// Those of the sublayers, then those of the tables.
std::vector<Ref<Table>> MemberTables(IUnknown* object) {
  const Ref<AnalysisMapLayer> layer = As<AnalysisMapLayer>(object);
  // The public methods call this inside Guard, where the exception is meant to become their
  // HRESULT.
  if (!layer) throw HrException(E_INVALIDARG);
  std::vector<Ref<Table>> tables;
  for (const auto& members : {layer->Layers(), layer->Tables()}) {
    for (const Ref<carto::Layer>& member : members) {
      // Members that offer no table view are passed over.
      if (const auto view = As<carto::TableView>(member)) tables.push_back(&view->GetTable());
    }
  }
  return tables;
}

// The pointer is borrowed from the list and holds only while the item stays in it; null when no
// name matches.
RZClassFieldMapItemHelper* FindItem(const Items& items, std::wstring_view field) {
  const auto found = std::ranges::find_if(items, [&](const auto& item) { return EqualsNoCase(item->Name(), field); });
  return found == items.end() ? nullptr : found->get();
}

/// Makes the map and the items of one class.
class MappingBuilder {
 public:
  // The order matters: the mapping is created first because Offer looks at the entries already in
  // the map, and the remaining input fields come last because they are compared with the items
  // made before them.
  MappingBuilder(Table& table, const FieldMappingOptions& options)
      : definition_(ClassDefinitionOf(table)), options_(options) {
    if (options.initialize) Check(map->CreateMapping(definition_, options.input_fields));
    for (const Field& field : FieldsToOffer(*table.GetFields())) Offer(field);
    if (options.extra_fields && options.input_fields && !options.initialize) OfferRemainingInputFields();
  }

  const Ref<RZClassFieldMap> map = Make<RZClassFieldMap>();
  Items items;

 private:
  // Time window names are reserved only in "Orders" and "Depots"; the same name in another class
  // is kept unless it is a location id. Nothing is reserved without omit_reserved_fields.
  bool IsReserved(std::wstring_view name) const {
    const bool has_windows =
        EqualsNoCase(definition_->Name(), L"Orders") || EqualsNoCase(definition_->Name(), L"Depots");
    return options_.omit_reserved_fields &&
           (IsLocationIdFieldName(name) || (has_windows && IsTimeWindowFieldName(name)));
  }

  std::vector<Field> FieldsToOffer(const Fields& own) const {
    std::vector<Field> fields = own.List();
    // Without extra fields the class's own list goes on unfiltered, and TakesPart alone decides.
    if (!options_.extra_fields) return fields;
    std::erase_if(fields, [&](const Field& field) {
      return (HasSublayerFieldPrefix(field.name) && !options_.initialize) || IsReserved(field.name) ||
             (options_.omit_reserved_fields && GetVRPArrayFieldIndex(field.name) > 0);
    });
    // Added after the filter, so a name dropped from the class's own fields can still come back as
    // an extra field.
    fields.insert(fields.end(), options_.extra_fields->begin(), options_.extra_fields->end());
    return fields;
  }

  bool IsLocationField(const Field& field) const {
    // "Locations" is a blob, which IsMappableType refuses, so it has to be tested before the
    // general rule for location fields.
    if (EqualsNoCase(field.name, L"Locations"))
      return field.type == FieldType::kBlob && definition_->LocationRangesFieldIndex() >= 0;
    return IsLocationFieldName(field.name) && IsMappableType(field.type) && definition_->HasLocationFields();
  }

  bool TakesPart(const Field& field) const {
    if (!field.editable) return false;
    // For location fields the option alone decides, before the usage test below is reached. An
    // editable location field therefore need not be marked as an input to be offered.
    if (IsLocationField(field)) return options_.include_location_fields;
    return IsMappableType(field.type) && IsEditableInput(*definition_, field.name);
  }

  /// The name of the input field that supplies it unless the user says otherwise; empty for none.
  std::wstring SupplierOf(const Field& field) const {
    const int index = options_.input_fields ? options_.input_fields->Find(field.name) : -1;
    // With extra fields, a name missing from the input is still suggested under its own name:
    // "Bearing" is then mapped to "Bearing". Without them it stays unmapped.
    if (index < 0) return options_.extra_fields ? field.name : L"";
    const Field& input = (*options_.input_fields)[index];
    // Types must be equal or both mappable: a text field can supply a double, but a blob can
    // supply only another blob.
    return input.type == field.type || (IsMappableType(input.type) && IsMappableType(field.type)) ? input.name : L"";
  }

  void Offer(const Field& field) {
    if (!TakesPart(field)) {
      // Leaving out the item is not enough, since CreateMapping may already have made an entry for
      // the field.
      Check(map->RemoveField(field.name));
      return;
    }
    const auto item = Make<RZClassFieldMapItemHelper>(field, *map);
    // A mapping that is already in the map wins over the suggestion, and its default value is then
    // left alone as well.
    if (const std::wstring supplier = SupplierOf(field); item->MappedField().empty() && !supplier.empty()) {
      Check(map->put_MappedFieldName(field.name, supplier));
      Check(map->put_DefaultValue(field.name, field.default_value.HasValue() ? field.default_value : Variant::Null()));
    }
    // When a name is offered twice, the later offer replaces the item and moves to the end, so an
    // extra field takes the place of the class's own field of that name. FindItem gives null for a
    // new name, which matches no item, so nothing is erased.
    std::erase(items, FindItem(items, field.name));
    items.push_back(item);
  }

  void OfferRemainingInputFields() {
    // Works on a copy of the entries, because RemoveField changes the map while the loop runs.
    for (const FieldMapEntry& entry : std::vector(map->Entries())) {
      if (HasSublayerFieldPrefix(entry.field)) Check(map->RemoveField(entry.field));
    }
    for (const Field& field : *options_.input_fields) {
      // An input field that already supplies some item is not offered again under its own name.
      const auto takes_it = [&](const auto& item) { return EqualsNoCase(item->MappedField(), field.name); };
      if (HasSublayerFieldPrefix(field.name) || IsReserved(field.name) || FindItem(items, field.name)) continue;
      if (TakesPart(field) && std::ranges::none_of(items, takes_it)) Offer(field);
    }
  }

  Ref<RZClassDefinition> definition_;
  FieldMappingOptions options_;
};

}  // namespace

HRESULT RZClassFieldMappingsHelper::GetClassNames(IUnknown* layer, std::wstring_view direction,
                                                  std::wstring_view location, GeometryType shape_type,
                                                  Ref<StringArray>* names) {
  const std::optional<Wanted> roles = FindKeywordValue(kDirections, direction);
  const std::optional<Wanted> located = FindKeywordValue(kLocations, location);
  if (!roles || !located) return E_INVALIDARG;
  return Guard([&] {
    Out(names) = Make<StringArray>();
    for (const Ref<Table>& table : MemberTables(layer)) {
      AnalysisClassInfo info;
      // A table that is no analysis class, or has no definition, is skipped and does not end the
      // listing.
      if (GetClassInfo(table, &info) != S_OK) continue;
      // A class that is both input and output is found by either keyword. For locations one flag
      // is picked instead, since a class either is a location class or is not.
      const bool has_role = (info.is_input && roles->first) || (info.is_output && roles->second);
      const bool has_shapes = shape_type == kAnyShapeType || shape_type == info.shape_type;
      if (has_role && has_shapes && (info.is_location ? located->first : located->second))
        (*names)->push_back(table->Name());
    }
  });
}

HRESULT RZClassFieldMappingsHelper::GetClass(IUnknown* layer, std::wstring_view name, Ref<Table>* analysis_class) {
  if (name.empty()) return E_INVALIDARG;
  return Guard([&] {
    for (const Ref<Table>& table : MemberTables(layer)) {
      if (EqualsNoCase(table->Name(), name)) return Give(analysis_class, table);
    }
    // The cast cannot give null here, because MemberTables has already thrown for any other
    // object. The layer's own lookup is tried only after no member table has the name.
    Out(analysis_class) = As<AnalysisMapLayer>(layer)->FindClassTable(name);
    return *analysis_class ? S_OK : E_INVALIDARG;
  });
}

HRESULT RZClassFieldMappingsHelper::GetClassInfo(Table* analysis_class, AnalysisClassInfo* info) {
  if (!Is<IRZClass>(analysis_class)) return E_INVALIDARG;
  return Guard([&] {
    Out(info) = {};
    Ref<IRZClassDefinition> stored;
    Make<RZClassHelper>()->GetClassDefinition(analysis_class, &stored);
    const Ref<RZClassDefinition> definition = As<RZClassDefinition>(stored);
    // A missing definition is answered with S_FALSE and a cleared info, not with an error code.
    if (!definition) return S_FALSE;
    // A table without shapes reports kAnyShapeType, so GetClassNames lists it only when asked for
    // any shape.
    const GeometryType shapes = analysis_class->IsFeatureClass() ? analysis_class->ShapeType() : kAnyShapeType;
    *info = {definition->IsInput(), definition->IsOutput(), IsLocationClass(*definition), shapes};
    return S_OK;
  });
}

HRESULT RZClassFieldMappingsHelper::BuildClassMappings(IUnknown* layer, std::wstring_view name,
                                                       bool include_location_fields, const Fields* input_fields) {
  // Input fields are required here, while BuildMappings also works without them. This way in also
  // refuses classes that are not inputs.
  if (!input_fields) return E_INVALIDARG;
  return Guard([&] {
    const Ref<Table> table = Get(this, &RZClassFieldMappingsHelper::GetClass, layer, name);
    return ClassDefinitionOf(*table)->IsInput() ? BuildMappings(table, {include_location_fields, input_fields})
                                                : E_INVALIDARG;
  });
}

HRESULT RZClassFieldMappingsHelper::BuildMappings(Table* analysis_class, const FieldMappingOptions& options) {
  if (!analysis_class) return E_INVALIDARG;
  return Guard([&] {
    // Everything is built in a local object first, so an exception leaves the previous map and
    // items as they were. Both are replaced together because each item edits the map it was made
    // with.
    MappingBuilder built(*analysis_class, options);
    map_ = built.map;
    items_ = std::move(built.items);
  });
}

HRESULT RZClassFieldMappingsHelper::GetFieldNames(Ref<StringArray>* names) {
  return Guard([&] {
    Out(names) = Make<StringArray>();
    for (const auto& item : items_) (*names)->push_back(item->Name());
  });
}

HRESULT RZClassFieldMappingsHelper::GetItem(std::wstring_view field, Ref<IRZClassFieldMapItemHelperImpl>* item) {
  if (!item) return E_POINTER;
  *item = FindItem(items_, field);
  // An unknown field is not an error: the item is null and the result S_FALSE.
  return *item ? S_OK : S_FALSE;
}

HRESULT RZClassFieldMappingsHelper::GetFieldMap(Ref<IRZClassFieldMap>* map) {
  if (!map) return E_POINTER;
  *map = map_;
  return map_ ? S_OK : S_FALSE;
}

}  // namespace kovu
