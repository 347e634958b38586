#include "travexor/gptools/helpers/network_dataset_utilities.h"

#include "platform/framework/arrays.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/turn_class.h"

namespace kovu {
namespace {

using Names = std::span<const std::wstring_view>;

// In order of preference. The last of each is the coverage format's.
constexpr std::wstring_view kNodeNames[] = {L"JUNCTION", L"NODE_", L"NODE#"};
constexpr std::wstring_view kFromEdgeNames[] = {L"F_EDGE", L"F-EDGE", L"ARC1_", L"ARC1#"};
constexpr std::wstring_view kToEdgeNames[] = {L"T_EDGE", L"T-EDGE", L"ARC2_", L"ARC2#"};
constexpr std::wstring_view kOtherSystemNames[] = {L"Arc1-id", L"Arc2-id", L"Azimuth", L"Angle"};

int32_t FindFirst(const Fields& fields, Names names) {
  for (const std::wstring_view name : names) {
    if (const int index = fields.Find(name); index >= 0) return index;
  }
  return -1;
}

HRESULT FindRoles(const Fields* fields, Names node, Names from_edge, Names to_edge, TurnTableFields* found) {
  if (!fields || !found) return E_INVALIDARG;
  *found = {true, FindFirst(*fields, node), FindFirst(*fields, from_edge), FindFirst(*fields, to_edge)};
  if (found->node < 0 || found->from_edge < 0 || found->to_edge < 0) *found = {};
  return S_OK;
}

bool IsAttributeType(const Field& field) {
  return field.editable && field.type != FieldType::kOid && field.type != FieldType::kGeometry;
}

bool IsTurnTableSystemName(std::wstring_view name) {
  const auto holds_it = [&](Names names) {
    return std::ranges::any_of(names, [&](std::wstring_view known) { return EqualsNoCase(known, name); });
  };
  return holds_it(kNodeNames) || holds_it(kFromEdgeNames) || holds_it(kToEdgeNames) || holds_it(kOtherSystemNames);
}

std::wstring MakeValidFieldName(std::wstring name) {
  constexpr std::wstring_view kReplaced = L" .,?/\\'\";:{}[]|~`!@#$%^&*()=+-";
  std::ranges::replace_if(
      name, [&](wchar_t c) { return kReplaced.find(c) != kReplaced.npos; }, L'_');
  return name;
}

std::wstring TakeFreeName(const std::wstring& wanted, NoCaseSet& taken) {
  std::wstring name = wanted;
  for (int32_t number = 1; !taken.insert(name).second; ++number) {
    name = Format(L"{}{}{}", wanted, wanted.ends_with(L'_') ? L"" : L"_", number);
  }
  return name;
}

}  // namespace

HRESULT GPNetworkDatasetUtilities::FindTurnTableFields(const Fields* fields, TurnTableFields* found) {
  return FindRoles(fields, kNodeNames, kFromEdgeNames, kToEdgeNames, found);
}

HRESULT GPNetworkDatasetUtilities::FindCoverageTurnTableFields(const Fields* fields, TurnTableFields* found) {
  return FindRoles(fields, Names(kNodeNames).last(1), Names(kFromEdgeNames).last(1), Names(kToEdgeNames).last(1),
                   found);
}

HRESULT GPNetworkDatasetUtilities::InspectTurnFeatureClass(const Fields* fields, bool* is_turn_class,
                                                           int32_t* maximum_edges) {
  if (!fields) return E_INVALIDARG;
  return Guard([&] {
    Out(maximum_edges) = MaximumTurnEdges(*fields);
    Out(is_turn_class) = *maximum_edges > 0;
  });
}

HRESULT GPNetworkDatasetUtilities::PlanTurnTableAttributes2(Table* turn_table, Messages* messages,
                                                            TurnAttributePlan* plan) {
  if (!turn_table) return E_INVALIDARG;
  if (!plan) return E_POINTER;
  return Guard([&] {
    TurnAttributePlan made{.source_names = Make<StringArray>(), .target_names = Make<StringArray>()};
    std::vector<Field> fields;
    NoCaseSet taken;
    for (const Field& column : turn_table->GetFields()->List() | std::views::filter(IsAttributeType)) {
      if (IsTurnTableSystemName(column.name)) {
        if (messages) messages->Add(gp::Warning(gp::msg::kTurnFieldSkipped, column.name));
        continue;
      }
      Field& field = fields.emplace_back(column);
      field.name = TakeFreeName(MakeValidFieldName(column.name), taken);
      made.source_names->push_back(column.name);
      made.target_names->push_back(field.name);
    }
    made.fields = Make<Fields>(std::move(fields));
    *plan = std::move(made);
  });
}

HRESULT GPNetworkDatasetUtilities::NewTurnFeatureClass2(const NewTurnClass&, bool) {
  return Guard([] { NotAvailable(L"the creation of turn feature classes"); });
}

HRESULT GPNetworkDatasetUtilities::AddShapeIndex(Table*) {
  return Guard([] { NotAvailable(L"the creation of turn feature classes"); });
}

HRESULT GPNetworkDatasetUtilities::ConvertTurnTable(const TurnTableConversion&) {
  return Guard([] { NotAvailable(L"the conversion of turn tables"); });
}

}  // namespace kovu
