/*
 * Sets up a traversal result on a context bound to a small network, then checks its sources, its
 * queries for neighbouring elements and what survives saving. The fixture attaches the result to
 * the context and adds a source and element classes before it binds the network. Elements get
 * their IDs in the order they are added, and the expected values depend on that. AddEdge and
 * Related work on whatever result_ points to, so a test can swap in a loaded result and go on
 * using them.
 */
#include "travexor/context/traversal/traversal_result.h"

#include <gmock/gmock.h>

#include "tests/support/basics/failures.h"
#include "tests/travexor/context/test_solver.h"

namespace kovu::test {
namespace {

using enum ElementType;
using enum RelatedDirection;
using Description = RZTraversalResultSource::Description;
using Ids = std::vector<int64_t>;

class TraversalResult : public ::testing::Test {
 protected:
  TraversalResult() {
    Check(result_->Create(L"Analysis", context_->Helper(), false));
    Check(context_->putref_Result(result_));
    Check(result_->AddSource(Make<RZTraversalResultSource>(
        Description{.name = L"Stops", .dataset = ClassOf(*context_, L"Stops")->FullName()})));
    // The added field lets a later test see whether it is still there after a load.
    const auto extra = Make<Fields>(std::vector<Field>{{L"RouteID"}});
    Check(result_->CreateElementClasses(extra, extra, nullptr, false));
    // Binding comes after Stops was added, yet the network's sources take the lower IDs and Stops
    // ends up as 5.
    Check(context_->Bind(TwoSourceNetwork(), nullptr));
  }

  void AddEdge(int32_t from, int32_t to) {
    Get(result_, &IRZTraversalResultEdit::AddEdge, TraversedEdge{.from_junction_id = from, .to_junction_id = to});
  }

  Ids Related(ElementType type, int64_t id, ElementType wanted, RelatedDirection direction) {
    const auto element = Require<IRZTraversalResultElement>(result_->ElementClass(type)->GetRow(id));
    Ids ids;
    for (const Row& row :
         Get(result_, &IRZTraversalResultQuery::QueryRelatedElements, element, wanted, direction, true)) {
      // The IDs stay in the order the query returns them, and the tests compare that order too.
      ids.push_back(row.Id());
    }
    return ids;
  }

