#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/class_registry.h"
#include "platform/store/edit_scope.h"
#include "platform/store/workspace.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/interfaces/class_ids.h"

namespace kovu::test {

/// The minutes of the best route between each pair of points, or -1 where there is none.
inline std::vector<double> RouteMinutes(const TestNetwork& town,
                                        const std::vector<std::pair<Ref<Geometry>, Ref<Geometry>>>& trips) {
  std::vector<double> minutes;
  for (const auto& [from, to] : trips) {
    Analysis route(town.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
    route.Add(L"Stops", from);
    route.Add(L"Stops", to);
    minutes.push_back(Succeeded(route.Solve()) ? route.Column<double>(L"Routes", L"Total_Minutes").at(0) : -1);
  }
  return minutes;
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

}  // namespace kovu::test
