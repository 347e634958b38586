/*
 * Puts the in-memory store through whole workspaces and tables first, then through the ID runs,
 * packed rows and row cells beneath them. Each change goes through an edit operation, a snapshot
 * or a direct call, and what the table then reports is held against a fresh count, a list of
 * expected answers or a model kept beside it. The tests of ID runs take the table's current run
 * first, change the table, and then ask KeepsIdsOf whether the IDs up to a given one still stand
 * for the same rows. Random tests have fixed seeds, so a failing step comes again. The last tests
 * turn to field lists, their XML and table names.
 */
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <variant>

#include "platform/com/class_registry.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/framework/xml_serialize.h"
#include "platform/store/memory/packed_row.h"
#include "platform/store/memory/plain_workspace.h"
#include "platform/store/memory/row_store.h"
#include "platform/store/name_rules.h"
#include "platform/store/names.h"
#include "tests/platform/store/fixtures.h"

namespace kovu::test {
namespace {

TEST(Memory, AWorkspaceAndItsTablesLoadAsOne) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<Table> stops = Filled(workspace->CreateTable(Stops()), 70);
  // With save_rows_on_persist off, the definition of this table goes into the stream but its two
  // rows do not, which is why the loaded Routes counts 0 rows.
  Require<InMemoryClassBase>(Filled(workspace->CreateTable(Stops(L"Routes")), 2))->GetStorage().save_rows_on_persist =
      false;
  // Row 70 has the highest ID. Its deletion lets the test tell a saved ID counter from one worked
  // out anew from the remaining rows: the first gives 71 next, the second would give 70.
  stops->GetRow(70)->Delete();
  ObjectStream stream;
  // Workspace and table go into one stream so that their link is kept: the table read second must
  // be the very object that the loaded workspace opens by path, not a second copy.
  stream.Write(workspace, stops);

