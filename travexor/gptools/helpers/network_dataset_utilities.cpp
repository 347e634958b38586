/*
 * Finds the node and edge columns of turn tables, plans how their other columns carry over, and
 * creates turn feature classes. Recognition goes by field name alone, and the name lists that find
 * the columns also tell the planner which ones to leave out. A new class gets its required fields
 * first, then those of a template, and is entered in the network's schema last. The public methods
 * check their arguments before any work and run what may throw inside Guard, whose HRESULT they
 * return.
 */
#include "travexor/gptools/helpers/network_dataset_utilities.h"

#include <iterator>

#include "platform/framework/arrays.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/network_dataset.h"
#include "platform/network/turn_class.h"
#include "platform/store/catalog.h"
#include "platform/store/spatial_index.h"

namespace kovu {
namespace {

using Names = std::span<const std::wstring_view>;

// In order of preference. The last of each is the coverage format's.
constexpr std::wstring_view kNodeNames[] = {L"JUNCTION", L"NODE_", L"NODE#"};
constexpr std::wstring_view kFromEdgeNames[] = {L"F_EDGE", L"F-EDGE", L"ARC1_", L"ARC1#"};
constexpr std::wstring_view kToEdgeNames[] = {L"T_EDGE", L"T-EDGE", L"ARC2_", L"ARC2#"};
constexpr std::wstring_view kOtherSystemNames[] = {L"Arc1-id", L"Arc2-id", L"Azimuth", L"Angle"};

// The order of `names` decides, not that of the fields: a table with both NODE_ and JUNCTION gives
// the index of JUNCTION. Gives -1 when none of them is there.
int32_t FindFirst(const Fields& fields, Names names) {
  for (const std::wstring_view name : names) {
    if (const int index = fields.Find(name); index >= 0) return index;
  }
  return -1;
}

HRESULT FindRoles(const Fields* fields, Names node, Names from_edge, Names to_edge, TurnTableFields* found) {
  if (!fields || !found) return E_INVALIDARG;
  *found = {true, FindFirst(*fields, node), FindFirst(*fields, from_edge), FindFirst(*fields, to_edge)};
  // All three roles or none: one missing column resets the whole result to its default. That is
  // still S_OK, so a caller has to look at `found` and not only at the HRESULT.
  if (found->node < 0 || found->from_edge < 0 || found->to_edge < 0) *found = {};
  return S_OK;
}

// The object ID and the shape are left out because a turn feature class gets its own from
// RequiredTurnFields.
bool IsAttributeType(const Field& field) {
  return field.editable && field.type != FieldType::kOid && field.type != FieldType::kGeometry;
}

// Covers every spelling of the three roles, whichever one FindRoles would pick, and also the
// columns that only a skip list needs to know. Case does not matter.
bool IsTurnTableSystemName(std::wstring_view name) {
  const auto holds_it = [&](Names names) {
    return std::ranges::any_of(names, [&](std::wstring_view known) { return EqualsNoCase(known, name); });
  };
  return holds_it(kNodeNames) || holds_it(kFromEdgeNames) || holds_it(kToEdgeNames) || holds_it(kOtherSystemNames);
}

// Each listed character becomes one underscore, so the length stays: "Arc-1 id" gives "Arc_1_id".
// Different names can become the same one here, which is why TakeFreeName has to come after it.
std::wstring MakeValidFieldName(std::wstring name) {
  constexpr std::wstring_view kReplaced = L" .,?/\\'\";:{}[]|~`!@#$%^&*()=+-";
  std::ranges::replace_if(
      name, [&](wchar_t c) { return kReplaced.find(c) != kReplaced.npos; }, L'_');
  return name;
}

std::wstring TakeFreeName(const std::wstring& wanted, NoCaseSet& taken) {
  std::wstring name = wanted;
  // The insert both tests the name and reserves it. Numbers are added to `wanted`, not to the last
  // attempt: a second "COST" gives "COST_1" and a third "COST_2", while a second "COST_" also
  // tries "COST_1" first, without doubling the underscore.
  for (int32_t number = 1; !taken.insert(name).second; ++number) {
    name = Format(L"{}{}{}", wanted, wanted.ends_with(L'_') ? L"" : L"_", number);
  }
  return name;
}

/// The fields that every turn feature class has, for turns of up to `maximum_edges` edges.
std::vector<Field> RequiredTurnFields(int32_t maximum_edges, SpatialReference* reference, bool has_z) {
  std::vector<Field> fields = {MakeIdField(),
                               MakeShapeField({GeometryType::kPolyline, reference, has_z}, L"SHAPE"),
                               {L"Edge1End", FieldType::kString, 1}};
  // Edges count from 1. A maximum below 1 adds no edge fields.
  for (int32_t edge = 1; edge <= maximum_edges; ++edge)
    std::ranges::move(TurnEdgeFields(edge), std::back_inserter(fields));
  return fields;
}

/// Makes the new class a turn source of the network. The network has to be built again.
void AddTurnSourceToNetwork(const Table& turns, const NetworkDescription& description) {
  const Ref<NetworkDataset> network = OpenNetworkDataset(description.catalog_path);
  // Edited as a copy; the network sees the new source only through UpdateSchema.
  NetworkSchema schema = network->schema();
  schema.sources.push_back({.name = turns.Name(), .type = NetworkSourceType::kTurnFeature});
  schema.Complete();
  network->UpdateSchema(std::move(schema));
}

}  // namespace

HRESULT GPNetworkDatasetUtilities::FindTurnTableFields(const Fields* fields, TurnTableFields* found) {
  return FindRoles(fields, kNodeNames, kFromEdgeNames, kToEdgeNames, found);
}

HRESULT GPNetworkDatasetUtilities::FindCoverageTurnTableFields(const Fields* fields, TurnTableFields* found) {
  // Only the last name of each list counts here, so a table with JUNCTION but no NODE# is not
  // recognised.
  return FindRoles(fields, Names(kNodeNames).last(1), Names(kFromEdgeNames).last(1), Names(kToEdgeNames).last(1),
                   found);
}

HRESULT GPNetworkDatasetUtilities::InspectTurnFeatureClass(const Fields* fields, bool* is_turn_class,
                                                           int32_t* maximum_edges) {
  if (!fields) return E_INVALIDARG;
  return Guard([&] {
    // The count is written first because the flag is derived from it: a class with no turn edges
    // is not a turn class.
    Out(maximum_edges) = MaximumTurnEdges(*fields);
    Out(is_turn_class) = *maximum_edges > 0;
  });
}

HRESULT GPNetworkDatasetUtilities::PlanTurnTableAttributes2(Table* turn_table, Messages* messages,
                                                            TurnAttributePlan* plan) {
  if (!turn_table) return E_INVALIDARG;
  if (!plan) return E_POINTER;
  return Guard([&] {
    // Built aside and moved into `plan` at the end, so an exception on the way leaves the caller's
    // plan as it was. Entry i of the source names, the target names and the fields belongs to the
    // same column.
    TurnAttributePlan made{.source_names = Make<StringArray>(), .target_names = Make<StringArray>()};
    std::vector<Field> fields;
    NoCaseSet taken;
    for (const Field& column : turn_table->GetFields()->List() | std::views::filter(IsAttributeType)) {
      // Skipped before a name is taken, so a system column never forces a number onto an
      // attribute.
      if (IsTurnTableSystemName(column.name)) {
        if (messages) messages->Add(gp::Warning(gp::msg::kTurnFieldSkipped, column.name));
        continue;
      }
      Field& field = fields.emplace_back(column);
      // Cleaned first and made unique afterwards: "Speed-1" and "Speed 1" become "Speed_1" and
      // "Speed_1_1".
      field.name = TakeFreeName(MakeValidFieldName(column.name), taken);
      made.source_names->push_back(column.name);
      made.target_names->push_back(field.name);
    }
    made.fields = Make<Fields>(std::move(fields));
    *plan = std::move(made);
  });
}

HRESULT GPNetworkDatasetUtilities::NewTurnFeatureClass2(const NewTurnClass& turn_class, bool has_z) {
  if (!turn_class.spatial_reference || turn_class.path.empty()) return E_POINTER;
  // S_FALSE counts as success, so a caller that tests only for failure does not notice that
  // nothing was created.
  if (IsCancelled(turn_class.track_cancel)) return S_FALSE;
  return Guard([&] {
    // A dataset already at the path is kept as it is. Its fields are not compared, and the network
    // is not touched.
    if (const std::optional<CatalogItem> there = FindCatalogItem(turn_class.path); there && there->dataset) return;
    std::vector<Field> fields = RequiredTurnFields(turn_class.maximum_edges, turn_class.spatial_reference, has_z);
    if (turn_class.template_fields) {
      const Fields required(fields);
      for (const Field& field : turn_class.template_fields->List()) {
        // A required field wins over a template field of the same name. The template's ID and
        // shape are dropped by type, whatever they are called.
        if (required.Find(field.name) < 0 && field.type != FieldType::kOid && field.type != FieldType::kGeometry) {
          fields.push_back(field);
        }
      }
    }
    // The table comes before the network's schema, because the new source takes its name from the
    // table.
    const Ref<Table> turns = CreateTable(turn_class.path, {.fields = std::move(fields)});
    if (turn_class.network) AddTurnSourceToNetwork(*turns, *turn_class.network);
  });
}

HRESULT GPNetworkDatasetUtilities::AddShapeIndex(Table* features) {
  if (!features) return E_INVALIDARG;
  return Guard([&] {
    // A table without shapes and a class that already has an index need nothing, and both end
    // without an error.
    if (!features->IsFeatureClass() || HasSpatialIndex(*features)) return;
    // Every feature class that this program creates has one; only a table that another program wrote may lack it.
    NotAvailable(L"spatial indexes added to an existing feature class");
  });
}

}  // namespace kovu
