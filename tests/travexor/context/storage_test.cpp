/*
 * Runs the same context operations on classes in memory and on classes in a database, and then
 * checks what a database keeps once the context is gone. The fixtures share one solver and one
 * temporary folder, in which NewDatabase makes a new file at each call. The parameterised fixture
 * picks the store while it is constructed and fills the context in SetUp. The remaining cases use
 * the class helper directly to store definitions and route data with tables.
 */
#include <gmock/gmock.h>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/context/test_solver.h"
#include "travexor/context/class_comparator.h"
#include "travexor/context/dataset_names.h"

namespace kovu::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class StoredContext : public ::testing::Test {
 protected:
  std::wstring PathOf(const char* name) const { return PathText(folder_.path() / name); }
  // The counter rises before it is used, giving 1.lms, 2.lms and so on, so two databases of one
  // test do not share a file.
  Ref<Workspace> NewDatabase() { return CreateWorkspace(PathOf(fmt::format("{}.lms", ++databases_).c_str())); }

  TemporaryFolder folder_;
  int databases_ = 0;
  Ref<TestSolver> solver_ = Make<TestSolver>();
};

/// The parameter says whether the classes lie in a database.
class ContextInBothStores : public StoredContext, public ::testing::WithParamInterface<bool> {
 protected:
  Ref<RZContext> NewContext(bool stored) { return solver_->NewContext(stored ? NewDatabase() : nullptr); }
  void SetUp() override { Fill(*context_); }

  // This initialiser calls NewContext, which uses the solver, the folder and the counter. They are
  // members of the base class and so already exist.
  Ref<RZContext> context_ = NewContext(GetParam());
};