  ObjectStream copy(stream.Data());
  const auto loaded = copy.Read<Ref<Workspace>>();
  const auto loaded_stops = copy.Read<Ref<Table>>();
  EXPECT_TRUE(SameObject(OpenTable(loaded->Path() + L"/Stops"), loaded_stops));
  // The pattern alone would take S60 to S69, its small s matching the capital one; the envelope
  // leaves only 68 and 69. So the text and the spatial search both have to work on loaded rows.
  EXPECT_EQ(loaded_stops->SelectIds({.where = L"Name LIKE 's6_'", .envelope = Envelope{68, 68, 99, 99}}),
            (Ids{68, 69}));
  EXPECT_EQ(loaded_stops->CreateRow()->Id(), 71);
  EXPECT_EQ(loaded->OpenTable(L"Routes")->RowCount(), 0);
}

TEST(Memory, ADamagedTableFailsToLoadOrCanBeRead) {
  const Bytes whole = SaveObject(Filled(Make<InMemoryTable>(Stops()), 3));
  // The subtraction is unsigned, so the saved table has to be at least 150 bytes long for the loop
  // to start inside it.
  for (size_t at = whole.size() - 150; at < whole.size(); ++at) {
    Bytes damaged = whole;
    damaged[at] ^= 0xFF;
    Ref<Table> table;
    // A flipped byte may go unnoticed, for instance within a value, so loading may succeed. The
    // table must then bear a spatial count over its own extent; the number it gives does not
    // matter, only that the call returns.
    if (Succeeded(Guard([&] { table = Require<Table>(LoadObject(damaged)); })))
      table->RowCount({.envelope = table->Extent()});
    // Here `at` is below the full size in each round, so at least one byte is missing, and unlike
    // damage a cut must be noticed every time.
    EXPECT_TRUE(Failed(Guard([&] { LoadObject(Bytes(whole.begin(), whole.begin() + at)); })));
  }
}

TEST(Memory, OperationsAreUndoneAndRedone) {
  const auto workspace = Make<InMemoryWorkspace>();
  const Ref<Table> table = workspace->CreateTable(Stops());
  workspace->StartEditing(true);
  // The first operation adds one row and the second adds two. Undoing one operation therefore
  // leaves 1 row and redoing it gives 3, which shows that an operation goes back and forth as a
  // whole.
  for (const int rows : {1, 2}) {
    EditScope operation(workspace);
    Filled(table, rows);
    // Without the commit the scope would take its rows back when it ends, and there would be no
    // operation to undo.
    operation.Commit();
  }
  workspace->UndoEditOperation();
  EXPECT_EQ(table->RowCount(), 1);
  workspace->RedoEditOperation();
  EXPECT_EQ(table->RowCount(), 3);
  // The only undone operation has been redone already, so nothing is left to redo, and that is an
  // error rather than a call without effect.
  EXPECT_FAILS(store_error::kEditState, workspace->RedoEditOperation());
}

TEST(Memory, CountsTheRowsWithoutShapesThroughEveryChange) {
  const auto workspace = Make<InMemoryWorkspace>();
  const auto table = Require<InMemoryClassBase>(Filled(workspace->CreateTable(Stops()), 6));
  // A row counts as shapeless both when its shape is null and when it is an empty geometry. The
  // table's own count has to follow the same rule.
  const auto shapeless_by_reading = [&] {
    int64_t count = 0;
    for (const Row& row : table->Search({})) count += int64_t{!row.Shape() || row.Shape()->IsEmpty()};
    return count;
  };
  // Builds a change to be applied later and runs nothing now. `change` and `id` are captured by
  // value because these parameters are gone when the list is worked through; an `id` of 0 makes a
  // new row instead of fetching one.
  const auto edit = [&](std::function<void(Row&)> change, int64_t id = 0) {
    return [&workspace, &table, change, id] {
      EditScope operation(workspace);
      const Ref<Row> row = id > 0 ? table->GetRow(id) : table->CreateRow();
      change(*row);
      operation.Commit();
    };
  };
  // The inner function holds a reference of its own to the shape, which keeps the geometry alive
  // until the change is applied.
  const auto set_shape = [&](int64_t id, Ref<Geometry> shape) {
    return edit([shape](Row& row) { row.SetShape(shape.get()), row.Store(); }, id);
  };
  const auto rename = [&](int64_t id) {
    return edit([](Row& row) { row.Set(L"Name", L"kept shape"), row.Store(); }, id);
  };
  workspace->StartEditing(true);
  // The order matters, since each change builds on those before. The first creates row 7, which a
  // later one deletes; row 2 must have lost its shape before it is renamed as a shapeless row; the
  // redo must directly follow the undo.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a row without a shape", edit([](Row&) {})},
      {"a shape taken away", set_shape(2, nullptr)},
      {"an empty shape", set_shape(3, Make<Geometry>(GeometryType::kPoint, Utm()))},
      {"another field of a shapeless row", rename(2)},
      {"another field of a row with a shape", rename(4)},
      {"a shape given back", set_shape(3, MakePoint({3, 3}))},
      {"a shapeless row deleted", edit([](Row& row) { row.Delete(); }, 7)},
      {"a row with a shape deleted", edit([](Row& row) { row.Delete(); }, 5)},
      {"an edit undone", [&] { workspace->UndoEditOperation(); }},
      {"an edit redone", [&] { workspace->RedoEditOperation(); }},
      {"a field added",
       [&] {
         table->AddField({L"Extra", FieldType::kInteger});
       }},
      {"a field deleted", [&] { table->DeleteField(L"Rank"); }},
      {"saved and loaded",
       [&] { table->Restore(Require<InMemoryClassBase>(LoadObject(SaveObject(table)))->TakeSnapshot()); }},
      {"all rows deleted", [&] { table->DeleteAllRows(); }},
  };
  // From 0 the count goes 1, 2, 3 with the new row, row 2 and row 3, stays at 3 through both
  // renames, falls to 2 when row 3 has a shape again and to 1 when row 7 goes. Undoing and redoing
  // the deletion of row 5 leaves it at 1, as that row had a shape.
  for (const auto& [change, apply] : changes) {
    apply();
    EXPECT_EQ(table->ShapelessRowCount(), shapeless_by_reading()) << change;
  }
}

