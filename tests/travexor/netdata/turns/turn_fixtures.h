#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/class_registry.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/edit_scope.h"
#include "platform/store/workspace.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/interfaces/class_ids/solvers.h"

namespace kovu::test {

/// The cost of the best route between each pair of points, by the field of Routes that holds it; -1 where there is
/// none.
inline std::vector<double> RouteCosts(NetworkDataset* network,
                                      const std::vector<std::pair<Ref<Geometry>, Ref<Geometry>>>& trips,
                                      std::wstring_view total = L"Total_Minutes") {
  std::vector<double> costs;
  for (const auto& [from, to] : trips) {
    Analysis route(network, Create<IRZSolver>(CLSID_RZRouteSolver));
    route.Add(L"Stops", from);
    route.Add(L"Stops", to);
    costs.push_back(Succeeded(route.Solve()) ? route.Column<double>(L"Routes", total).at(0) : -1);
  }
  return costs;
}

inline std::vector<double> RouteMinutes(const TestNetwork& town,
                                        const std::vector<std::pair<Ref<Geometry>, Ref<Geometry>>>& trips) {
  return RouteCosts(town.network(), trips);
}

/// Gives every street another object ID, by `renumber`, and keeps all else.
inline void RenumberStreets(Workspace& workspace, const std::function<int64_t(int64_t)>& renumber) {
  const Ref<Table> streets = workspace.OpenTable(L"Streets");
  std::vector<Ref<Row>> rows;
  for (const Row& row : streets->Search()) {
    const Ref<Row> copy = streets->CreateRowBuffer();
    copy->CopyValuesFrom(row);
    copy->SetId(renumber(row.Id()));
    rows.push_back(copy);
  }
  EditScope edit(&workspace);
  streets->DeleteAllRows();
  for (const Ref<Row>& row : rows) streets->InsertKeepingId(*row);
  edit.Commit();
}

/// The values of one field of a table, by object ID order.
inline std::vector<Variant> ColumnOf(Table& table, std::wstring_view field) {
  std::vector<Variant> values;
  const int index = table.FieldIndex(field);
  for (const Row& row : table.Search()) values.push_back(row.Value(index));
  return values;
}

/// Lets the run go on for so many polls, and then asks it to stop.
class CancelAtPoll : public TrackCancel {
 public:
  explicit CancelAtPoll(int polls) : polls_(polls) {}
  bool Continue() override { return polls_-- > 0; }

 private:
  int polls_;
};

}  // namespace kovu::test
