/*
 * Checks how columns reveal what a table or class is for. A table is recognised as a turn table by
 * its node and edge columns, and the other columns are planned as attributes with valid names. A
 * turn feature class is recognised by complete sets of edge fields, whose number also gives the
 * most edges a turn may have.
 */
#include "travexor/gptools/helpers/network_dataset_utilities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/arrays.h"
#include "platform/framework/gp_messages.h"
#include "platform/network/turn_class.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using Utilities = IGPNetworkDatasetUtilities2;

TEST(TurnTables, AreKnownByTheirColumnsAndKeepTheOthersUnderValidNames) {
  const Ref<Utilities> utilities = Make<GPNetworkDatasetUtilities>();
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<Table> table = workspace->CreateTable({.name = L"Turns",
                                                   .fields = {{L"NODE#"},
                                                              {L"NODE_"},
                                                              {L"ARC1#"},
                                                              {L"T-EDGE"},
                                                              {L"Speed limit"},
                                                              {L"Speed.limit"},
                                                              {L"Cost_"},
                                                              {L"Cost$"}}});

  const TurnTableFields found = Get(utilities, &Utilities::FindTurnTableFields, table->GetFields());
  // Positions count from zero, so the node is NODE_ at 1 although NODE# stands at 0, and the edges
  // are ARC1# and T-EDGE. The coverage search on the same columns finds no node and gives -1.
  EXPECT_EQ(std::tuple(found.is_turn_table, found.node, found.from_edge, found.to_edge), std::tuple(true, 1, 2, 3));
  EXPECT_EQ(Get(utilities, &Utilities::FindCoverageTurnTableFields, table->GetFields()).node, -1);

  const auto messages = Make<Messages>();
  const TurnAttributePlan plan = Get(utilities, &Utilities::PlanTurnTableAttributes2, table, messages);
  // Characters that a name cannot have become underscores. Where that makes two names equal, the
  // later one gets a number: "Speed.limit" becomes "Speed_limit_1", while "Cost$" becomes "Cost_1"
  // because its underscore is already there.
  EXPECT_THAT(plan.target_names->Items(), ElementsAre(L"Speed_limit", L"Speed_limit_1", L"Cost_", L"Cost_1"));
  EXPECT_EQ((*plan.source_names)[1], L"Speed.limit");
  EXPECT_EQ(messages->size(), 4);
}

TEST(TurnClasses, NeedTheFieldsOfTwoEdges) {
  // The shape and the end field alone do not make a turn class. The loop adds the edge fields one
  // at a time and inspects the class after each.
  std::vector<Field> fields = {MakeShapeField({GeometryType::kPolyline}), {L"Edge1End", FieldType::kString}};
  std::vector<int32_t> maxima;
  for (const int32_t edge : {1, 2, 3}) {
    for (const Field& field : TurnEdgeFields(edge)) {
      fields.push_back(field);
      bool is_turn_class = false;
      EXPECT_OK(Make<GPNetworkDatasetUtilities>()->InspectTurnFeatureClass(Make<Fields>(fields), &is_turn_class,
                                                                           &maxima.emplace_back()));
      EXPECT_EQ(is_turn_class, maxima.back() > 0);
    }
  }
  // Each edge has three fields. One complete edge still gives 0, the sixth field completes the
  // second edge and gives 2, and a third edge counts once its last field is there.
  EXPECT_THAT(maxima, ElementsAre(0, 0, 0, 0, 0, 2, 2, 2, 3));
}

}  // namespace
}  // namespace kovu