// The IDs start again whenever all the rows have gone, however they went, and those above the rows that an undone or
// redone edit brings back are given again; deleting a row gives its ID to none but an insert that keeps it. Whoever
// keeps IDs that the class gave learns from it whether they still stand for the rows that it gave them.
TEST(Memory, TellsWhetherTheIdsThatItGaveStillStandForTheirRows) {
  const auto workspace = Make<InMemoryWorkspace>();
  const auto table = Require<InMemoryClassBase>(Filled(workspace->CreateTable(Stops()), 3));
  // Taken while only IDs 1 to 3 have been given, and held to the end: every answer below is about
  // this one run, however many the table begins later.
  const std::shared_ptr<const memory::IdRun> run = table->CurrentIdRun();
  workspace->StartEditing(true);
  // `apply` is a reference to an argument that is gone once this returns, so the inner function
  // takes a copy; the workspace outlives it and is captured by reference.
  const auto edit = [&](const std::function<void()>& apply) {
    return [&, apply] {
      EditScope operation(workspace);
      apply();
      operation.Commit();
    };
  };
  const auto undo = [&] { workspace->UndoEditOperation(); };
  // InsertKeepingId takes the ID from the buffer, where a plain insert would give the next free
  // one.
  const auto write_keeping_id = [&](int64_t id) {
    const Ref<Row> buffer = table->CreateRowBuffer();
    buffer->SetId(id);
    table->InsertKeepingId(*buffer);
  };
  // Deleting row 3 keeps both answers true, as its ID is not given again. Undoing the insert of
  // rows 4 and 5 frees their IDs for other rows, so only the answer for 3 stays true. Emptying the
  // table makes both false, because the IDs start again at 1.
  const struct {
    const char* change;
    std::function<void()> apply;
    bool keeps_the_first_three;  ///< The IDs 1 to 3 of the rows that the class was filled with.
    bool keeps_five;             ///< The IDs up to 5, of which 4 and 5 were given in the second change.
  } changes[] = {
      {"one of three rows deleted", edit([&] { table->GetRow(3)->Delete(); }), true, true},
      {"rows 4 and 5 added", edit([&] { Filled(table, 2); }), true, true},
      {"their adding undone", undo, true, false},
      {"row 4 added again", edit([&] { Filled(table, 1); }), true, false},
      {"the others deleted one by one", edit([&] { table->DeleteRows({}); }), false, false},
      {"that undone", undo, true, false},
      {"all rows deleted at once", edit([&] { table->DeleteAllRows(); }), false, false},
      {"that undone", undo, true, false},
      {"and redone", [&] { workspace->RedoEditOperation(); }, false, false},
      {"undone again", undo, true, false},
      {"row 3 written anew under its ID", edit([&] { write_keeping_id(3); }), false, false},
      {"that undone", undo, true, false},
  };
  for (const auto& [change, apply, keeps_the_first_three, keeps_five] : changes) {
    apply();
    EXPECT_EQ(table->KeepsIdsOf(run, 3), keeps_the_first_three) << change;
    EXPECT_EQ(table->KeepsIdsOf(run, 5), keeps_five) << change;
  }
  // Where no snapshot holds the run that the undo began, the insert takes its place.
  workspace->StopEditing(true);
  // Row 3 was deleted by the first change, so its ID is free to be written again.
  write_keeping_id(3);
  EXPECT_FALSE(table->KeepsIdsOf(run, 3));
  // The second argument bounds the question: ID 3 now stands for another row, but 1 and 2 have not
  // been given again.
  EXPECT_TRUE(table->KeepsIdsOf(run, 2));
}

// The IDs of the rows deleted last can be given again, as if those rows had never been inserted; whoever keeps them
// learns that they may stand for other rows now.
TEST(Memory, GivesTheIdsOfTheRowsDeletedLastAgain) {
  const auto workspace = Make<InMemoryWorkspace>();
  const auto table = Require<InMemoryClassBase>(Filled(workspace->CreateTable(Stops()), 5));
  const std::shared_ptr<const memory::IdRun> run = table->CurrentIdRun();
  // Rows 4 and 5 are still there, so giving their IDs again is refused; it is allowed only after
  // the deletion below.
  EXPECT_THROW(table->ReuseIdsFrom(4), HrException);
  table->DeleteRows({.ids = std::vector<int64_t>{4, 5}});
  table->ReuseIdsFrom(4);
  EXPECT_EQ(table->CreateRow()->Id(), 4);
  EXPECT_TRUE(table->KeepsIdsOf(run, 3));
  EXPECT_FALSE(table->KeepsIdsOf(run, 4));
}

