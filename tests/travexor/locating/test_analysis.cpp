/*
 * Builds what the locating tests run on: a network from a few lines, an analysis context with its
 * classes, and input tables, and turns results into plain text that is easy to compare.
 * TestAnalysis ties the parts together. Its constructor makes one ForwardStar, hands it to a
 * StarSolver and keeps it as a member, so a restriction or barrier that a test sets there is in
 * the same object that the solver later gives out.
 */
#include "tests/travexor/locating/test_analysis.h"

#include "platform/network/forward_star.h"
#include "platform/store/catalog.h"
#include "platform/store/memory/plain_workspace.h"
#include "travexor/context/classes.h"
#include "travexor/interfaces/solver.h"
#include "travexor/locating/classes.h"

namespace kovu::test {
namespace {

const ClassTable kContextClasses(kProgIdPrefix, ContextClasses());
const ClassTable kLocatingClasses(kProgIdPrefix, LocatingClasses());

// A stub returns E_NOTIMPL rather than S_OK, so code that comes to need one of these methods sees
// a failure, not a success with an output that was never set.
#define NOT_NEEDED(method, ...) \
  HRESULT method(__VA_ARGS__) override { return E_NOTIMPL; }

// Implements just enough of a solver to be put into a context. PrepareForwardStar ignores its
// arguments and returns the star given at construction, and Bind reports success without touching
// it, so what a test has set on the star is kept.
class StarSolver final : public Implements<Object, IRZSolver, IRZSolverDefinition, IRZSolverForwardStar> {
 public:
  explicit StarSolver(ForwardStar* star) : star_(star) {}

  HRESULT PrepareForwardStar(IRZContext*, bool, Messages*, TrackCancel*, Ref<ForwardStar>* star) override {
    return Give(star, star_);
  }
  HRESULT get_ImpedanceAttributeName(std::wstring* name) override {
    return Give(name, star_->values().schema().Attribute(1).name);
  }
  HRESULT get_Name(std::wstring* name) override { return Give(name, L"Test"); }
  HRESULT Bind(IRZContext*, NetworkDescription*, Messages*) override { return S_OK; }

  NOT_NEEDED(get_DisplayName, std::wstring*)
  NOT_NEEDED(get_ClassDefinitions, Ref<INamedSet>*)
  NOT_NEEDED(get_CanUseHierarchy, bool*)
  NOT_NEEDED(get_CanAccumulateAttributes, bool*)
  NOT_NEEDED(get_Properties, Ref<PropertySet>*)
  NOT_NEEDED(get_Output, Ref<IUnknown>*)
  NOT_NEEDED(CheckLayer, IUnknown*, bool*)
  NOT_NEEDED(Solve, IRZContext*, Messages*, TrackCancel*, bool*)
  NOT_NEEDED(CreateContext, NetworkDescription*, std::wstring_view, Ref<IRZContext>*)
  NOT_NEEDED(UpdateContext, IRZContext*, NetworkDescription*, Messages*)
  NOT_NEEDED(get_ResultKindKeyword, std::wstring*)
  NOT_NEEDED(EstimateOutputCount, IRZContext*, int32_t*)
  NOT_NEEDED(get_AccumulateAttributeNames, Ref<StringArray>*)
  NOT_NEEDED(put_AccumulateAttributeNames, StringArray*)
  NOT_NEEDED(get_RestrictionAttributeNames, Ref<StringArray>*)
  NOT_NEEDED(put_RestrictionAttributeNames, StringArray*)
  NOT_NEEDED(put_ImpedanceAttributeName, std::wstring_view)
  NOT_NEEDED(put_IgnoreInvalidLocations, bool)
  NOT_NEEDED(get_IgnoreInvalidLocations, bool*)
  NOT_NEEDED(put_RestrictUTurns, UTurnPolicy)
  NOT_NEEDED(get_RestrictUTurns, UTurnPolicy*)
  NOT_NEEDED(put_UseHierarchy, bool)
  NOT_NEEDED(get_UseHierarchy, bool*)
  NOT_NEEDED(put_HierarchyAttributeName, std::wstring_view)
  NOT_NEEDED(get_HierarchyAttributeName, std::wstring*)
  NOT_NEEDED(put_HierarchyLevelCount, int32_t)
  NOT_NEEDED(get_HierarchyLevelCount, int32_t*)
  NOT_NEEDED(put_HierarchyMaxValue, int32_t, int32_t)
  NOT_NEEDED(get_HierarchyMaxValue, int32_t, int32_t*)
  NOT_NEEDED(put_HierarchyNumTransitions, int32_t, int32_t)
  NOT_NEEDED(get_HierarchyNumTransitions, int32_t, int32_t*)
  NOT_NEEDED(get_ResetHierarchyRangesOnBind, bool*)
  NOT_NEEDED(put_ResetHierarchyRangesOnBind, bool)
  NOT_NEEDED(get_AttributeParameterValue, std::wstring_view, std::wstring_view, Variant*)
  NOT_NEEDED(put_AttributeParameterValue, std::wstring_view, std::wstring_view, const Variant&)
  NOT_NEEDED(put_NetworkBuildHash, int32_t)
  NOT_NEEDED(get_NetworkBuildHash, int32_t*)

