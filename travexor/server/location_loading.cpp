#include "travexor/server/location_loading.h"

#include <set>

#include "platform/com/calls.h"
#include "platform/com/class_registry.h"
#include "platform/framework/clone.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "platform/store/memory/record_set.h"
#include "platform/store/table.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/class_field_map.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/class_loader.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/locating/class_loader.h"
#include "travexor/locating/location_ranges.h"
#include "travexor/server/map_lookups.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/property_set_records.h"
#include "travexor/server/service_limits.h"

namespace kovu {
namespace {

constexpr std::wstring_view kLoadLogSource = L"RZServer.LoadLocations";
constexpr std::wstring_view kLocationFieldNames[] = {L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"};

/// The fields that an input may carry for the server's own use, which need no class field.
constexpr std::wstring_view kUnmappedInputFields[] = {L"ObjectID",   L"Shape",        L"Sequence",
                                                      L"Shape_Area", L"Shape_Length", L"Bearing",
                                                      L"BearingTol", L"NavLatency",   L"BuildTime"};

bool IsBarrierClass(std::wstring_view class_name) { return class_name.find(L"Barriers") != std::wstring_view::npos; }

Ref<Table> FindClass(const LocationLoadRequest& request, std::wstring_view class_name) {
  Ref<IUnknown> found;
  Get(request.context, &IRZContext::get_Classes)->get_ItemByName(class_name, &found);
  const auto table = As<Table>(found);
  if (!table) throw HrException(kMissingAnalysisClass, Message::ContextLacksClass(class_name));
  return table;
}

Ref<IRZClassDefinition> DefinitionOf(const LocationLoadRequest& request, Table& table) {
  const auto helper = Get(Require<IRZContextImpl>(request.context), &IRZContextImpl::get_ClassHelper);
  return Get(helper, &IRZClassHelper::GetClassDefinition, &table);
}

bool HasField(const Fields& fields, std::wstring_view name) { return fields.Find(name) >= 0; }

bool HasLocationRanges(IRZClassDefinition& definition) {
  return HasField(*Get(&definition, &IRZClassDefinition::get_Fields), L"Locations");
}

/// A layer or table of the service's map, or an analysis class of the context, by name.
Ref<Table> OpenDataLayerTable(const LocationLoadRequest& request, std::wstring_view name) {
  if (name.empty()) throw HrException(E_INVALIDARG, Message::LayerNameEmpty);
  Ref<IUnknown> member;
  if (Succeeded(Get(request.context, &IRZContext::get_Classes)->get_ItemByName(name, &member))) {
    if (auto table = As<Table>(member)) return table;
  }
  Ref<carto::Map> map;
  if (!request.host || Failed(request.host->get_Map(&map)) || !map) throw HrException(E_UNEXPECTED);
  if (Ref<Table> table = FindTableInMap(*map, name)) return table;
  throw HrException(E_INVALIDARG, Message::LayerNotFound(name));
}

/// The where clause goes to the store as one read-only expression over the table's fields.
Ref<Cursor> OpenSortedCursor(Table& table, QueryFilter filter, std::wstring_view sort_field) {
  if (!sort_field.empty() && HasField(*table.GetFields(), sort_field)) filter.order_by = sort_field;
  return table.Search(filter);
}

struct InputRows {
  Ref<Table> table;
  QueryFilter filter;
  bool from_request = true;
  /// The rows already stand in the order of the sort field, as property sets are converted.
  bool in_order = false;
};

InputRows OpenInputs(const LocationLoadRequest& request, std::wstring_view class_name, Table& target,
                     IRZServerLocations& locations, std::wstring_view sort_field) {
  if (const auto sets = As<IRZServerPropertySets>(&locations)) {
    const Ref<ObjectArray> list = Get(sets, &IRZServerPropertySets::get_PropertySets);
    // No list loads nothing.
    if (!list) return InputRows{.table = Make<RecordSet>(TableDefinition{L"PropertySets", {}})};
    try {
      // The conversion puts the rows with a sort value first, in its order, and the others after them in the order
      // given; sorting the rows again would put those without a value, or with an empty text, first or last.
      return InputRows{.table = ConvertPropertySetsToRecordSet(
                           *list, Get(request.context, &IRZContext::get_SpatialReference), target, sort_field),
                       .in_order = true};
    } catch (const HrException& error) {
      // The failure's own text says which property it was.
      throw HrException(error.Code(),
                        Message::PropertySetsNotConverted(class_name) + L"  " + error.GetErrorDescription());
    }
  }
  if (const auto records = As<IRZServerRecordSet>(&locations)) {
    Ref<Table> table = Get(records, &IRZServerRecordSet::get_RecordSet);
    if (!table) throw HrException(E_INVALIDARG, L"The input record set holds no records.");
    return InputRows{.table = std::move(table)};
  }
  if (const auto layer = As<IRZServerDataLayer>(&locations)) {
    const std::optional<QueryFilter> filter = Get(layer, &IRZServerDataLayer::get_QueryFilter);
    return InputRows{.table = OpenDataLayerTable(request, Get(layer, &IRZServerDataLayer::get_DataLayerName)),
                     .filter = filter.value_or(QueryFilter{}),
                     .from_request = false};
  }
  throw HrException(E_INVALIDARG);
}

[[noreturn]] void ReportLimitExceeded(const LocationLoadRequest& request, std::wstring_view class_name,
                                      bool has_location_ranges, int32_t limit) {
  const std::wstring text = has_location_ranges ? Message::TooManyStreetFeatures(class_name, limit)
                                                : Message::TooManyInputLocations(class_name, limit);
  LogToHost(request.host, ServerLogLevel::kError, kLoadLogSource, kLocationLimitLogCode, text);
  const bool barriers = EqualsNoCase(class_name, L"Barriers") || EqualsNoCase(class_name, L"PolylineBarriers") ||
                        EqualsNoCase(class_name, L"PolygonBarriers");
  throw HrException(barriers ? kTooManyBarriers : kTooManyInputs, text);
}

/// Whether the rows are located by the network location fields that both they and the class have, and by which.
struct LocationFieldsUse {
  bool use = false;
  /// By the "Locations" ranges, else by the point's source, position and side.
  bool ranges = false;
};

LocationFieldsUse ChooseLocationFields(const LocationLoadRequest& request, IRZClassDefinition& definition,
                                       const Fields& input_fields) {
  const Ref<Fields> class_fields = Get(&definition, &IRZClassDefinition::get_Fields);
  LocationFieldsUse choice;
  if (request.ignore_network_location_fields) return choice;
  if (std::all_of(std::begin(kLocationFieldNames), std::end(kLocationFieldNames),
                  [&](std::wstring_view name) { return HasField(*class_fields, name); })) {
    choice.use = std::all_of(std::begin(kLocationFieldNames), std::end(kLocationFieldNames),
                             [&](std::wstring_view name) { return HasField(input_fields, name); });
  } else if (HasField(*class_fields, L"Locations") && HasField(input_fields, L"Locations")) {
    choice.use = choice.ranges = true;
  }
  return choice;
}

/// The street features of a network, by their source and object ID.
using StreetFeatures = std::set<std::pair<int32_t, int64_t>>;

/// The street features that line or polygon barriers cross, beyond those already `seen`, counted until the count
/// passes the limit.
int64_t CountStreetFeaturesCrossed(const LocationLoadRequest& request, const std::vector<Ref<Geometry>>& shapes,
                                   StreetFeatures& seen, int32_t limit) {
  const Ref<NetworkDataset> network = Get(request.context, &IRZContext::get_NetworkDataset);
  if (!network || shapes.empty() || std::ssize(seen) > limit) return std::ssize(seen);
  for (const NetworkSource& source : network->schema().sources) {
    if (source.type != NetworkSourceType::kEdgeFeature) continue;
    const Ref<Table> features = network->SourceTable(source.id);
    for (const Ref<Geometry>& shape : shapes) {
      const Ref<Cursor> crossed = features->Search({.fields = L"OBJECTID", .shape = shape});
      for (Ref<Row> row = crossed->Next(); row; row = crossed->Next()) {
        if (seen.emplace(source.id, row->Id()).second && std::ssize(seen) > limit) return std::ssize(seen);
      }
    }
  }
  return std::ssize(seen);
}

/// The street features of the edges that a barrier's network locations cover, into `seen`; false when the row holds
/// none that can be read, and is placed by its shape.
bool AddStreetFeaturesOfRanges(const LocationLoadRequest& request, const Row& row, int field, StreetFeatures& seen) {
  Ref<IRZLocationRanges> ranges;
  try {
    ranges = LocationRangesFromValue(row.Value(field));
  } catch (const HrException&) {
    return false;
  }
  const Ref<NetworkDataset> network = Get(request.context, &IRZContext::get_NetworkDataset);
  if (!ranges || !network) return false;
  for (int32_t i = 0, count = Get(ranges, &IRZLocationRanges::get_EdgeRangeCount); i < count; ++i) {
    ElementId edge = 0;
    EdgeDirection direction = EdgeDirection::kNone;
    double from = 0;
    double to = 0;
    Check(ranges->QueryEdgeRange(i, &edge, &direction, &from, &to));
    try {
      const Edge element = network->EdgeById(edge);
      seen.emplace(element.SourceId(), element.ObjectId());
    } catch (const HrException&) {
      // An element that the network lacks fails the load, which says so.
    }
  }
  return true;
}

void CheckLocationCount(const LocationLoadRequest& request, std::wstring_view class_name,
                        IRZClassDefinition& definition, const InputRows& inputs, int32_t limit) {
  if (limit == kNoLocationLimit) return;
  const bool ranges = HasLocationRanges(definition);
  // Barriers placed by the network locations that they carry affect the streets of those rather than of their shape.
  const Ref<Fields> input_fields = inputs.table->GetFields();
  const int located_by =
      ranges && ChooseLocationFields(request, definition, *input_fields).ranges ? input_fields->Find(L"Locations") : -1;
  int64_t count = 0;
  std::vector<Ref<Geometry>> shapes;
  StreetFeatures seen;
  const Ref<Cursor> rows = inputs.table->Search(inputs.filter);
  for (Ref<Row> row = rows->Next(); row; row = rows->Next()) {
    if (++count > limit) ReportLimitExceeded(request, class_name, false, limit);
    if (!ranges) continue;
    if (located_by >= 0 && AddStreetFeaturesOfRanges(request, *row, located_by, seen)) continue;
    if (Ref<Geometry> shape = row->Shape()) shapes.push_back(std::move(shape));
  }
  if (ranges && CountStreetFeaturesCrossed(request, shapes, seen, limit) > limit) {
    ReportLimitExceeded(request, class_name, true, limit);
  }
}

/// A locator that reads the inputs' network location fields first, before the context's own agents.
Ref<IRZLocator> LocationFieldsLocator(const LocationLoadRequest& request, std::wstring_view class_name, bool ranges) {
  Ref<IRZLocator> locator;
  bool is_default = false;
  Check(request.context->GetClassLocator(class_name, &locator, &is_default));
  const Ref<IRZLocator> copy = CloneOf(locator);
  const auto agent = Create<IRZLocatorLocationFieldsAgentDefinition>(CLSID_RZLocatorLocationFieldsAgent);
  if (ranges) {
    Check(agent->put_LocationRangesFieldName(L"Locations"));
  } else {
    Check(agent->put_SourceIDFieldName(L"SourceID"));
    Check(agent->put_OIDFieldName(L"SourceOID"));
    Check(agent->put_PositionFieldName(L"PosAlong"));
    Check(agent->put_SideFieldName(L"SideOfEdge"));
  }
  const Ref<NetworkDataset> network = Get(request.context, &IRZContext::get_NetworkDataset);
  Check(Require<IRZLocatorAgent>(agent)->putref_NetworkDataset(network, request.messages));
  const int32_t others = Get(copy, &IRZLocator::get_LocatorAgentCount);
  Check(copy->AddLocatorAgent(Require<IRZLocatorAgent>(agent)));
  for (int32_t i = 0; i < others; ++i) {
    const Ref<IRZLocatorAgent> moved = Get(copy, &IRZLocator::get_LocatorAgent, 0);
    Check(copy->RemoveLocatorAgent(0));
    Check(copy->AddLocatorAgent(moved));
  }
  Check(copy->putref_NetworkDataset(network, request.messages));
  return copy;
}

/// Which of the inputs' fields the class takes by their own names, beyond those that the default mapping found; the
/// others are reported.
void MapExtraInputFields(const LocationLoadRequest& request, std::wstring_view class_name, Table& target,
                         IRZClassDefinition& definition, IRZClassFieldMap& map, const Fields& inputs) {
  const Ref<Fields> class_fields = target.GetFields();
  for (int i = 0; i < inputs.Count(); ++i) {
    const std::wstring& name = inputs[i].name;
    if (std::any_of(std::begin(kUnmappedInputFields), std::end(kUnmappedInputFields),
                    [&](std::wstring_view skipped) { return EqualsNoCase(skipped, name); })) {
      continue;
    }
    bool mapped = false;
    for (int32_t f = 0, count = Get(&map, &IRZClassFieldMap::get_FieldCount); f < count && !mapped; ++f) {
      const std::wstring field = Get(&map, &IRZClassFieldMap::get_FieldName, f);
      mapped = EqualsNoCase(Get(&map, &IRZClassFieldMap::get_MappedFieldName, field), name);
    }
    if (mapped) continue;
    const int index = class_fields->Find(name);
    if (index < 0) {
      if (request.messages) request.messages->AddMessage(Message::InputFieldNotMapped(name, class_name));
      continue;
    }
    const Field& field = (*class_fields)[index];
    int32_t usage = 0;
    definition.get_FieldType(field.name, &usage);
    if (field.editable && (usage & 1) != 0) Check(map.put_MappedFieldName(field.name, name));
  }
}

/// The class's locator, or one that reads the location fields first, set to keep off restricted elements or not.
Ref<IRZLocator> PrepareClassLocator(const LocationLoadRequest& request, std::wstring_view class_name,
                                    LocationFieldsUse location_fields, bool exclude_restricted) {
  Ref<IRZLocator> locator;
  bool is_default = false;
  Check(request.context->GetClassLocator(class_name, &locator, &is_default));
  if (location_fields.use) locator = LocationFieldsLocator(request, class_name, location_fields.ranges);
  Check(Require<IRZLocatorDefinition>(locator)->put_ExcludeRestrictedElements(exclude_restricted));
  // The solve tells the request of what it finds in the network, such as a barrier that is not located, when it looks
  // at the network itself; the look taken here for each class that keeps off restricted elements would repeat it.
  // Only a look that fails tells what it found, since that is why, such as an impedance that the network lacks.
  if (exclude_restricted) {
    const auto found = Make<Messages>();
    const HRESULT prepared = locator->PrepareNavigator(request.context, found, request.cancel);
    if (Failed(prepared) && request.messages) request.messages->Append(*found);
    Check(prepared);
  }
  return locator;
}

int32_t LoadRows(const LocationLoadRequest& request, std::wstring_view class_name, Table& target,
                 IRZClassDefinition& definition, const InputRows& inputs, Cursor& rows, bool exclude_restricted) {
  const Fields& input_fields = rows.GetFields();
  const LocationFieldsUse location_fields = ChooseLocationFields(request, definition, input_fields);
  const auto loader = Make<RZClassLoader>();
  Check(loader->InitializeFromContext(request.context, class_name, &rows));
  if (inputs.from_request) {
    MapExtraInputFields(request, class_name, target, definition, *Get(loader, &IRZClassLoader::get_FieldMap),
                        input_fields);
  }
  const Ref<IRZLocator> locator = PrepareClassLocator(request, class_name, location_fields, exclude_restricted);
  Check(loader->putref_Locator(locator));

  // The request's own object IDs when it asks to keep them; locations that the inputs carry are checked against the
  // network when the locator may move them, and located again when they were found on another build of it.
  const LoadOptions options{
      .keep_input_ids = request.preserve_object_id,
      .verify_located_input = Get(Require<IRZLocatorDefinition>(locator), &IRZLocatorDefinition::get_AllowAutoRelocate),
      .check_input_build_time = location_fields.use && HasField(input_fields, L"BuildTime")};
  int32_t read = 0;
  int32_t located = 0;
  Check(loader->LoadEx(&rows, request.cancel, options, &read, &located));
  return read;
}

}  // namespace

int32_t LoadLocations(const LocationLoadRequest& request, std::wstring_view class_name, IRZServerLocations* locations,
                      int32_t limit, std::wstring_view sort_field) {
  if (!locations) return 0;
  const int64_t start = PerformanceMetrics::Now();
  const Ref<Table> target = FindClass(request, class_name);
  const Ref<IRZClassDefinition> definition = DefinitionOf(request, *target);
  const auto helper = Get(Require<IRZContextImpl>(request.context), &IRZContextImpl::get_ClassHelper);
  Check(helper->DeleteAllRows(target));

  const InputRows inputs = OpenInputs(request, class_name, *target, *locations, sort_field);
  if (definition) CheckLocationCount(request, class_name, *definition, inputs, limit);
  // A request's input of no rows, such as a feature set without features, loads none; its record set may have no
  // shape field, since no row gave the type of one.
  if (inputs.from_request && inputs.table->RowCount(inputs.filter) == 0) {
    GetPerformanceMetrics().AddLocationLoad(class_name, start, PerformanceMetrics::Now(), 0);
    return 0;
  }
  const Ref<Cursor> rows = OpenSortedCursor(*inputs.table, inputs.filter, inputs.in_order ? L"" : sort_field);
  const bool exclude_restricted =
      !IsBarrierClass(class_name) && Get(locations, &IRZServerLocations::get_DoNotLocateOnRestrictedElements);
  const int32_t count = LoadRows(request, class_name, *target, *definition, inputs, *rows, exclude_restricted);
  GetPerformanceMetrics().AddLocationLoad(class_name, start, PerformanceMetrics::Now(), count);
  return count;
}

}  // namespace kovu