// An edit undone after another leaves no run behind for each: the run that the first undo began gave none of the IDs
// that the second brings back, and goes once nothing else holds it. One that is still held answers as before.
TEST(Memory, EditsUndoneOneAfterAnotherLeaveNoChainOfRuns) {
  const auto workspace = Make<InMemoryWorkspace>();
  const auto table = Require<InMemoryClassBase>(Filled(workspace->CreateTable(Stops()), 3));
  const struct {
    const char* edit;
    std::function<void()> apply;
  } edits[] = {
      {"a row changed", [&] { table->GetRow(1)->Store(); }},
      {"a row added", [&] { table->CreateRow(); }},
      {"a row deleted", [&] { table->GetRow(2)->Delete(); }},
  };
  std::vector<std::shared_ptr<const memory::IdRun>> held;
  for (const auto& [edit, apply] : edits) {
    // The snapshot is local and is gone when this returns, so the run handed back is then held by
    // the table and the caller alone. Restoring also brings row 2 back, so that its deletion can
    // be repeated.
    const auto undone = [&] {
      const InMemoryClassBase::Snapshot before = table->TakeSnapshot();
      apply();
      table->Restore(before);
      return table->CurrentIdRun();
    };
    // Only a weak reference is kept, so the table alone keeps this run alive until the next undo
    // replaces it.
    const std::weak_ptr<const memory::IdRun> passed = undone();
    held.push_back(undone());
    EXPECT_TRUE(passed.expired()) << edit;
    // A third undo moves the table past the held run, which must still be able to answer for IDs 1
    // to 3.
    undone();
    EXPECT_TRUE(table->KeepsIdsOf(held.back(), 3)) << edit;
  }
  table->DeleteAllRows();
  // Emptying the table starts the IDs again, so even runs that the table has long left behind must
  // now say no.
  for (const auto& run : held) EXPECT_FALSE(table->KeepsIdsOf(run, 3));
}

// Each ID given again while a snapshot holds the run begins a run that leads to the one before; a long chain of them
// must go without a call each.
TEST(Memory, LetsGoOfALongChainOfRuns) {
  const auto workspace = Make<InMemoryWorkspace>();
  Ref<InMemoryClassBase> table = Require<InMemoryClassBase>(Filled(workspace->CreateTable(Stops()), 2));
  const std::shared_ptr<const memory::IdRun> first = table->CurrentIdRun();
  // One buffer with ID 2 serves every round. Row 1 is never touched, so the table does not become
  // empty, which would start the IDs again and end the chain.
  const Ref<Row> second = table->CreateRowBuffer();
  second->SetId(2);
  for (int given_again = 0; given_again < 1'000'000; ++given_again) {
    // The snapshot has to be alive during the insert: it holds the current run, and that is what
    // makes the insert begin a new one.
    const InMemoryClassBase::Snapshot before = table->TakeSnapshot();
    table->GetRow(2)->Delete();
    table->InsertKeepingId(*second);
  }
  // ID 1 was never given again, so the answer has to come through a million runs.
  EXPECT_TRUE(table->KeepsIdsOf(first, 1));
  // Emptying the table lets the chain go. Freeing each run from within the freeing of the one
  // after it would nest a million calls and exhaust the stack.
  table->DeleteAllRows();
  EXPECT_FALSE(table->KeepsIdsOf(first, 1));
}

