/*
 * Builds a filled context, turns it into bytes and loads those bytes back, either as a new object
 * or over a context that already holds rows. FilledContext supplies the starting rows and LoadInto
 * does the loading in place. The cases compare rows as text lines, so they also show which state a
 * failed or partial load leaves behind.
 */
#include <gmock/gmock.h>

#include "platform/framework/files.h"
#include "platform/store/names.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/context/test_solver.h"
#include "travexor/context/analysis_class.h"
#include "travexor/context/errors.h"

namespace kovu::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

Ref<RZContext> FilledContext() {
  const auto context = Make<TestSolver>()->NewContext();
  Fill(*context);
  return context;
}

void LoadInto(RZContext& context, Bytes bytes) { ObjectStream(std::move(bytes)).ReadObjectInto(context); }

// The save runs in a child process, so no object in memory can pass from it to the load; the two
// sides share just the file.
TEST(ContextPersistenceDeathTest, RowsSurviveIntoAnotherProcess) {
  const TemporaryFolder folder;
  const auto save_and_exit = [&] {
    const Bytes bytes = SaveObject(FilledContext());
    WriteFile(folder.path() / "context", std::string(bytes.begin(), bytes.end()));
    // _Exit ends the child without running destructors, so its copy of the folder object cannot
    // act on the folder before the parent has read the file.
    std::_Exit(0);
  };
  ASSERT_EXIT(save_and_exit(), ::testing::ExitedWithCode(0), "");

  const std::string file = ReadFile(folder.path() / "context");
  const auto loaded = Require<RZContext>(LoadObject(Bytes(file.begin(), file.end())));
  const Ref<Workspace> workspace = Get(loaded, &IRZContextImpl::get_Workspace);
  const auto expected = FilledContext();
  for (const auto name : {L"Stops", L"Barriers", L"Routes", L"Pairs"}) {
    const Ref<Table> table = ClassOf(*loaded, name);
    EXPECT_EQ(Lines(*loaded, name), Lines(*expected, name));
    // The workspace of the loaded context must hand out the very table that the class list holds,
    // not an equal copy.
    EXPECT_TRUE(workspace->OpenTable(name) == table && table->GetWorkspace() == workspace);
    EXPECT_TRUE(SameObject(table->FullName()->Open(), table));
    EXPECT_TRUE(ClassDefinitionOf(*table)->IsEqual(ClassDefinitionOf(*ClassOf(*expected, name))));
  }
  EXPECT_EQ(Get(loaded, &IRZContext::get_Name), L"Analysis");
  EXPECT_TRUE(Is<TestSolver>(Get(loaded, &IRZContext::get_Solver)));
}

TEST(ContextPersistence, AStreamThatIsTooNewOrCutShortChangesNothing) {
  const auto context = FilledContext();
  const std::vector<std::string> stops = Lines(*context, L"Stops");
  ObjectStream newer;
  // The stream holds nothing but a version number, so the load has to refuse it on that number
  // alone.
  newer.WriteVersion(2);
  EXPECT_FAILS(E_FAIL, context->Load(newer));

  // The bytes come from a context without rows. If a cut stream were applied even in part, Stops
  // would lose its five rows and the comparison at the end would fail.
  const Bytes whole = SaveObject(Make<TestSolver>()->NewContext());
  // The sizes run 0, 7, 14 and so on, and stop short of the full size, so the whole stream, which
  // would load, is not among them.
  for (size_t size = 0; size < whole.size(); size += 7) {
    EXPECT_FAILS(E_FAIL, LoadInto(*context, Bytes(whole.begin(), whole.begin() + size)));
  }
  EXPECT_EQ(Lines(*context, L"Stops"), stops);
  EXPECT_TRUE(Get(context, &IRZContextImpl::get_Workspace)->Contains(L"Stops"));
}

TEST(ContextPersistence, AClassThatLoadsNoRowsKeepsThoseItHas) {
  const auto context = FilledContext();
  // Routes is saved with its rows but ignores them on loading, while Barriers leaves its rows out
  // of the stream. Routes therefore keeps "Later", added after the save, and Barriers ends up
  // empty.
  As<RZClass>(ClassOf(*context, L"Routes"))->GetStorage().load_rows_on_persist = false;
  As<RZClass>(ClassOf(*context, L"Barriers"))->put_SaveRowsOnPersist(false);
  const Bytes saved = SaveObject(context);
  ClassOf(*context, L"Routes")->Insert({{L"Name", L"Later"}});
  ClassOf(*context, L"Stops")->DeleteAllRows();

  LoadInto(*context, saved);
  EXPECT_THAT(Lines(*context, L"Routes"), ElementsAre("1,,North", "2,,Later"));
  EXPECT_THAT(Lines(*context, L"Barriers"), IsEmpty());
  EXPECT_EQ(ClassOf(*context, L"Stops")->RowCount(), 5);
}

TEST(ContextPersistence, AKeptRowThatDoesNotFitFailsTheLoad) {
  const auto other = Make<TestSolver>()->NewContext();
  ClassOf(*other, L"Routes")->DeleteField(L"Name");
  // Name returns as an integer field, into which the kept value "North" cannot go. The flag is set
  // just on the receiving context, so that is the side whose setting decides.
  ClassOf(*other, L"Routes")->AddField({L"Name", FieldType::kInteger});
  const auto context = FilledContext();
  As<RZClass>(ClassOf(*context, L"Routes"))->GetStorage().load_rows_on_persist = false;

  EXPECT_FAILS(store_error::kInvalidValue, LoadInto(*context, SaveObject(other)));
  EXPECT_THAT(Lines(*context, L"Routes"), ElementsAre("1,,North"));
}

TEST(ContextPersistence, AnOlderDocumentGetsTheOlderLayout) {
  const auto context = FilledContext();
  // Saving for version 3 needs a bound network, so the same call fails here and succeeds after
  // Bind.
  EXPECT_FAILS(context_error::kNotBound, SaveObject(context, 3));
  ASSERT_OK(context->Bind(TwoSourceNetwork(), nullptr));
  ASSERT_OK(ClassDefinitionOf(*ClassOf(*context, L"Stops"))->putref_FieldStringArray(L"Name", {L"Label"}));

  const auto older = Require<RZContext>(LoadObject(SaveObject(context, 3)));
  // There is no Note, and stop B loses the side that the older domain lacks.
  EXPECT_THAT(Lines(*older, L"Stops"), ElementsAre("1,1 0,A,south,2,1", "3,3 0,B,North,1,0", "4,4 0,C,SOUTH,1,2",
                                                   "5,5 0,D,,7,0", "6,6 0,E,south,,0"));
  EXPECT_FALSE(ClassOf(*older, L"Pairs"));
  EXPECT_THAT(Get(ClassDefinitionOf(*ClassOf(*older, L"Stops")), &IRZClassDefinition::get_FieldStringArray, L"Name"),
              ElementsAre(L"Label"));
  EXPECT_EQ(Get(older, &IRZContext::get_NetworkDatasetName)->Name(), L"Town_ND");
  // A document saved for version 0 loads as no object at all, without an error.
  EXPECT_FALSE(LoadObject(SaveObject(context, 0)));
}

}  // namespace
}  // namespace kovu::test
