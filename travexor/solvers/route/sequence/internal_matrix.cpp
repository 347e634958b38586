/*
 * Computes the costs between all stops of a route with a cost-matrix solver and answers lookups
 * from the result. The constructor sets the solver up once; each Solve then clears the inputs,
 * loads the stops as origins and as destinations, runs and replaces the matrix. Lookups go from a
 * stop to its node and from two nodes to a cost, so they need a Solve before them. The tour engine
 * gets rounded costs, the choice of sides gets them as found.
 */
#include "travexor/solvers/route/sequence/internal_matrix.h"

#include <cmath>

#include "platform/com/class_registry.h"
#include "platform/network/network_description.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/owned_context.h"
#include "travexor/solvers/route/errors.h"
#include "travexor/solvers/route/messages.h"

namespace kovu::route {
namespace {

/// Costs are told apart down to 2 to the minus this: about a micrometer, or a tenth of a microsecond.
int PrecisionExponent(Units units) {
  using enum Units;
  constexpr std::pair<Units, int> kExponents[] = {
      {kInches, 14},        {kFeet, 17},       {kYards, 19},       {kMeters, 19},     {kMiles, 30},
      {kNauticalMiles, 30}, {kMillimeters, 9}, {kCentimeters, 12}, {kKilometers, 29}, {kDecimeters, 16},
      {kSeconds, 23},       {kMinutes, 29},    {kHours, 35},       {kDays, 40}};
  const auto found = std::ranges::find(kExponents, units, &std::pair<Units, int>::first);
  // A unit not listed gets 53, with which the rounding in get_impedance leaves a cost of 0.5 or
  // more unchanged, as a double that large has no finer digits.
  return found == std::end(kExponents) ? std::numeric_limits<double>::digits : found->second;
}

}  // namespace

InternalODCostMatrixProblem::InternalODCostMatrixProblem(const RouteJob& job)
    : job_(job),
      precision_exponent_(PrecisionExponent(job.units())),
      solver_(Create<RZSolver>(CLSID_RZODCostMatrixSolver)) {
  const auto messages = Make<Messages>();
  context_ = CreateOwnedContext(job.session(), *solver_, L"Internal OD", *messages, [&] { TakeSettings(); });
}

void InternalODCostMatrixProblem::TakeSettings() {
  SolveSession& session = job_.session();
  // The whole definition is copied first, because the settings below replace parts of it.
  Check(session.solver().CopyDefinitionTo(solver_));
  Check(solver_->put_AccumulateAttributeNames(Make<StringArray>()));
  Check(solver_->put_IgnoreInvalidLocations(true));

  const auto settings = Require<IRZODCostMatrixSolver>(solver_);
  Check(settings->put_MatrixResultType(ODCostMatrixType::kFull));
  Check(settings->put_PopulateODLines(false));
  Check(settings->put_OutputLines(OutputLineType::kNone));
  Check(settings->put_DefaultCutoff(session.tuning().GetRouteCutoff()));

  const auto barriers = [&](std::wstring_view name) { return GetContextClassTable(&session.context(), name); };
  // The barriers come from the session's context, so the matrix meets the same ones as the route
  // solver.
  Check(solver_->ShareBarriers(barriers(kBarriersClass), barriers(kPolylineBarriersClass),
                               barriers(kPolygonBarriersClass), 0, 0));
}

void InternalODCostMatrixProblem::Solve(std::span<const Stop> stops) {
  Check(Require<IRZContextEdit>(context_)->ClearInputClasses());
  // Both classes must get the same rows: NodeOf looks a stop up among the origins only, and its
  // index then serves for destinations too.
  AddLocations(kOriginsClass, stops);
  AddLocations(kDestinationsClass, stops);
  RunSolver();
  TakeMatrix();
}

void InternalODCostMatrixProblem::AddLocations(std::wstring_view class_name, std::span<const Stop> stops) const {
  const Ref<Table> table = GetContextClassTable(context_, class_name);
  if (!table) throw HrException(route_error::kCannotLoadInternalMatrix, Message::InternalMatrixNotLoaded);

  RandomAccessCursor rows(job_.stops());
  InsertCursor locations(*table);
  const int curb_field = table->FieldIndex(kCurbApproachField);
  // Shape and location fields stay in the buffer between inserts, so only the curb approach
  // changes for the two extra rows. Four stops, one of which needs a side, make 6 rows in each
  // class.
  const auto add = [&](CurbApproach curb_approach) {
    locations.buffer().Set(curb_field, static_cast<int32_t>(curb_approach));
    locations.Insert();
  };
  for (const Stop& stop : stops) {
    const Ref<Row> row = rows.Get(stop.object_id);
    locations.buffer().SetShape(row->Shape());
    for (const std::wstring_view field : kNetworkLocationFields) locations.buffer().Set(field, row->Value(field));
    add(stop.curb_approach);
    if (!stop.NeedsSide()) continue;
    add(CurbApproach::kLeftSide);
    add(CurbApproach::kRightSide);
  }
  locations.Flush();
}

void InternalODCostMatrixProblem::RunSolver() {
  const Stopwatch::Lap lap(job_.session().metrics().search);
  bool partial = false;
  const HRESULT outcome = solver_->RunSolve(context_, Make<Messages>(), job_.session().cancel(), &partial);
  // A cancelled run keeps its own code; other failures become the error of the internal matrix.
  if (outcome == E_ABORT) throw HrException(outcome);
  if (Failed(outcome)) throw HrException(route_error::kCannotSolveInternalMatrix, Message::InternalMatrixNotSolved);
}

void InternalODCostMatrixProblem::TakeMatrix() {
  matrix_ = As<RZODCostMatrixResult>(Get(context_, &IRZContext::get_Result));
  if (!matrix_) ReportInternalError(E_UNEXPECTED, L"InternalODCostMatrix::Solve: no matrix object");

  const std::vector<std::wstring>& names = matrix_->AttributeNames();
  if (names.empty()) ReportInternalError(E_FAIL, L"InternalODCostMatrix::Solve: OD matrix has no cost attributes");
  const auto impedance = std::ranges::find_if(
      names, [&](const std::wstring& name) { return EqualsNoCase(name, job_.session().impedance().name); });
  if (impedance == names.end()) {
    ReportInternalError(E_FAIL, L"InternalODCostMatrix::Solve: Cannot find impedance attribute");
  }
  // GetCost takes the attribute by its position, which is looked up once for each matrix.
  impedance_index_ = static_cast<uint32_t>(impedance - names.begin());
}

int32_t InternalODCostMatrixProblem::NodeOf(const LocationRecord& stop, CurbApproach curb_approach) const {
  LocationKey key = LocationKey::Of(stop);
  key.CurbApproach = curb_approach;
  int32_t node = matrix_->GetOriginIndex(key);
  if (node < 0 && curb_approach == CurbApproach::kEitherSide) {
    // A stop that allows no U-turn was loaded as such, with its two sides beside it; where it ends the tour it may be
    // approached from either side, which is what its own place in the matrix is.
    key.CurbApproach = CurbApproach::kNoUTurn;
    node = matrix_->GetOriginIndex(key);
  }
  if (node < 0) ReportInternalError(E_UNEXPECTED, L"SolveOneTour: Cannot find stop in matrix object");
  return node;
}

double InternalODCostMatrixProblem::GetMatrixCost(int32_t from, int32_t to) const {
  return matrix_->GetCost(from, to, impedance_index_).value_or(kNoPath.value);
}

std::vector<ImpedanceUnits> InternalODCostMatrixProblem::SearchLegCosts(std::span<const LocationRecord> origins,
                                                                        std::span<const LocationRecord> destinations) {
  std::vector<ImpedanceUnits> costs;
  // No search runs here: these are lookups by curb approach, one row per origin, in the order in
  // which the choice of sides reads them back.
  for (const LocationRecord& from : origins) {
    for (const LocationRecord& to : destinations) {
      const double cost = GetMatrixCost(NodeOf(from), NodeOf(to));
      costs.push_back(cost < 0 ? kNoPath : ImpedanceUnits{cost});
    }
  }
  return costs;
}

VRP::Impedance InternalODCostMatrixProblem::get_impedance(int32_t from, int32_t to) const {
  const double cost = GetMatrixCost(from, to);
  if (cost < 0) return VRP::Impedance::unreachable();
  // Rounds up to a multiple of 2 to the minus exponent: with an exponent of 2, 3.1 becomes 12.4,
  // then 13, then 3.25. Sums of such multiples stay exact up to 2 to the 53 steps, which for
  // meters is about 17 billion. The negative mark of a missing path has to be caught before this,
  // or it would pass as a cost.
  const double rounded = std::ldexp(std::ceil(std::ldexp(cost, precision_exponent_)), -precision_exponent_);
  return {TourTime(ImpedanceUnits{rounded}), VRP::Distance{0}};
}

}  // namespace kovu::route