// Against a model that marks each ID with the giving of it: the class never says that held IDs still stand where one
// of them was given again, whatever mix of inserts, deletions, IDs kept, undos and redos came between.
TEST(Memory, NeverSaysThatIdsStandWhereOneWasGivenAgain) {
  using Given = std::map<int64_t, int>;  // by ID, which giving of it
  const auto table = Require<InMemoryClassBase>(Make<InMemoryTable>(Stops()));
  Given given;
  // Never set back, not even when a snapshot is restored, so no two givings share a number.
  int givings = 0;
  // Table and model are saved and restored as a pair; restoring one without the other would make
  // the comparison meaningless.
  std::vector<std::pair<InMemoryClassBase::Snapshot, Given>> snapshots;
  // What a keeper of IDs would hold: the run, the last ID it cares for and, for the test alone,
  // which giving each ID came from at that time.
  struct Held {
    std::shared_ptr<const memory::IdRun> run;
    int64_t last;
    Given given;
  };
  std::vector<Held> held;
  std::mt19937 random(11);
  // `count` must be at least 1, since the range ends at count - 1; callers look for an empty list
  // first.
  const auto pick = [&](int64_t count) { return std::uniform_int_distribution<int64_t>(0, count - 1)(random); };
  int answered_true = 0;
  for (int step = 0; step < 20000; ++step) {
    const std::vector<int64_t> ids = table->SelectIds();
    switch (pick(8)) {
      case 0:
      case 1:
        given[table->CreateRow()->Id()] = ++givings;
        break;
      case 2:
        if (!ids.empty()) table->GetRow(ids[pick(ids.size())])->Delete();
        break;
      case 3: {
        // An ID given before whose row has gone.
        std::vector<int64_t> free;
        // The binary search relies on SelectIds giving the IDs in ascending order.
        for (const auto& [id, giving] : given) {
          if (!std::ranges::binary_search(ids, id)) free.push_back(id);
        }
        if (free.empty()) break;
        const Ref<Row> buffer = table->CreateRowBuffer();
        buffer->SetId(free[pick(free.size())]);
        table->InsertKeepingId(*buffer);
        given[buffer->Id()] = ++givings;
        break;
      }
      case 4:
        snapshots.emplace_back(table->TakeSnapshot(), given);
        break;
      case 5:
        if (!snapshots.empty()) {
          // Any of the kept snapshots may be chosen, not just the latest, so the table jumps back
          // and forth between states as with mixed undos and redos.
          const auto& [snapshot, then] = snapshots[pick(snapshots.size())];
          table->Restore(snapshot);
          given = then;
        }
        break;
      case 6:
        if (!ids.empty()) held.push_back({table->CurrentIdRun(), ids[pick(ids.size())], given});
        break;
      default:
        // Happens in about one step of 160. The model keeps its entries, because an ID counts as
        // given again only when it is really given.
        if (pick(20) == 0) table->DeleteAllRows();
        if (snapshots.size() > 30) snapshots.erase(snapshots.begin());
        if (held.size() > 30) held.erase(held.begin());
        break;
    }
    for (const Held& run : held) {
      // Only a yes is tested. A no is always allowed here, even where the IDs do still stand,
      // since the caller then merely reads them anew.
      if (!table->KeepsIdsOf(run.run, run.last)) continue;
      ++answered_true;
      for (const auto& [id, giving] : run.given) {
        if (id > run.last) break;
        const auto now = given.find(id);
        // If ID 7 came from giving 12 when the run was taken and from giving 30 now, the yes was
        // wrong. An ID missing from the model was taken back by a restore and not given since, so
        // it stands for no other row.
        ASSERT_TRUE(now == given.end() || now->second == giving) << "step " << step << ", ID " << id;
      }
    }
  }
  EXPECT_GT(answered_true, 10000);  // Not every answer is no.
}