INSTANTIATE_TEST_SUITE_P(, ContextInBothStores, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Database" : "Memory"; });

// Null sorts before values in both keys, and route names compare without regard to case. D has no
// route and leads; B follows under North; then come E with no sequence, C with 1 and A with 2,
// although C is filed under "SOUTH" and the others under "south".
TEST_P(ContextInBothStores, ListsStopsByRouteAndSequence) {
  EXPECT_THAT(Lines(*RowsInSequence(*ClassOf(*context_, L"Stops"))),
              ElementsAre("5,5 0,D,,7,0,", "3,3 0,B,North,1,3,", "6,6 0,E,south,,0,", "4,4 0,C,SOUTH,1,2,",
                          "1,1 0,A,south,2,1,"));
}

TEST_P(ContextInBothStores, TellsInputsBarriersAndOutputsApart) {
  // Barriers is defined as an input too, yet it is listed apart from the other inputs.
  EXPECT_THAT(Get(context_, &IRZContextImpl::get_InputClasses),
              ElementsAre(ClassOf(*context_, L"Stops"), ClassOf(*context_, L"Pairs")));
  EXPECT_THAT(Get(context_, &IRZContextImpl::get_BarrierClasses), ElementsAre(ClassOf(*context_, L"Barriers")));

  ASSERT_OK(context_->ClearOutputClasses());
  EXPECT_THAT(Lines(*context_, L"Routes"), IsEmpty());
  // Stops is both input and output, so clearing the outputs must spare its rows; clearing the
  // inputs then removes them along with the barriers.
  EXPECT_EQ(ClassOf(*context_, L"Stops")->RowCount(), 5);
  ASSERT_OK(context_->ClearInputClasses());
  EXPECT_EQ(ClassOf(*context_, L"Stops")->RowCount() + ClassOf(*context_, L"Barriers")->RowCount(), 0);
}

TEST_P(ContextInBothStores, ADefinitionSeesFieldsThatAreAddedLater) {
  const Ref<Table> pairs = ClassOf(*context_, L"Pairs");
  pairs->AddField({L"Extra"});
  EXPECT_EQ(Get(ClassDefinitionOf(*pairs), &IRZClassDefinition::get_FieldType, L"Extra"), FieldUsage::kInput);
  EXPECT_TRUE(Is<IRZClass>(pairs));
  // A class in memory offers at least one of these two interfaces and a table in a database
  // neither, so code that must serve both stores can rely on IRZClass alone.
  EXPECT_EQ(Is<IRZClass2>(pairs) || Is<IRZClassImpl>(pairs), !GetParam());

  // The class name is looked up in lower case, and the way back returns the spelling of the
  // definition.
  const std::wstring dataset = Get(context_, &IRZContextImpl::GetDatasetName, L"pairs");
  EXPECT_EQ(dataset, pairs->Name());
  EXPECT_EQ(Get(context_, &IRZContextImpl::GetClassName, dataset), L"Pairs");
}

TEST_P(ContextInBothStores, AppendsItsRowsAndFieldSettingsToAContextOfTheOtherKind) {
  const Ref<Table> barriers = ClassOf(*context_, L"Barriers");
  barriers->AlterField({.name = L"Name", .type = FieldType::kString, .default_value = L"Unnamed"});
  const Ref<RZClassDefinition> definition = ClassDefinitionOf(*barriers);
  definition->putref_FieldStringArray(L"Name", {L"Label"});
  ASSERT_OK(Get(context_, &IRZContextImpl::get_ClassHelper)->PutClassDefinition(barriers, definition));

  // The parameter gives the store of the source, so the two runs copy from memory to database and
  // from database to memory.
  const auto target = NewContext(!GetParam());
  const Ref<Table> copy = ClassOf(*target, L"Barriers");
  copy->Insert({{L"Name", L"First"}});
  ASSERT_OK(target->CopyClassDataFrom(context_));
  // The empty row comes after the copy to show that the altered default, "Unnamed", came across
  // with the rows.
  copy->Insert({});

  EXPECT_THAT(Lines(*target, L"Barriers"), ElementsAre("1,,First", "2,5 5,Gate", "3,,Unnamed"));
  // Copied rows get new IDs: stop B has ID 3 in the source, after the deleted row 2, and becomes 2
  // here.
  EXPECT_EQ(Lines(*target, L"Stops").at(1), "2,3 0,B,North,1,3,");
  EXPECT_THAT(Get(ClassDefinitionOf(*copy), &IRZClassDefinition::get_FieldStringArray, L"Name"), ElementsAre(L"Label"));
}

TEST_F(StoredContext, LeavesItsTablesBehindAsAnalysisClasses) {
  // The context and its table are temporaries that end with this statement, and just the path is
  // carried on to the next one.
  const std::wstring path = ClassOf(*solver_->NewContext(NewDatabase()), L"Stops")->CatalogPath();
  const Ref<Table> stops = OpenTable(path);
  EXPECT_TRUE(Is<IRZClass>(stops));
  EXPECT_TRUE(stops->Entry().feature_dataset.starts_with(L"TestSolver"));
  EXPECT_EQ(ClassDefinitionOf(*stops)->SequenceFieldIndex(), stops->FindField(L"Sequence"));
}

TEST_F(StoredContext, TablesOfOneNameInTwoDatabasesHaveTheirOwnDefinitions) {
  const Ref<Table> first = NewDatabase()->CreateTable({L"T", {{L"N"}}});
  const Ref<Table> second = NewDatabase()->CreateTable({L"T", {{L"N"}}});
  const auto helper = Make<RZClassHelper>();
  ASSERT_OK(helper->PutClassDefinition(first, Define({L"First"}, {})));
  // The second table has the same name but no definition yet. A helper that went by name alone
  // would answer with the first one's.
  EXPECT_FAILS(E_INVALIDARG, helper->DefinitionOf(*second));
  ASSERT_OK(helper->PutClassDefinition(second, Define({L"Second"}, {})));
  EXPECT_EQ(helper->DefinitionOf(*first)->Name(), L"First");
}

TEST_F(StoredContext, KeepsRouteDataBesideTheDefinition) {
  const Ref<Table> routes = ClassOf(*solver_->NewContext(NewDatabase()), L"Routes");
  // The length is given because the literal contains a zero byte, at which the string would
  // otherwise end. The last byte is not valid UTF-8, so handling the content as text would show up
  // as well.
  const std::string content("PK\0\xFF", 4);
  WriteFile(folder_.path() / "in.zip", content);
  const auto helper = Make<RZClassHelper>();
  ASSERT_OK(helper->SetRouteData(routes, PathOf("in.zip")));
  ASSERT_OK(helper->GetRouteData(routes, PathOf("out.zip")));
  EXPECT_EQ(ReadFile(folder_.path() / "out.zip"), content);

  ASSERT_OK(helper->RemoveRouteData(routes));
  EXPECT_EQ(helper->GetRouteData(routes, PathOf("out.zip")), E_FAIL);
  // Removing the route data must leave the definition, which is kept with the same table.
  EXPECT_EQ(helper->DefinitionOf(*routes)->Name(), L"Routes");
  EXPECT_EQ(helper->SetRouteData(ClassOf(*solver_->NewContext(), L"Routes"), PathOf("in.zip")), E_INVALIDARG);
}

TEST(DatasetNames, LoseWhatATableNameCannotHold) {
  // The leading digits, the space and the hyphen go, while the underscore and the digit at the end
  // stay.
  EXPECT_EQ(RemoveInvalidNameCharacters(L"12 Last-mile_2"), L"Lastmile_2");
}

}  // namespace
}  // namespace kovu::test