 private:
  Ref<ForwardStar> star_;
};

Ref<IDomain> CurbApproaches() {
  const auto domain = Make<CodedValueDomain>(DomainInfo{.name = L"RZCurbApproach"});
  for (const int32_t code : {0, 1, 2, 3}) domain->AddCode(code, Format(L"Approach {}", code));
  return domain;
}

// The fields of a point class beyond the ID, shape and name that AddClass puts in front. A field
// given by name alone takes the default type of Field.
std::vector<Field> PointFields() {
  constexpr FieldType kDouble = FieldType::kDouble;
  return {{L"RouteName", FieldType::kString},
          {L"Sequence"},
          {L"Due", FieldType::kDate},
          {.name = L"CurbApproach", .domain = CurbApproaches()},
          {L"Status"},
          {L"SourceID"},
          {L"SourceOID"},
          {L"PosAlong", kDouble},
          {L"SideOfEdge"},
          {L"SnapX", kDouble},
          {L"SnapY", kDouble},
          {L"SnapZ", kDouble},
          {L"DistanceToNetworkInMeters", kDouble},
          {L"Street", FieldType::kString},
          {L"BuildTime", FieldType::kDate},
          {L"Capacity_1", kDouble},
          {L"Capacity_2", kDouble}};
}

// Creates one class and adds it to the context. The definition is filled in before CreateClass
// receives it. PolygonBarriers passes through here too, so usages and string arrays are also set
// for names that are not among its fields, such as RouteName.
void AddClass(RZContext& context, const std::wstring& name, GeometryDef geometry, std::vector<Field> fields) {
  // The vector is the function's own copy, so this changes nothing for the caller. Name has a
  // length of 12, which tests that load longer names must expect.
  fields.insert(fields.begin(), {MakeIdField(), MakeShapeField(geometry), {L"Name", FieldType::kString, 12}});
  const auto definition =
      Make<RZClassDefinition>(RZClassDefinition::Header{.name = name, .is_input = true}, Make<Fields>(fields));
  for (const std::wstring field : {L"Name", L"RouteName", L"Due", L"CurbApproach"})
    definition->putref_FieldStringArray(field, {field});
  definition->put_FieldType(L"RouteName", FieldUsage::kInput | FieldUsage::kGroup);
  definition->put_FieldType(L"Sequence", FieldUsage::kInput | FieldUsage::kSequence);
  Check(Get(context, &IRZContext::get_Classes)->Add(name, Get(context, &IRZContextEdit::CreateClass, definition)));
}

}  // namespace

TestAnalysis::TestAnalysis(NetworkDataset* network, Workspace* workspace)
    : star(network->CreateForwardStar()), context(Make<RZContext>()) {
  // The workspace has to be set before AddClass runs below, because it decides where the classes
  // are created; without one they are in memory.
  if (workspace) Check(context->putref_Workspace(workspace));
  Check(context->Initialize(L"Analysis", network->Describe()));
  Check(context->putref_Solver(Make<StarSolver>(star)));
  Check(context->Bind(network, nullptr));
  // This is the context's own locator, not a separate one, so preparing it through this member
  // also affects work done through the context.
  locator = Require<RZLocator>(Get(context, &IRZContext::get_Locator));
  // Source 1 decides whether the points have Z: a network whose first source is a table with Z
  // gets Stops and Barriers with Z, while PolygonBarriers does not ask for it.
  const GeometryDef points{GeometryType::kPoint, network->GetSpatialReference(),
                           network->SourceTable(1)->GetGeometryDef()->has_z};
  AddClass(*context, L"Stops", points, PointFields());
  AddClass(*context, L"Barriers", points, PointFields());
  AddClass(*context, L"PolygonBarriers", {GeometryType::kPolygon, network->GetSpatialReference()},
           {{L"Locations", FieldType::kBlob}});
}

Ref<Table> TestAnalysis::Class(std::wstring_view name) const {
  return FindMember<Table>(Get(context, &IRZContext::get_Classes), name);
}

Ref<RZClassLoader> TestAnalysis::LoaderFor(std::wstring_view class_name, Table* input) const {
  auto loader = Make<RZClassLoader>();
  Check(loader->InitializeFromContext(context, class_name, input));
  return loader;
}

Ref<Table> InputTable(GeometryType type, Ref<SpatialReference> reference, std::vector<Field> fields) {
  fields.push_back(MakeShapeField({type, std::move(reference)}));
  return Make<InMemoryTable>(TableDefinition{L"Input", fields});
}

// The list must not be empty, as its first line supplies the spatial reference and decides for the
// whole table whether shapes have Z. Lines that differ from the first in either do not belong in
// one call.
Ref<NetworkDataset> NetworkOfLines(const std::vector<Ref<Geometry>>& lines, std::string_view elevation) {
  const Ref<SpatialReference> reference = lines.front()->GetSpatialReference();
  const Ref<FeatureDataset> dataset = CreateMemoryWorkspace()->CreateFeatureDataset(L"main", reference);
  const Ref<Table> streets =
      dataset->CreateTable({L"Streets", {MakeShapeField({GeometryType::kPolyline, reference, lines.front()->HasZ()})}});
  // The rows go in before Build is called, since the network is built from this table.
  for (const Ref<Geometry>& line : lines) streets->Insert({{L"Shape", line}});
  const auto network = CreateNetworkDatasetFromTemplate(
      *dataset, R"(<NetworkDataset name="Lines" elevation=")" + std::string(elevation) + R"(">
      <Sources><EdgeSource name="Streets" connectivity="anyVertex"/></Sources>
      <Attributes><Cost name="Meters" units="Meters"><Field source="Streets">!Shape!</Field></Cost></Attributes>
    </NetworkDataset>)");
  network->Build();
  return network;
}

// The check for a located place comes first, because only then do source_id and source_oid name a
// table and a row in it to look up.
std::string StreetOf(const TestNetwork& town, IRZLocation* location) {
  const NetworkLocation place = LocationValueOf(location);
  return place.IsLocated() ? ToUtf8(town->SourceTable(place.source_id)->GetRow(place.source_oid)->Value(L"Name").Text())
                           : "";
}

std::vector<std::string> Listing(Table& table, std::initializer_list<std::wstring_view> fields) {
  std::vector<std::string> lines;
  for (const Row& row : table.Search()) {
    std::vector<std::wstring> values;
    for (const std::wstring_view field : fields) {
      // Only doubles are rounded, so that the last digits of a computed value do not decide a
      // comparison: 7.456 becomes 745.6, then 746, then 7.46. A null has no string and turns into
      // empty text, but Join still writes its comma, so four fields always give three separators,
      // as in "A,,,".
      const Variant& value = row.Value(field);
      values.push_back((value.Type() == VT_R8 ? Variant(std::round(value.ToDouble() * 100) / 100) : value)
                           .TryString()
                           .value_or(L""));
    }
    lines.push_back(ToUtf8(Join(values, L",")));
  }
  return lines;
}

}  // namespace kovu::test
