/*
 * Tests the analysis context: initialization, binding to a network, notification of agents and
 * sinks, lifetime, creation of classes, and copying data between contexts. A fixture makes a
 * solver, a context from it and a listener that is both agent and sink, so one list shows who was
 * told first. Copying runs class by class and row by row, and a failure is reported with the table
 * and row it happened in. For the fleet solver the copy also translates an older layout, with
 * several values in one field, into numbered fields and pair tables.
 */
#include <gmock/gmock.h>

#include "platform/store/names.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/context/test_solver.h"
#include "travexor/context/context_events_helper.h"
#include "travexor/context/errors.h"
#include "travexor/interfaces/agent.h"
#include "travexor/interfaces/class_ids/context.h"

namespace kovu::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// An agent and a sink that notes what it is told.
struct Listener final : Implements<Object, IRZAgent, IRZContextEvents> {
  HRESULT IsApplicable(NetworkDescription*, IRZContextHelper*, bool*) override { return E_NOTIMPL; }
  HRESULT Attach(NetworkDescription*, IRZContextHelper* given) override {
    // Kept so that a test can ask the helper for its context after that context has been released.
    helper = given;
    return Note("attach");
  }
  HRESULT NotifySolveCompleted() override { return Note("agent solved"); }
  HRESULT NotifyContextChanged() override { return Note("agent changed"); }
  HRESULT OnContextChanged(IRZContext*) override { return Note("changed"); }
  HRESULT OnSolveCompleted(IRZContext*) override { return Note("solved"); }
  HRESULT OnNetworkDatasetChanged(IRZContext*, NetworkDataset* previous) override {
    // No previous network means this is the first binding; otherwise an earlier one was replaced
    // or removed.
    return Note(previous ? "rebound" : "bound");
  }

  HRESULT Note(const char* event) {
    events.push_back(event);
    return E_FAIL;  // Which must not matter.
  }

  std::vector<std::string> events;
  Ref<IRZContextHelper> helper;
};

// Holds the objects the tests share, made anew for each test. The solver is declared first because
// the initializer of the context uses it, and members are initialized in the order of their
// declaration.
class ContextTest : public ::testing::Test {
 protected:
  Ref<TestSolver> solver_ = Make<TestSolver>();
  Ref<RZContext> context_ = solver_->NewContext();
  Ref<Listener> listener_ = Make<Listener>();
};

TEST_F(ContextTest, IsInitializedOnce) {
  // The solver hands out a context that is already initialized. The two cases below make one
  // directly, so there the empty name and the missing initialization are what fails.
  EXPECT_FAILS(context_error::kAlreadyInitialized, context_->Initialize(L"Again", nullptr));
  EXPECT_FAILS(E_INVALIDARG, Make<RZContext>()->Initialize(L"", nullptr));
  EXPECT_FAILS(context_error::kNotInitialized,
               Get(Make<RZContext>(), &IRZContextEdit::CreateClass, Define({L"X"}, {})));
}

// Traces who is told what across three Bind calls. The first binds, attaches the agent and tells
// the sink. The second names the same network and returns S_OK without asking the solver, whose
// answer is still S_FALSE. The third unbinds, which attaches the agent again and reports the
// earlier network. The solver is therefore asked twice, and for each change or solve the agent
// hears before the sink.
TEST_F(ContextTest, TellsItsAgentsAndThenItsSinks) {
  Check(Get(context_, &IRZContext::get_Agents)->Add(L"Listener", listener_));
  const EventConnection connection(context_, IRZContextEvents::kIid, listener_);
  const Ref<NetworkDataset> network = TwoSourceNetwork();

  // S_FALSE is a success code: the binding must go through and the code must reach the caller.
  solver_->bind_answer = S_FALSE;
  EXPECT_EQ(context_->Bind(network, nullptr), S_FALSE);
  EXPECT_OK(context_->Bind(network, nullptr));
  EXPECT_EQ(Get(context_, &IRZContext::get_NetworkDatasetName)->Name(), L"Town_ND");
  EXPECT_OK(context_->ContextChanged());
  EXPECT_OK(context_->SolveCompleted());
  EXPECT_EQ(context_->Bind(nullptr, nullptr), S_FALSE);

  EXPECT_THAT(listener_->events, ElementsAre("attach", "bound", "agent changed", "changed", "agent solved", "solved",
                                             "attach", "rebound"));
  EXPECT_EQ(solver_->binds, 2);
  EXPECT_FALSE(Get(context_, &IRZContextImpl::get_NetworkElement));
}

