/*
 * Covers the parts a context is built from: the named set, the class definition, the tables with
 * their events, and the workspace with its edit session. Definitions are changed through field
 * names, matched without regard to case, and must survive stream, XML and clone. The event tests
 * connect one recording sink under several interfaces, so that its single list shows the order
 * across all of them.
 */
#include <gmock/gmock.h>

#include "platform/store/memory/packed_row.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/context/test_solver.h"
#include "travexor/context/analysis_class.h"
#include "travexor/context/analysis_workspace.h"

namespace kovu::test {
namespace {

using ::testing::ElementsAre;

TEST(NamedSetTest, KeepsTheOrderAndMatchesNamesWithoutRegardToCase) {
  const auto set = Make<NamedSet>();
  const Ref<IUnknown> middle = Make<PropertySet>();
  ASSERT_OK(set->Add(L"Stops", Make<PropertySet>()));
  ASSERT_OK(set->Add(L"Routes", middle));
  ASSERT_OK(set->Add(L"Barriers", Make<PropertySet>()));
  // The new name differs from "Stops" in case alone, so it counts as a duplicate.
  EXPECT_EQ(set->Add(L"STOPS", middle), E_INVALIDARG);
  EXPECT_EQ(set->Find(L"routes"), middle);

  EXPECT_OK(set->Remove(middle));
  // Removal goes by object, and a second attempt finds nothing. That is reported as S_FALSE, which
  // still counts as success.
  EXPECT_EQ(set->Remove(middle), S_FALSE);
  EXPECT_EQ(Get(set, &INamedSet::get_Name, 1), L"Barriers");
  EXPECT_FAILS(E_INVALIDARG, Get(set, &INamedSet::get_Item, -1));
}

TEST(NamedSetTest, LeavesOutWhatAnOlderDocumentCannotHold) {
  const auto context = Make<TestSolver>()->NewContext();
  const auto ranges =
      Get(context, &IRZContextEdit::CreateClass, Define({L"Ranges"}, {{L"Locations", FieldType::kBlob}}));
  const Ref<INamedSet> classes = Get(context, &IRZContext::get_Classes);
  ASSERT_OK(classes->Add(L"Ranges", ranges));
  for (const DocumentVersion version : {3, 4}) {
    // The formula merely encodes the expected counts: four classes for version 3 and five for
    // version 4. It has to be rewritten if the test solver gets another number of classes.
    EXPECT_EQ(Get(Require<INamedSet>(LoadObject(SaveObject(classes, version))), &INamedSet::get_Count), version + 1);
  }
}

TEST(ClassDefinitionTest, ComesBackEqualFromAStreamFromXmlAndAsAClone) {
  const auto definition = Define({L"Orders", CLSID_Row, 1, 0, true, false}, {{L"Name", FieldType::kString, 500}});
  // Usage and aliases are set so that the copies have more than plain fields to bring back. A
  // definition holding nothing but defaults would compare equal even if these were lost.
  ASSERT_OK(definition->put_FieldType(L"NAME", 33));
  ASSERT_OK(definition->putref_FieldStringArray(L"name", {L"Label", L"Title"}));
  EXPECT_EQ(definition->put_FieldType(L"Missing", 1), E_FAIL);

  const Ref<IUnknown> copies[] = {LoadObject(SaveObject(definition)),
                                  ObjectFromXml(XmlDocument::Parse(ObjectToXml(definition).ToString())),
                                  definition->Clone()};
  for (const Ref<IUnknown>& object : copies) {
    const auto copy = Require<RZClassDefinition>(object);
    EXPECT_TRUE(copy->IsEqual(definition));
    EXPECT_EQ(copy->UsageOf(L"Name"), 33);
    // Shortening the alias list of the copy must break equality, which shows both that the list
    // takes part in the comparison and that the source was not changed with it.
    copy->putref_FieldStringArray(L"Name", {L"Label"});
    EXPECT_FALSE(copy->IsEqual(definition));
  }
}

TEST(ClassDefinitionTest, KeepsEachRelationshipOnItsOwnSide) {
  const auto routes = Define({L"Routes"}, {{L"Name", FieldType::kString}, {L"Depot", FieldType::kString}});
  // The class itself may be the primary side, as in the first two calls, or the foreign side, as
  // in the third. The two refused calls below name it on both sides, or on neither.
  ASSERT_OK(routes->AddRelationship(L"routes", L"Name", L"Orders", L"RouteName", 2));
  ASSERT_OK(routes->AddRelationship(L"Routes", L"Name", L"Breaks", L"RouteName", 2));
  ASSERT_OK(routes->AddRelationship(L"Depots", L"Name", L"Routes", L"Depot", 2));
  EXPECT_EQ(routes->AddRelationship(L"Routes", L"Name", L"ROUTES", L"Depot", 2), E_INVALIDARG);
  EXPECT_EQ(routes->AddRelationship(L"Depots", L"Name", L"Orders", L"Depot", 2), E_INVALIDARG);

  using Impl = IRZClassDefinitionImpl;
  EXPECT_EQ(
      Get(Get(routes, &Impl::get_PrimaryRelationship, L"Name", 1), &IRZClassRelationshipImpl::get_ForeignClassName),
      L"Breaks");
  EXPECT_EQ(Get(Get(routes, &Impl::get_ForeignRelationship, L"Depot"), &IRZClassRelationshipImpl::get_PrimaryClassName),
            L"Depots");
  // Relationships are not carried over to a clone.
  EXPECT_EQ(Get(CloneOf(routes), &Impl::get_PrimaryRelationshipCount, L"Name"), 0);
  EXPECT_EQ(routes->UsageOf(L"Name"), FieldUsage::kInput);
}

// Records each store event as a short word in one list. A leading + or - marks something added or
// deleted, followed by the name of the field or dataset. The handlers all end in Note, so setting
// the answer once changes what each of them returns.
struct StoreSink final
    : Implements<Object, IObjectClassEvents, IClassSchemaEvents, IWorkspaceEvents, IWorkspaceEditEvents> {
  HRESULT OnCreate(Row*) override { return Note("create"); }
  HRESULT OnChange(Row*) override { return Note("change"); }
  HRESULT OnDelete(Row*) override { return Note("delete"); }
  HRESULT OnAddField(std::wstring_view field) override { return Note("+" + ToUtf8(field)); }
  HRESULT OnDeleteField(std::wstring_view field) override { return Note("-" + ToUtf8(field)); }
  HRESULT OnCreateDataset(Dataset* dataset) override { return Note("+" + ToUtf8(dataset->Name())); }
  HRESULT OnDeleteDataset(std::wstring_view name) override { return Note("-" + ToUtf8(name)); }
  HRESULT OnStartEditing(bool) override { return Note("begin"); }
  HRESULT OnStopEditing(bool saved) override { return Note(saved ? "save" : "discard"); }
  HRESULT OnStartEditOperation() override { return Note("start"); }
  HRESULT OnAbortEditOperation() override { return Note("abort"); }
  HRESULT OnStopEditOperation() override { return Note("stop"); }
  HRESULT OnUndoEditOperation() override { return Note("undo"); }
  HRESULT OnRedoEditOperation() override { return Note("redo"); }

  HRESULT Note(std::string event) {
    events.push_back(std::move(event));
    return answer;
  }

  std::vector<std::string> events;
  HRESULT answer = S_OK;
};

TEST(AnalysisClassTest, SilencesRowEventsButNotSchemaEvents) {
  const auto context = Make<TestSolver>()->NewContext();
  const Ref<Table> pairs = ClassOf(*context, L"Pairs");
  const auto sink = Make<StoreSink>();
  // The two connections are separate because suppression is expected to silence the first and
  // spare the second.
  const EventConnection rows(pairs, IObjectClassEvents::kIid, sink);
  const EventConnection schema(pairs, IClassSchemaEvents::kIid, sink);

  const Ref<Row> row = pairs->GetRow(pairs->Insert({{L"Name", L"A"}}));
  row->Set(L"Name", L"B");
  row->Store();
  row->Delete();
  const auto in_memory = Require<InMemoryClassBase>(pairs);
  memory::RowCells cells(*pairs->GetFields());
  cells.Set(pairs->FieldIndex(L"Name"), Variant(L"E"));
  // Appending cells directly bypasses Insert but still raises the create event, the fourth in the
  // list below. With events suppressed, neither way raises it.
  in_memory->AppendRow(cells);
  context->put_SuppressClassEvents(true);
  pairs->Insert({{L"Name", L"C"}});
  in_memory->AppendRow(cells);
  pairs->AddField({L"Extra"});
  EXPECT_THAT(sink->events, ElementsAre("create", "change", "delete", "create", "+Extra"));

  context->put_SuppressClassEvents(false);
  // A sink can veto: its failure code comes back out of the Insert that raised the event.
  sink->answer = E_ABORT;
  EXPECT_FAILS(E_ABORT, pairs->Insert({{L"Name", L"D"}}));
}

TEST(AnalysisWorkspaceTest, ReportsOnlyTheEditsThatTookPlace) {
  const auto workspace = Make<NetworkAnalysisWorkspace>(L"Analysis");
  const auto sink = Make<StoreSink>();
  const EventConnection datasets(workspace, IWorkspaceEvents::kIid, sink);
  const EventConnection edits(workspace, IWorkspaceEditEvents::kIid, sink);

  EXPECT_TRUE(Is<IRZClass2>(workspace->CreateTable({L"T", {{L"N"}}})));
  workspace->StartEditing(true);
  // The refused second start must leave no further "begin" in the list.
  EXPECT_FAILS(store_error::kEditState, workspace->StartEditing());
  workspace->StartEditOperation();
  workspace->StopEditOperation();
  workspace->UndoEditOperation();
  // False discards the session, which the sink hears as "discard" rather than "save".
  workspace->StopEditing(false);
  workspace->DeleteDataset(L"T");
  EXPECT_THAT(sink->events, ElementsAre("+T", "begin", "start", "stop", "undo", "discard", "-T"));
}

}  // namespace
}  // namespace kovu::test