// Rows that grow, shrink, go and come back, copies that must not see later changes, and rows put from the store itself.
TEST(RowStore, KeepsEveryRowThroughChangesAndCopies) {
  memory::RowStore store;
  std::map<int64_t, std::string> expected;
  std::vector<std::pair<memory::RowStore, std::map<int64_t, std::string>>> copies;
  // A fatal assertion leaves only this lambda, so the callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop the test as well.
  const auto expect_same = [](const memory::RowStore& rows, const std::map<int64_t, std::string>& model) {
    std::map<int64_t, std::string> visited;
    rows.ForEach([&](int64_t id, std::string_view row) { visited.emplace(id, row); });
    ASSERT_EQ(visited, model);
    ASSERT_EQ(rows.Count(), static_cast<int64_t>(model.size()));
    int64_t id = -1;
    for (const auto& [expected_id, row] : model) {
      // Walks the IDs by After alone, from -1: each call must give the next ID of the model, and
      // -1 once there is none.
      ASSERT_EQ(id = rows.After(id), expected_id);
      ASSERT_EQ(rows.Find(id), row);
    }
    ASSERT_EQ(rows.After(id), -1);
  };
  std::mt19937 random(7);
  for (int step = 0; step < 4000; ++step) {
    const int64_t id = std::uniform_int_distribution<int64_t>(0, 150)(random);
    const int kind = std::uniform_int_distribution(0, 9)(random);
    std::string row;
    if (kind == 0) {
      // Flipping the lowest bit pairs neighbours, such as 6 with 7. Put must cope with bytes that
      // it may move while making room; a neighbour without a row gives an empty view.
      store.Put(id, store.Find(id ^ 1));  // The store's own bytes, of the same page.
      row = std::string(expected.contains(id ^ 1) ? expected[id ^ 1] : std::string());
    } else {
      // Kind 1 leaves the row empty, and kinds 2 to 9 make it up to 80 to 360 bytes long, so rows
      // both grow and shrink in place.
      if (kind > 1)
        row.assign(std::uniform_int_distribution<size_t>(1, kind * 40)(random), static_cast<char>('a' + step % 26));
      store.Put(id, row);
    }
    // Putting an empty row removes the row, so the model drops it too.
    if (row.empty())
      expected.erase(id);
    else
      expected[id] = row;
    if (step % 500 == 0) copies.emplace_back(store, expected);
    if (step % 97 == 0) {
      ASSERT_NO_FATAL_FAILURE(expect_same(store, expected));
    }
  }
  ASSERT_NO_FATAL_FAILURE(expect_same(store, expected));
  // The copies are read only now, after the store has gone on changing, so a write that reached a
  // shared page would show.
  for (const auto& [copy, model] : copies) {
    ASSERT_NO_FATAL_FAILURE(expect_same(copy, model));
  }
}