TEST_F(ContextTest, StaysUnboundWhenTheSolverRefusesTheNetwork) {
  solver_->bind_answer = E_ABORT;
  // Unlike S_FALSE above, a failure code from the solver undoes the binding, so no network may be
  // left behind.
  EXPECT_EQ(context_->Bind(TwoSourceNetwork(), nullptr), E_ABORT);
  EXPECT_FALSE(Get(context_, &IRZContext::get_NetworkDataset));
}

// The agent's helper, the workspace and a class definition are all still held here when the
// context goes. None of them may own it, or the context would never be freed.
TEST_F(ContextTest, IsNotKeptAliveByWhatItHandsOut) {
  Check(Get(context_, &IRZContext::get_Agents)->Add(L"Listener", listener_));
  ASSERT_OK(context_->Bind(TwoSourceNetwork(), nullptr));
  EXPECT_TRUE(SameObject(Get(listener_->helper, &IRZContextHelper::get_Context), context_));
  const Ref<Workspace> workspace = Get(context_, &IRZContextImpl::get_Workspace);
  const Ref<RZClassDefinition> stops = ClassDefinitionOf(*ClassOf(*context_, L"Stops"));

  context_.reset();
  // The helper answers with null once the context is gone, so agents have to check what they get.
  EXPECT_FALSE(Get(listener_->helper, &IRZContextHelper::get_Context));
  // The workspace object survives through its own reference, but its datasets go with the context.
  EXPECT_THAT(workspace->Datasets(), IsEmpty());
  // A definition stands by itself and still answers.
  EXPECT_EQ(stops->GroupFieldIndex(), 3);
}

TEST_F(ContextTest, AnEventsHelperForwardsUntilItsSinkIsReleased) {
  const auto helper = Make<RZContextEventsHelper>();
  ASSERT_OK(helper->Connect(listener_, IRZContextEvents::kIid, context_));
  EXPECT_EQ(helper->Connect(listener_, IRZContextEvents::kIid, context_), E_UNEXPECTED);
  // Disconnecting from a context other than the connected one is refused and leaves the connection
  // in place.
  EXPECT_EQ(helper->Disconnect(solver_->NewContext()), E_POINTER);
  context_->ContextChanged();
  // Releasing the sink stops the forwarding but not the connection. The solve that follows is not
  // recorded, and Disconnect still succeeds once.
  helper->ReleaseSink();
  context_->SolveCompleted();

  EXPECT_THAT(listener_->events, ElementsAre("changed"));
  EXPECT_OK(helper->Disconnect(context_));
  EXPECT_EQ(helper->Disconnect(context_), E_UNEXPECTED);
}

TEST_F(ContextTest, RefusesADefinitionThatMakesNoAnalysisClass) {
  using namespace context_error;
  constexpr int32_t kGroup = FieldUsage::kGroup;
  constexpr int32_t kSequence = FieldUsage::kSequence;
  const Field point = MakeShapeField({GeometryType::kPoint});
  const Field text{L"Text", FieldType::kString};
  const Field real{L"Real", FieldType::kDouble};
  const Field whole{L"Whole"};
  // Each case breaks one rule and names the code expected for it. The usage applies to all fields
  // of the case, which is how the fifth one gets two group fields; an empty row class leaves the
  // choice to the context.
  const struct {
    HRESULT code;
    std::vector<Field> fields;
    int32_t usage = FieldUsage::kInput;
    Guid row_class{};
  } kCases[] = {
      {kSecondShapeField, {point, MakeShapeField({GeometryType::kPoint}, L"Other")}},
      {kGeometryInvalid, {MakeShapeField({GeometryType::kMultipoint})}},
      {kShapeAsGroupOrSequence, {point}, kGroup},
      {kGroupAndSequenceField, {whole}, kGroup | kSequence},
      {kSecondGroupOrSequenceField, {text, whole}, kGroup},
      {kSequenceFieldNotInteger, {text}, kSequence},
      {kGroupFieldNotTextOrInteger, {real}, kGroup},
      {kShapeInNonFeatureClass, {point}, 0, CLSID_RZLocationObject},
      {kFeatureClassWithoutShape, {text}, 0, CLSID_Feature},
  };
  for (const auto& [code, fields, usage, row_class] : kCases) {
    const auto definition = Define({L"Faulty", row_class}, fields);
    // The usage has to be set before CreateClass, since that is where the definition is checked.
    for (const Field& field : fields) definition->put_FieldType(field.name, usage);
    EXPECT_FAILS(code, Get(context_, &IRZContextEdit::CreateClass, definition));
  }
  EXPECT_FAILS(kDefinitionWithoutName, Get(context_, &IRZContextEdit::CreateClass, Define({}, {text})));
  // A definition with null for its fields is accepted by the constructor and refused when a class
  // is to be made from it.
  EXPECT_FAILS(kDefinitionWithoutFields, Get(context_, &IRZContextEdit::CreateClass,
                                             Make<RZClassDefinition>(RZClassDefinition::Header{L"X"}, nullptr)));
}

