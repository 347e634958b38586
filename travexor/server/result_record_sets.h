#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/com/calls.h"
#include "platform/framework/arrays.h"
#include "platform/store/table.h"
#include "travexor/interfaces/enums.h"

// The record sets of a solve answer: detached copies of the rows of a solved context's classes, without the fields
// that the solve leaves meaningless, in the spatial reference that the client asked for.
namespace kovu {

class NetworkDataset;
class SpatialReference;
struct IRZContext;

/// Field names that the record sets leave out, compared exactly.
using OmittedFieldNames = std::unordered_set<std::wstring>;

/// What of a request decides which output fields mean something.
struct ResultFieldRequest {
  std::wstring impedance;
  std::vector<std::wstring> accumulated;
  bool use_time_windows = false;
  TimeOfDayUsage time_of_day_usage = TimeOfDayUsage::kNotUsed;
  /// As an OLE date; 0 for none.
  double time_of_day = 0;
};

/// Read through the solver interfaces that the request's parameters answer; what they lack keeps its default.
ResultFieldRequest ReadResultFieldRequest(IUnknown* request);

/// The fields of the network's cost attributes that were not accumulated, the time-window fields unless time windows
/// were used, and the time fields of a solve that had neither a time of day nor time windows.
OmittedFieldNames BuildOmittedFieldNames(const NetworkDataset& network, const ResultFieldRequest& request);

/// Whether a record set keeps the measures of its shapes.
enum class Measures { kKeep, kDrop };

/// Only lines drawn with measures keep them: the request's `Solver` interface tells how its lines are drawn.
template <class Solver>
Measures LineMeasuresOf(IUnknown* request) {
  const Ref<Solver> solver = As<Solver>(request);
  const bool kept = solver && Get(solver, &Solver::get_OutputLines) == OutputLineType::kTrueShapeWithMeasure;
  return kept ? Measures::kKeep : Measures::kDrop;
}

/// The rows of `source` in a new in-memory table without the omitted fields, under their own IDs. Shapes are in
/// `output` when it is given. Null when the object ID is among the omitted fields.
Ref<Table> BuildResultRecordSet(Table& source, const Ref<SpatialReference>& output, Measures measures,
                                const OmittedFieldNames& omitted);

/// The shapes of `type` of `source`, in cursor order; rows without such a shape are passed over.
std::vector<Ref<Geometry>> ReadShapes(Table& source, GeometryType type, const Ref<SpatialReference>& output,
                                      Measures measures);
/// The shapes of the polylines of `source`, in cursor order; rows without a shape are passed over.
std::vector<Ref<Geometry>> ReadPolylines(Table& source, const Ref<SpatialReference>& output, Measures measures);

/// The values of one numeric field, in cursor order; null reads as 0. Throws E_INVALIDARG when there is no such field.
Ref<DoubleArray> ReadFieldValues(Table& table, std::wstring_view field);

/// The context's analysis class. Throws kMissingAnalysisClass when it has none of that name.
Ref<Table> GetContextClassTable(IRZContext& context, std::wstring_view class_name);

/// Hands `exceeded` each count in `field` of the context's class that is above `limit`, in cursor order. A class
/// without the field, and a count that is no number, ask for nothing of their own.
void ForEachCountAbove(IRZContext& context, std::wstring_view class_name, std::wstring_view field, int64_t limit,
                       const std::function<void(int32_t)>& exceeded);

}  // namespace kovu