// Each row is set both ways, with the values of the row before kept where a case sets none.
TEST(Memory, RowCellsStoreWhatABufferStores) {
  const TableDefinition legs{L"Legs",
                             {MakeShapeField({GeometryType::kPolyline, Utm(), true}),
                              MakeIdField(),
                              {L"Count"},
                              {L"Small", FieldType::kSmallInteger},
                              {L"Big", FieldType::kBigInteger},
                              {L"Cost", FieldType::kDouble},
                              {.name = L"Kept", .type = FieldType::kDouble, .nullable = false, .default_value = 7.5},
                              {.name = L"Strict", .type = FieldType::kDouble, .nullable = false},
                              {.name = L"Label", .type = FieldType::kString, .default_value = L"none"}}};
  // Counts from 2 because the shape and the ID are fields 0 and 1.
  enum Column { kCount = 2, kSmall, kBig, kCost, kKept, kStrict, kLabel };
  using Value = std::variant<int32_t, double, Variant>;
  struct Case {
    const char* what;
    std::vector<std::pair<int, Value>> values;
    Ref<Geometry> shape;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"values of the fields' types, a shape given its heights",
       {{kCount, 3}, {kSmall, 2}, {kBig, -1}, {kCost, 2.5}, {kLabel, Variant(L"north")}},
       MakePolyline({{1, 2}, {3, 4}}, Utm())},
      {"NaN is null, or the initial value where the field takes none", {{kCost, nan}, {kKept, nan}}, nullptr},
      {"values converted to the field's type",
       {{kCount, 4.0}, {kCost, 9}, {kLabel, 5}, {kStrict, 1.25}},
       Make<Geometry>(GeometryType::kPolyline)},
      {"the values of the row before, a shape projected",
       {},
       MakePolyline({{7.1, 46.2}, {7.2, 46.3}}, SpatialReference::FromCode(4326))},
      {"nulls", {{kCount, Variant::Null()}, {kKept, Variant::Null()}, {kLabel, Variant::Null()}}, nullptr},
  };
  const auto by_buffer = Make<InMemoryTable>(legs);
  const auto by_cells = Make<InMemoryTable>(legs);
  InsertCursor buffer(*by_buffer);
  memory::RowCells cells(*by_cells->GetFields());
  for (const Case& each : cases) {
    for (const auto& [field, value] : each.values) {
      // The buffer gets every value as a Variant, while the cells get it in its own type, so that
      // each of their ways to set a value is used.
      std::visit([&](const auto& v) { buffer.buffer().Set(field, Variant(v)); }, value);
      std::visit([&](const auto& v) { cells.Set(field, v); }, value);
    }
    // Set in every case, also to null, so a shape is never carried over from the row before as
    // values are.
    buffer.buffer().SetShape(each.shape.get());
    cells.SetShape(each.shape.get());
    // The two inserts go to separate tables, so it does not matter which is evaluated first.
    EXPECT_EQ(by_cells->AppendRow(cells), buffer.Insert()) << each.what;
  }

  // Refused alike, and the cells keep their value; a null that the field takes not is refused by the insert.
  EXPECT_FAILS(store_error::kInvalidValue, buffer.buffer().Set(kSmall, 100000));
  EXPECT_FAILS(store_error::kInvalidValue, cells.Set(kSmall, 100000));
  // Strict takes no null and has no initial value. The cells refuse NaN at once, whereas the
  // buffer accepts it and the insert refuses the row.
  EXPECT_FAILS(store_error::kInvalidValue, cells.Set(kStrict, nan));
  buffer.buffer().Set(kStrict, nan);
  EXPECT_FAILS(store_error::kInvalidValue, buffer.Insert());
  // Sets the buffer back to the 1.25 that the cells still hold, so that the last rows agree.
  buffer.buffer().Set(kStrict, 1.25);
  EXPECT_EQ(by_cells->AppendRow(cells), buffer.Insert());

  EXPECT_EQ(SaveObject(by_cells), SaveObject(by_buffer));
  EXPECT_EQ(by_cells->Extent(), by_buffer->Extent());
  // Cases two and five have no shape and case three an empty one; the row added after the refusals
  // still carries the null shape of case five. That makes 4.
  EXPECT_EQ(by_cells->ShapelessRowCount(), 4);
  EXPECT_EQ(by_buffer->ShapelessRowCount(), 4);

  EXPECT_FAILS(E_INVALIDARG, cells.Set(by_cells->GetFields()->IdIndex(), 1));
  EXPECT_FAILS(E_INVALIDARG, cells.Set(by_cells->GetFields()->ShapeIndex(), Variant(MakePoint({0, 0}))));
  // The cells were laid out for the fields that the table had when they were made, so a field
  // added later makes them unusable.
  by_cells->AddField({L"Later"});
  EXPECT_FAILS(E_UNEXPECTED, by_cells->AppendRow(cells));
}

TEST(Memory, AWorkspaceLivesAsLongAsItsName) {
  Ref<WorkspaceName> name = CreateMemoryWorkspace()->FullName();
  const std::wstring path = name->Path();
  const Ref<Table> table = name->Open()->CreateTable(Stops());
  // The name was the last holder that could lead to the workspace by path. The table still works
  // afterwards, but the path finds nothing.
  name.reset();
  EXPECT_FAILS(store_error::kWorkspaceNotFound, OpenWorkspace(path));
  EXPECT_EQ(Filled(table, 2)->RowCount(), 2);

  // Other case, another separator and the second spelling of the root must all lead to the same
  // table, which stays there although nobody holds it.
  CreateTable(L"memory/Kept", Stops());
  OpenTable(L"IN_MEMORY\\kept")->Delete();
}

struct OwnRow final : Object, Row {
  static constexpr ClassInfo kClass{Guid::FromName("OwnRow"), L"OwnRow"};
};

// Records each call of the table as a sign and the row's ID, so that one string shows both which
// calls came and in what order.
struct Listener final : Object, InMemoryClassBase {
  void OnRowCreated(Row& row) override { heard += Format(L"+{}", row.Id()); }
  void OnRowChanged(Row& row) override { heard += Format(L"~{}", row.Id()); }
  void OnRowDeleted(Row& row) override { heard += Format(L"-{}", row.Id()); }
  std::wstring heard;
};