TEST_F(ContextTest, ChoosesTheRowClassByTheFields) {
  const Field point = MakeShapeField({GeometryType::kPoint});
  const Field ranges{L"Locations", FieldType::kBlob};
  // The row class follows from names, matched without regard to case, and from types. A point with
  // the four location fields gives a location feature, even with a ranges field present. Without a
  // shape and without SideOfEdge, the blob field Locations decides. The same name as text means
  // nothing, which leaves a plain feature.
  const std::pair<std::vector<Field>, Guid> kCases[] = {
      {{point, {L"sourceid"}, {L"SourceOID"}, {L"PosAlong"}, {L"SideOfEdge"}, ranges}, CLSID_RZLocationFeature},
      {{{L"SourceID"}, {L"SourceOID"}, {L"PosAlong"}, ranges}, CLSID_RZLocationRangesObject},
      {{point, {L"Locations", FieldType::kString}}, CLSID_Feature},
  };
  for (const auto& [fields, row_class] : kCases) {
    // The field counts 6, 4 and 2 keep the class names apart, so a new case needs a count of its
    // own.
    const auto definition = Define({L"Class" + std::to_wstring(fields.size())}, fields);
    EXPECT_EQ(Get(context_, &IRZContextEdit::CreateClass, definition)->RowClass(), row_class);
  }
}

TEST_F(ContextTest, ADataTransferSaysWhichRowOfWhichTableFailed) {
  solver_->name = L"Vehicle Routing Problem Solver";
  Fill(*context_);
  const auto target = solver_->NewContext();
  // The field is replaced by an integer one of the same name, so the copy still finds a partner
  // for the route names but cannot store their text.
  ClassOf(*target, L"Routes")->DeleteField(L"Name");
  ClassOf(*target, L"Routes")->AddField({L"Name", FieldType::kInteger});

  const Outcome outcome = OutcomeOf([&] { return target->CopyClassDataFrom(context_); });
  EXPECT_EQ(outcome.code, store_error::kInvalidValue);
  EXPECT_THAT(outcome.description,
              ::testing::StartsWith("Error encountered in 'Routes' table.\nError encountered on row '1'.\n"));
  // This target belongs to a solver with the default name, and data is copied only between
  // contexts of solvers with equal names.
  EXPECT_EQ(Make<TestSolver>()->NewContext()->CopyClassDataFrom(context_), E_UNEXPECTED);
}

/// A fleet's context in the older layout, with lists, and one in the numbered layout.
class FleetTransferTest : public ContextTest {
 protected:
  void SetUp() override { solver_->name = L"Vehicle Routing Problem Solver"; }