  Ref<RZContext> context_ = Make<TestSolver>()->NewContext();
  Ref<RZTraversalResult> result_ = Make<RZTraversalResult>();
};

TEST_F(TraversalResult, ListsTheNetworksSourcesFirstAndChecksRowsAgainstThem) {
  EXPECT_EQ(result_->FindSource(L"nd_streets")->Id(), 1);
  EXPECT_EQ(result_->FindSource(L"ImplicitTurns")->Id(), 4);
  EXPECT_EQ(result_->FindSource(L"Stops")->Id(), 5);
  // A source that belongs to the result can no longer be renamed. Names must also be unique
  // without regard to case, so "STOPS" is refused next.
  EXPECT_EQ(result_->FindSource(L"Stops")->put_Name(L"Other"), E_FAIL);
  EXPECT_EQ(result_->AddSource(Make<RZTraversalResultSource>(Description{L"STOPS"})), E_FAIL);
  // The dataset of a source has to lie in the result's own context; the same class in another
  // context is refused.
  const Ref<RZContext> other = Make<TestSolver>()->NewContext();
  EXPECT_EQ(result_->AddSource(Make<RZTraversalResultSource>(
                Description{.name = L"Foreign", .dataset = ClassOf(*other, L"Stops")->FullName()})),
            E_FAIL);

  int32_t oid = 0;
  // Source 1 holds the street edges and cannot supply a junction, and 6 is one past the last
  // source. A failure sets the ID to -1, which is why it starts at 0 here.
  EXPECT_EQ(result_->AddJunction({.source_id = 1}, &oid), E_INVALIDARG);
  EXPECT_EQ(result_->AddJunction({.source_id = 6}, &oid), E_INVALIDARG);
  EXPECT_EQ(oid, -1);
  EXPECT_OK(result_->AddJunction({.source_id = 5, .shape = MakePoint({1, 2})}, &oid));
  // A junction without source or shape is accepted and simply has no shape.
  EXPECT_OK(result_->AddJunction({}, &oid));
  EXPECT_FALSE(result_->ElementClass(kJunction)->GetRow(oid)->Shape());
}

TEST_F(TraversalResult, FindsTheNeighboursOfAnElement) {
  for (int i = 0; i < 4; ++i) Get(result_, &IRZTraversalResultEdit::AddJunction, TraversedJunction{});
  // The edges become 1 from 1 to 2, 2 from 2 to 3, 3 from 2 to 4, and 4 to 2 with -1 for no start
  // junction.
  for (const auto& [from, to] : {std::pair(1, 2), {2, 3}, {2, 4}, {-1, 2}}) AddEdge(from, to);
  Get(result_, &IRZTraversalResultEdit::AddTurn, TraversedTurn{.from_edge_id = 1, .to_edge_id = 2});

  EXPECT_EQ(Related(kJunction, 2, kEdge, kForward), (Ids{2, 3}));
  EXPECT_EQ(Related(kJunction, 2, kEdge, kBackward), (Ids{1, 4}));
  // Forward neighbours come before backward ones: 3 and 4 through edges 2 and 3, then 1 through
  // edge 1. Edge 4 adds nothing, having no start junction.
  EXPECT_EQ(Related(kJunction, 2, kJunction, kBoth), (Ids{3, 4, 1}));
  EXPECT_EQ(Related(kEdge, 2, kJunction, kBoth), (Ids{3, 2}));
  // No edge leaves junction 3, so the neighbours are the two edges that end at junction 2.
  EXPECT_EQ(Related(kEdge, 2, kEdge, kBoth), (Ids{1, 4}));
  // Turn 1 names edges 1 and 2, yet asking between edges and turns yields an empty list, whereas
  // asking for turns from a turn is an error.
  EXPECT_EQ(Related(kEdge, 1, kTurn, kBoth), Ids{});
  EXPECT_EQ(Related(kTurn, 1, kEdge, kBoth), Ids{});
  EXPECT_FAILS(E_INVALIDARG, Related(kTurn, 1, kTurn, kBoth));

  Check(result_->StartEditing());
  AddEdge(3, 1);
  // Queries between elements fail while an edit is open. Once it is closed, the new edge 5, which
  // starts at junction 3, follows edge 2.
  EXPECT_FAILS(E_FAIL, Related(kEdge, 2, kEdge, kForward));
  Check(result_->StopEditing());
  EXPECT_EQ(Related(kEdge, 2, kEdge, kForward), Ids{5});
}

TEST_F(TraversalResult, ComesBackWithItsSourcesButWithoutRowsOrAddedFields) {
  AddEdge(1, 2);
  Check(result_->put_HasValidResult(true));
  const auto loaded = Require<RZContext>(LoadObject(SaveObject(context_)));
  Check(loaded->Bind(TwoSourceNetwork(), nullptr));
  // From here on the helpers act on the loaded result.
  result_ = Require<RZTraversalResult>(Get(loaded, &IRZContext::get_Result));

  EXPECT_FALSE(Get(result_, &IRZResult::get_HasValidResult));
  EXPECT_EQ(result_->ElementClass(kEdge)->FindField(L"RouteID"), -1);
  EXPECT_EQ(Get(result_->FindSource(L"Stops"), &IRZTraversalResultSource::get_Dataset), ClassOf(*loaded, L"Stops"));
  AddEdge(8, 9);
  // The new edge gets ID 1 and ends at 9, which shows that the saved edge from 1 to 2 did not come
  // back.
  EXPECT_EQ(result_->ElementClass(kEdge)->GetRow(1)->Value(L"ToJunctionID"), Variant(9));
}

TEST_F(TraversalResult, OutlivesItsContextSafely) {
  // The result must not keep its context alive; afterwards it reports a null context and the call
  // still succeeds.
  context_.reset();
  EXPECT_FALSE(Get(result_, &IRZResult::get_Context));
}

}  // namespace
}  // namespace kovu::test
