/*
 * Fills a cost matrix from the dense cost arrays of a search. InitializeCostMatrix has to come
 * first, as it gives the matrix its attributes. AddLocationsToCostMatrix then enters each side and
 * answers the indexes that the matrix assigned, and StoreMatrixRowCosts uses these to turn
 * positions in the arrays into origins and destinations of the matrix.
 */
#include "travexor/solvers/framework/solve/cost_matrix.h"

#include "platform/store/random_access_cursor.h"
#include "travexor/context/context_helper.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {
namespace {

constexpr double kNoValue = -1;

// Throws for a location that is missing from the index, so both sides must have been entered from
// the same records before costs are stored.
uint32_t IndexOf(const MatrixLocations& locations, size_t position) {
  const uint32_t* index = locations.index.Find(locations.records[position].object_id);
  if (!index) throw HrException(E_UNEXPECTED);
  return *index;
}

}  // namespace

void InitializeCostMatrix(SolveSession& session, RZODCostMatrixResult& matrix, std::wstring_view name) {
  std::vector<std::wstring> names;
  for (const NetworkAttribute* attribute : session.attributes().Reported()) names.push_back(attribute->name);
  IRZContext& context = session.context();
  matrix.Setup(name.empty() ? Get(context, &IRZContext::get_Name) : std::wstring(name), Make<RZContextHelper>(&context),
               std::move(names), kNoValue);
}

RowIndex AddLocationsToCostMatrix(HybridRows& matrix, MatrixSide side, Table& table,
                                  std::span<const LocationRecord> records) {
  const int curb_field = table.FindField(kCurbApproachField);
  if (curb_field < 0) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  RandomAccessCursor rows(table, kCurbApproachField);
  RowIndex index(static_cast<int32_t>(records.size()));
  for (const LocationRecord& record : records) {
    LocationKey key = LocationKey::Of(record);
    key.CurbApproach = CurbApproach{rows.Get(record.object_id)->Int(curb_field)};
    index[record.object_id] =
        side == MatrixSide::kOrigins ? matrix.AddOriginIndex(key) : matrix.AddDestinationIndex(key);
  }
  return index;
}

void StoreMatrixRowCosts(HybridRows& matrix, const MatrixLocations& origins, const MatrixLocations& destinations,
                         const CostLists& costs) {
  const size_t stride = destinations.records.size();
  for (size_t origin = 0; origin < origins.records.size(); ++origin) {
    std::vector<uint32_t> reached;
    CostLists row(costs.size());
    for (size_t destination = 0; destination < stride; ++destination) {
      // With 3 destinations, origin 1 and destination 2 give pair 1 * 3 + 2 = 5.
      const size_t pair = origin * stride + destination;
      // The first attribute decides for all of them. A skipped pair adds to neither `reached` nor
      // `row`, which keeps their entries parallel.
      if (costs.front()[pair] == kNotReached) continue;
      reached.push_back(IndexOf(destinations, destination));
      for (size_t attribute = 0; attribute < costs.size(); ++attribute)
        row[attribute].push_back(costs[attribute][pair]);
    }
    // An origin that reached nothing is stored too, with empty lists.
    matrix.SetOriginCosts(IndexOf(origins, origin), reached, row, RowOverlap::kPossible);
  }
}

}  // namespace kovu