  // CreateClass makes the table but does not list it in the context, so it is added to the classes
  // by hand. The copy could not find it by name otherwise.
  static Ref<Table> Add(RZContext& context, const wchar_t* name, std::vector<Field> fields) {
    const Ref<Table> table = Get(&context, &IRZContextEdit::CreateClass, Define({name}, std::move(fields)));
    Check(Get(&context, &IRZContext::get_Classes)->Add(name, table));
    return table;
  }
  // Builds the older layout: quantities and specialties are lists separated by spaces within one
  // text, and violated constraints are the bits of one integer. Routes already exists in a new
  // context, so it is extended instead of created.
  void AddListClasses(RZContext& context) const {
    Add(context, L"Specialties", {{L"Name", FieldType::kString}});
    Add(context, L"Orders",
        {{L"Name", FieldType::kString},
         {L"DeliveryQuantities", FieldType::kString},
         {L"SpecialtyNames", FieldType::kString},
         {L"ViolatedConstraints", FieldType::kInteger},
         {L"TimeWindowStart1", FieldType::kDouble},
         {L"Note", FieldType::kString}});
    Add(context, L"Depots", {{L"Name", FieldType::kString}, {L"TimeWindowStart1", FieldType::kDouble}});
    const Ref<Table> routes = ClassOf(context, L"Routes");
    routes->AddField({L"Capacities", FieldType::kString});
    routes->AddField({L"SpecialtyNames", FieldType::kString});
  }
  // Builds the numbered layout, with one field for each value and a table of name pairs for each
  // kind of specialty. It uses the same class names as the older one, so a context can take one of
  // the two.
  void AddNumberedClasses(RZContext& context) const {
    std::vector<Field> orders{{L"Name", FieldType::kString}};
    for (const wchar_t* name : {L"DeliveryQuantity_1", L"DeliveryQuantity_2"})
      orders.push_back({name, FieldType::kDouble});
    // The default of -1 makes visible whether the copy wrote to this field or left it alone.
    orders.push_back({.name = L"DeliveryQuantity_3", .type = FieldType::kDouble, .default_value = -1.0});
    // Four fields are made although the copy fills three, so that the last can show it is not
    // touched.
    for (int k = 1; k <= 4; ++k) orders.push_back({L"ViolatedConstraint_" + std::to_wstring(k), FieldType::kInteger});
    orders.push_back({L"TimeWindowStart", FieldType::kDouble});
    orders.push_back({L"Note", FieldType::kString});
    Add(context, L"Orders", std::move(orders));
    Add(context, L"Depots", {{L"Name", FieldType::kString}, {L"TimeWindowStart", FieldType::kDouble}});
    Add(context, L"OrderSpecialties", {{L"OrderName", FieldType::kString}, {L"SpecialtyName", FieldType::kString}});
    Add(context, L"RouteSpecialties", {{L"RouteName", FieldType::kString}, {L"SpecialtyName", FieldType::kString}});
    const Ref<Table> routes = ClassOf(context, L"Routes");
    routes->AddField({L"Capacity_1", FieldType::kDouble});
    routes->AddField({L"Capacity_2", FieldType::kDouble});
  }
  // Reads one field of all rows as text, in the order of the search. A null becomes an empty
  // string and so looks the same as an empty text.
  static std::vector<std::string> Column(IRZContext& context, std::wstring_view class_name, std::wstring_view field) {
    const Ref<Table> table = ClassOf(context, class_name);
    const int index = table->FindField(field);
    std::vector<std::string> texts;
    for (const Row& row : table->Search()) {
      const Variant& value = row.Value(index);
      texts.push_back(value.HasValue() ? ToUtf8(value.ToString()) : "");
    }
    return texts;
  }
};

