/*
 * Lays out small contexts for the tests and fills them with rows whose text form is easy to
 * predict. Definitions builds the class definitions for a document version, and NewContext creates
 * a table from each and adds it to the context under the definition's name. Fill then inserts
 * fixed rows, and Lines turns rows into strings to compare. The tests quote IDs, coordinates and
 * field order literally, so a change to the layout or to Fill changes their expected values.
 */
#include "tests/travexor/context/test_solver.h"

#include "platform/store/catalog.h"
#include "travexor/context/classes.h"

namespace kovu::test {
namespace {

// The code below does not mention these two tables again; constructing them during static
// initialisation is all that is needed here.
const ClassTable kContextClasses(kProgIdPrefix, ContextClasses());
const ClassTable kTestClasses(L"test", {Creatable<TestSolver>()});

Field Shape(GeometryType type) { return MakeShapeField({type, SpatialReference::Unknown()}); }

Ref<RZClassDefinition> DefineStops(int32_t version) {
  // A side of 3 is valid from version 4 on and outside the domain before it, which gives the move
  // to an older layout a value to drop.
  const auto sides = Make<RangeDomain>(DomainInfo{L"Sides"}, 0, version >= 4 ? 3 : 2);
  std::vector<Field> fields = {Shape(GeometryType::kPoint),
                               {L"Name", FieldType::kString},
                               {L"RouteName", FieldType::kString},
                               {L"Sequence"},
                               {.name = L"Side", .nullable = false, .default_value = 0, .domain = sides}};
  // Note goes last so that the other fields have the same positions in both layouts.
  if (version >= 4) fields.push_back({L"Note", FieldType::kString});
  const auto stops = Define({.name = L"Stops", .is_input = true, .is_output = true}, fields);
  Check(stops->put_FieldType(L"RouteName", FieldUsage::kInput | FieldUsage::kGroup));
  Check(stops->put_FieldType(L"Sequence", FieldUsage::kInput | FieldUsage::kSequence));
  return stops;
}

Ref<NamedSet> Definitions(int32_t version) {
  const Field name{L"Name", FieldType::kString};
  std::vector definitions = {DefineStops(version),
                             Define({.name = L"Barriers", .is_input = true}, {Shape(GeometryType::kPoint), name}),
                             Define({.name = L"Routes", .is_output = true}, {Shape(GeometryType::kPolyline), name})};
  // Pairs has no shape field, which makes it the one plain table among the classes.
  if (version >= 4) definitions.push_back(Define({.name = L"Pairs", .is_input = true}, {name}));
  const auto set = Make<NamedSet>();
  for (const auto& definition : definitions) Check(set->Add(definition->Name(), definition));
  return set;
}

std::wstring TextOf(const Variant& value) {
  // A value that is not a geometry falls through to its text. Null and an empty string both come
  // out as nothing.
  const auto shape = As<Geometry>(value.GetObject());
  return shape ? Format(L"{} {}", shape->Position().x, shape->Position().y) : value.TryString().value_or(L"");
}

}  // namespace

Ref<RZClassDefinition> Define(RZClassDefinition::Header header, std::vector<Field> fields) {
  // The ID takes index 0, so the fields that were passed in start at index 1.
  fields.insert(fields.begin(), MakeIdField());
  return Make<RZClassDefinition>(header, Make<Fields>(fields));
}

// 340 is also the default version of NewContext, so the solver's own definitions match the
// contexts it makes by default.
HRESULT TestSolver::get_ClassDefinitions(Ref<INamedSet>* definitions) { return Give(definitions, Definitions(340)); }

Ref<RZContext> TestSolver::NewContext(Workspace* workspace, int32_t version) {
  const auto context = Make<RZContext>();
  // CreateClass receives nothing but the definition, so the workspace has to be in place before
  // the loop runs.
  context->putref_Workspace(workspace);
  context->Initialize(L"Analysis", nullptr);
  context->putref_Solver(this);
  for (const auto& [class_name, definition] : MembersOf<IRZClassDefinition>(Definitions(version))) {
    const Ref<Table> table = Get(context, &IRZContextEdit::CreateClass, definition);
    Check(Get(context, &IRZContext::get_Classes)->Add(class_name, table));
  }
  return context;
}

Ref<Table> ClassOf(IRZContext& context, std::wstring_view name) {
  // The result is null when the context has no such class, as for Pairs in a version 3 layout.
  return FindMember<Table>(Get(context, &IRZContext::get_Classes), name);
}

void Fill(IRZContext& context) {
  const Ref<Table> stops = ClassOf(context, L"Stops");
  double x = 0;
  // x grows by one with each stop, deleted one included, so in a new table a stop's x equals its
  // ID: B is row 3 at "3 0".
  const auto add = [&](const wchar_t* name, Variant route, Variant sequence, int32_t side) {
    return stops->Insert({{L"Shape", MakePoint({++x, 0})},
                          {L"Name", name},
                          {L"RouteName", route},
                          {L"Sequence", sequence},
                          {L"Side", side}});
  };
  add(L"A", L"south", 2, 1);
  // This row takes ID 2 and is deleted below, leaving the IDs 1, 3, 4, 5 and 6.
  const int64_t gone = add(L"gone", L"south", 9, 0);
  add(L"B", L"North", 1, 3);
  add(L"C", L"SOUTH", 1, 2);
  add(L"D", Variant::Null(), 7, 0);
  add(L"E", L"south", Variant::Null(), 0);
  stops->GetRow(gone)->Delete();
  ClassOf(context, L"Barriers")->Insert({{L"Shape", MakePoint({5, 5})}, {L"Name", L"Gate"}});
  // The route has no shape, so its line reads "1,,North".
  ClassOf(context, L"Routes")->Insert({{L"Name", L"North"}});
}

std::vector<std::string> Lines(Cursor& rows) {
  std::vector<std::string> lines;
  for (const Row& row : rows) {
    std::vector<std::wstring> texts;
    for (const Variant& value : row.Values()) texts.push_back(TextOf(value));
    // A null in the last field still leaves its comma: stop A gives "1,1 0,A,south,2,1," where the
    // layout has Note.
    lines.push_back(ToUtf8(Join(texts, L",")));
  }
  return lines;
}

Ref<NetworkDataset> TwoSourceNetwork() {
  const Ref<FeatureDataset> group = CreateMemoryWorkspace()->CreateFeatureDataset(L"Town", SpatialReference::Unknown());
  NetworkSchema schema{.name = L"Town_ND"};
  for (const wchar_t* source : {L"Streets", L"Paths"}) {
    // The source tables are created in the same feature dataset, under the names the schema lists,
    // before the network is made from both.
    group->CreateTable({source, {Shape(GeometryType::kPolyline)}});
    schema.sources.push_back({.name = source});
  }
  schema.attributes.push_back({.name = L"Cost"});
  return CreateNetworkDataset(*group, schema);
}

}  // namespace kovu::test