TEST(Memory, ADerivedTableHearsOfChangesAndMakesItsOwnRows) {
  const ClassTable classes(L"test", {Creatable<OwnRow>()});
  const auto table = Make<Listener>();
  table->Create(MakeTableSchema({.name = L"T", .row_class = OwnRow::kClass.id}));
  // Creating the row already inserts it, heard as +1; storing it is then a change, heard as ~1.
  table->CreateRow()->Store();
  EXPECT_TRUE(Is<OwnRow>(table->Search()->Next()));
  table->DeleteRows({});
  EXPECT_EQ(table->heard, L"+1~1-1");
}

TEST(Fields, SurviveXml) {
  const auto codes = Make<CodedValueDomain>(DomainInfo{L"Side"});
  codes->AddCode(1, L"Right");
  std::vector<Field> list = Stops().fields;
  list.push_back({.name = L"A", .default_value = -1, .domain = codes});
  list.push_back({.name = L"B",
                  .type = FieldType::kDouble,
                  .default_value = Variant::Null(),
                  .domain = Make<RangeDomain>(DomainInfo{L"B"}, 0.0, 1e308)});
  // The domains read back are new objects, so this holds only because fields compare domains by
  // what they contain.
  EXPECT_TRUE(Require<Fields>(ObjectFromXml(ObjectToXml(Make<Fields>(list))))->List() == list);
}

// Few fields are searched one by one, many through a map: either way a name as written finds its own field, where
// another differs from it only in the case of letters beyond ASCII, and a name in other case the first.
TEST(Fields, FindTheNameAsWrittenBeforeOneInOtherCase) {
  // Forty fields before the three of interest take the list past the size that is searched one by
  // one; their indexes shift by the same 40.
  for (const int padding : {0, 40}) {
    std::vector<Field> list;
    for (int n = 0; n < padding; ++n) list.push_back({.name = Format(L"F{}", n)});
    list.push_back({.name = L"Имя"});
    list.push_back({.name = L"ИМЯ"});
    list.push_back({.name = L"Rank"});
    const Fields fields(std::move(list));
    EXPECT_EQ(fields.Find(L"ИМЯ"), padding + 1) << padding;
    EXPECT_EQ(fields.Find(L"Имя"), padding) << padding;
    // Matches neither spelling as written, so the first of the two that differ only in case is
    // found.
    EXPECT_EQ(fields.Find(L"имя"), padding) << padding;
    EXPECT_EQ(fields.Find(L"RANK"), padding + 2) << padding;
    EXPECT_EQ(fields.Find(L"Name"), -1) << padding;
  }
}

TEST(Fields, RefuseInXmlATypeThatAStreamRefuses) {
  const std::wstring written = ObjectToXml(Make<Fields>(std::vector<Field>{{.name = L"A"}})).ToString();
  // The replacement below needs this exact element; should it be written otherwise, the message
  // shows the whole text.
  ASSERT_NE(written.find(L"<Type>1</Type>"), std::wstring::npos) << ToUtf8(written);
  for (const wchar_t* type : {L"9", L"11", L"-1"}) {
    const std::wstring changed = ReplaceAll(written, L"<Type>1</Type>", Format(L"<Type>{}</Type>", type));
    EXPECT_THROW(ObjectFromXml(XmlDocument::Parse(changed)), HrException) << ToUtf8(type);
  }
}

TEST(Names, AreMended) {
  // A name must not begin with a digit, so T goes in front, and the space becomes an underscore. A
  // reserved word gets an underscore at its end, and the gpkg prefix is hidden behind a T.
  EXPECT_EQ(ValidTableName(L"2 way"), L"T2_way");
  EXPECT_EQ(ValidTableName(L"order"), L"order_");
  EXPECT_EQ(ValidTableName(L"gpkg-x"), L"Tgpkg_x");
  EXPECT_TRUE(IsValidTableName(L"Straße_1"));
}

}  // namespace
}  // namespace kovu::test