TEST_F(FleetTransferTest, TurnsTheListsOfTheOlderLayoutIntoNumberedFieldsAndPairs) {
  AddListClasses(*context_);
  const Ref<Table> orders = ClassOf(*context_, L"Orders");
  // The mask has bits 10, 0 and 5 set, and these bit numbers become the codes 10, 0 and 5, in
  // order of importance rather than of size. The two specialties become two rows in the pair
  // table, both under the order's name.
  orders->Insert({{L"Name", L"A"},
                  {L"DeliveryQuantities", L"10 20 5"},
                  {L"SpecialtyNames", L"cold heavy"},
                  {L"ViolatedConstraints", (1 << 10) | (1 << 0) | (1 << 5)},
                  {L"TimeWindowStart1", 0.25},
                  {L"Note", L"back door"}});
  // The comma is a decimal separator here, not a list separator, so this is the one quantity 1.5.
  // The second field stays null and the third keeps its default of -1. No specialties means no
  // pair rows.
  orders->Insert({{L"Name", L"B"}, {L"DeliveryQuantities", L"1,5"}});
  // The target has two capacity fields, so 7 and 8 are taken over and the 9 finds no place.
  ClassOf(*context_, L"Routes")->Insert({{L"Name", L"Van"}, {L"Capacities", L"7 8 9"}, {L"SpecialtyNames", L"cold"}});
  ClassOf(*context_, L"Depots")->Insert({{L"Name", L"D"}, {L"TimeWindowStart1", 0.5}});
  const auto target = solver_->NewContext();
  AddNumberedClasses(*target);
  ASSERT_OK(target->CopyClassDataFrom(context_));

  using Texts = std::vector<std::string>;
  // The codes of the mask go the most important first; a fourth field is left as it comes.
  const std::tuple<const wchar_t*, const wchar_t*, Texts> kExpected[] = {
      {L"Orders", L"Name", {"A", "B"}},
      {L"Orders", L"DeliveryQuantity_1", {"10", "1.5"}},
      {L"Orders", L"DeliveryQuantity_2", {"20", ""}},
      {L"Orders", L"DeliveryQuantity_3", {"5", "-1"}},
      {L"Orders", L"ViolatedConstraint_1", {"10", ""}},
      {L"Orders", L"ViolatedConstraint_2", {"0", ""}},
      {L"Orders", L"ViolatedConstraint_3", {"5", ""}},
      {L"Orders", L"ViolatedConstraint_4", {"", ""}},
      {L"Orders", L"TimeWindowStart", {"0.25", ""}},
      {L"Orders", L"Note", {"back door", ""}},
      {L"OrderSpecialties", L"SpecialtyName", {"cold", "heavy"}},
      {L"OrderSpecialties", L"OrderName", {"A", "A"}},
      {L"RouteSpecialties", L"RouteName", {"Van"}},
      {L"Routes", L"Capacity_2", {"8"}},
      {L"Depots", L"TimeWindowStart", {"0.5"}},
  };
  for (const auto& [class_name, field, expected] : kExpected) {
    EXPECT_EQ(Column(*target, class_name, field), expected) << ToUtf8(class_name) << "." << ToUtf8(field);
  }

  // Back into the older layout nothing is converted: the numbered fields, names included, are left out.
  const auto older = solver_->NewContext();
  AddListClasses(*older);
  ASSERT_OK(older->CopyClassDataFrom(target));
  // Both rows are still created, which is why each column below has two entries even where nothing
  // was copied.
  EXPECT_EQ(Column(*older, L"Orders", L"Note"), (Texts{"back door", ""}));
  EXPECT_EQ(Column(*older, L"Orders", L"Name"), (Texts{"", ""}));
  EXPECT_EQ(Column(*older, L"Orders", L"DeliveryQuantities"), (Texts{"", ""}));
}

TEST_F(FleetTransferTest, RefusesAQuantityThatIsNoNumberAndStaticSeedPoints) {
  AddListClasses(*context_);
  // The first item is a valid number, so the message has to name the item that failed and not the
  // whole list.
  ClassOf(*context_, L"Orders")->Insert({{L"Name", L"A"}, {L"DeliveryQuantities", L"3 12abc"}});
  const auto target = solver_->NewContext();
  AddNumberedClasses(*target);
  const Outcome outcome = OutcomeOf([&] { return target->CopyClassDataFrom(context_); });
  EXPECT_EQ(outcome.code, E_FAIL);
  // The description is built from the outside in: table, row, then the cause.
  EXPECT_EQ(outcome.description,
            "Error encountered in 'Orders' table.\nError encountered on row '1'.\nThe '12abc' from source field "
            "'DeliveryQuantities' contains non-numeric values and can not be converted.");

  const auto seeded = solver_->NewContext();
  AddListClasses(*seeded);
  // A single seed point of type 0 is enough to refuse the whole transfer. The message comes
  // without the table and row lines of the case above.
  Add(*seeded, L"RouteSeedPoints", {{L"SeedPointType", FieldType::kInteger}})->Insert({{L"SeedPointType", 0}});
  const Outcome refused = OutcomeOf([&] { return solver_->NewContext()->CopyClassDataFrom(seeded); });
  EXPECT_EQ(refused.code, E_FAIL);
  EXPECT_EQ(refused.description,
            "Route static seed points no longer supported. Please delete all static seed point records and try again.");
}

}  // namespace
}  // namespace kovu::test
