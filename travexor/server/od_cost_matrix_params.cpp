/*
 * Carries a cost-matrix request between a client, a network layer and the solver. The request
 * keeps its solver settings in an object reached through Settings(), and beside it the input
 * locations and the flags for what to return. InitializeFromLayer fills it from a layer, while
 * Load and Deserialize fill it from stored forms. ValidateForSolve then settles the output choice,
 * copies the settings to the layer's solver, loads the inputs and checks them against the service
 * limits. That order counts, because the later checks read the solver and the loaded classes, not
 * the request.
 */
#include "travexor/server/od_cost_matrix_params.h"

#include <cfloat>
#include <limits>

#include "platform/com/class_registry.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/cursor.h"
#include "platform/store/errors.h"
#include "platform/store/table.h"
#include "travexor/base/enum_names.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/server/input_locations.h"
#include "travexor/server/location_loading.h"
#include "travexor/server/messages.h"
#include "travexor/server/params_xml.h"
#include "travexor/server/result_record_sets.h"
#include "travexor/server/service_limits.h"

namespace kovu {
namespace {

// Written ahead of the fields by Save and handed to ReadVersion by Load.
constexpr int16_t kVersion = 1;
// The names of the service properties that hold the distance limits: a limit and its units, then
// the same pair for walking.
constexpr DistanceLimitNames kGeodesicLimits{
    L"ODCostMatrix_MaxGeodesicDistance", L"ODCostMatrix_MaxGeodesicDistanceUnits",
    L"ODCostMatrix_MaxGeodesicDistanceWhenWalking", L"ODCostMatrix_MaxGeodesicDistanceUnitsWhenWalking"};

/// An empty text is no value.
Variant WithoutEmptyText(Variant value) { return value.IsText() && value.ToString().empty() ? Variant::Null() : value; }

/// Copies the cost-matrix settings, in the order in which a solver takes them. The time of day travels with the
/// solver's time-aware settings.
void CopyODCostMatrixSolverSettings(IUnknown& source_object, IUnknown& target_object) {
  // Both sides are asked for the same interface, so the copy works in either direction: from the
  // layer's solver into the request, and from the request into the layer's solver.
  const auto source = Require<IRZODCostMatrixSolver>(&source_object);
  const auto target = Require<IRZODCostMatrixSolver>(&target_object);
  // Empty text becomes null on the way, here and for the destination count. Otherwise a cutoff
  // sent as an empty element could pass for a value and not for no cutoff.
  Check(target->put_DefaultCutoff(WithoutEmptyText(Get(source, &IRZODCostMatrixSolver::get_DefaultCutoff))));
  Check(target->put_DefaultTargetDestinationCount(
      WithoutEmptyText(Get(source, &IRZODCostMatrixSolver::get_DefaultTargetDestinationCount))));
  Check(target->put_MatrixResultType(Get(source, &IRZODCostMatrixSolver::get_MatrixResultType)));
  Check(target->put_OutputLines(Get(source, &IRZODCostMatrixSolver::get_OutputLines)));
  Check(target->put_PopulateODLines(Get(source, &IRZODCostMatrixSolver::get_PopulateODLines)));
}

}  // namespace

// Creates the solver through the other constructor first, so Settings() is ready when the body
// sets the defaults. They ask for lines and a full matrix at once; ValidateODOutputChoice later
// reduces that to one of them or refuses the request.
RZServerODCostMatrixParams::RZServerODCostMatrixParams()
    : RZServerODCostMatrixParams(ZfCreateInstance(CLSID_RZODCostMatrixSolver)) {
  const auto settings = Require<IRZODCostMatrixSolver>(&Settings());
  Check(settings->put_MatrixResultType(ODCostMatrixType::kFull));
  Check(settings->put_OutputLines(OutputLineType::kStraight));
  Check(settings->put_PopulateODLines(true));
}

// Takes settings that already exist and leaves their values alone; the defaults above are not
// applied to them.
RZServerODCostMatrixParams::RZServerODCostMatrixParams(Ref<IUnknown> settings) : Implements(std::move(settings)) {}

// The base class goes first, and its failure is returned before anything of this class is touched.
// Guard is there so that an exception in the rest reaches the caller as an HRESULT.
HRESULT RZServerODCostMatrixParams::InitializeFromLayer(IRZLayer* layer, IRZServerHost* host,
                                                        IRZServerProperties* properties, bool populate_classes) {
  if (const HRESULT base = RZServerSolverParams::InitializeFromLayer(layer, host, properties, populate_classes);
      Failed(base)) {
    return base;
  }
  return Guard([&] {
    const Ref<IRZContext> context = Get(layer, &IRZLayer::get_Context);
    // The cast picks one interface of the request to pass on as its IUnknown.
    CopyODCostMatrixSolverSettings(*Get(context, &IRZContext::get_Solver),
                                   *static_cast<IRZServerODCostMatrixParams*>(this));
    // Without populate_classes the locations already held by the request stay as they are; only
    // the settings come from the layer.
    if (populate_classes) {
      barriers_ = ReadClassIntoServerLocations(*context, L"Barriers");
      polyline_barriers_ = ReadClassIntoServerLocations(*context, L"PolylineBarriers");
      polygon_barriers_ = ReadClassIntoServerLocations(*context, L"PolygonBarriers");
      origins_ = ReadClassIntoServerLocations(*context, L"Origins");
      destinations_ = ReadClassIntoServerLocations(*context, L"Destinations");
    }
  });
}

// Not a mere check: it can change the request's own settings, and it writes both the settings and
// the inputs into the layer's context. A failure halfway leaves what was written until then.
HRESULT RZServerODCostMatrixParams::ValidateForSolve(IRZLayer* layer, IRZServerHost* host,
                                                     IRZServerProperties* properties, Messages* messages,
                                                     TrackCancel* cancel) {
  if (const HRESULT base = RZServerSolverParams::ValidateForSolve(layer, host, properties, messages, cancel);
      Failed(base)) {
    return base;
  }
  return Guard([&] {
    IRZServerProperties& limits = Out(properties);
    const auto own = Require<IRZODCostMatrixSolver>(&Settings());
    CheckOutputLinesKeyword(Get(own, &IRZODCostMatrixSolver::get_OutputLines));
    // Compared as a number, because the setting may hold one outside the enumeration. 0, 1 and 2
    // pass; -1 and 3 are refused.
    if (const auto type = static_cast<int32_t>(Get(own, &IRZODCostMatrixSolver::get_MatrixResultType));
        type < 0 || type > 2) {
      throw HrException(E_INVALIDARG, Message::UnknownKeyword(type, L"MatrixResultType"));
    }
    // Has to run before the settings are copied below, so that the solver gets the corrected
    // output choice.
    ValidateODOutputChoice(messages);
    // A service can insist on the matrix as the answer. The property counts as false when it is
    // not set, and a request that returns the matrix is not asked about it.
    if (!returns_.matrix) {
      bool sparse_only = false;
      limits.GetBooleanProperty(L"ODCostMatrix_RequireSparseMatrix", false, &sparse_only);
      if (sparse_only) throw HrException(E_INVALIDARG, Message::SparseMatrixRequired);
    }

    const Ref<IRZContext> context = Get(layer, &IRZLayer::get_Context);
    // From here on the context's solver holds the request's settings, which the destination count
    // check relies on.
    CopyODCostMatrixSolverSettings(*static_cast<IRZServerODCostMatrixParams*>(this),
                                   *Get(context, &IRZContext::get_Solver));
    const RequestChecks checks{*context, host, limits, messages, cancel};
    // Fills the context's classes from the request. The calls after it look at Origins and
    // Destinations in the context, so they cannot be moved ahead of it.
    LoadRequestInputs(
        checks, L"ODCostMatrix", {barriers_.get(), polyline_barriers_.get(), polygon_barriers_.get()},
        {{L"Origins", origins_.get(), L"MaxOrigins"}, {L"Destinations", destinations_.get(), L"MaxDestinations"}});
    ValidateDestinationCount(*context, limits, host);

    // Worked out once and used twice, so the distance limit and the hierarchy limit judge the
    // request by the same cutoff.
    const Variant cutoff = ReachingCutoff(*context, L"Origins", Get(own, &IRZODCostMatrixSolver::get_DefaultCutoff));
    ValidateMaxGeodesicDistance(*this, kGeodesicLimits, limits, *context, L"Origins", L"Destinations", cutoff);
    ApplyForceHierarchyLimit(checks, L"ODCostMatrix", L"Origins", L"Destinations", cutoff);
    RecordInputExtentMetrics(*context, L"Origins", L"Destinations");
  });
}

// The solver writes what the answer is to hold: lines, or a matrix, never both.
void RZServerODCostMatrixParams::ValidateODOutputChoice(Messages* messages) const {
  // Take the constructor's settings, lines and a full matrix. If lines are to be returned, the
  // matrix type becomes kNone; if the matrix is, populating lines is turned off; if neither is,
  // the request is refused because both are set.
  const auto own = Require<IRZODCostMatrixSolver>(&Settings());
  const bool populates_lines = Get(own, &IRZODCostMatrixSolver::get_PopulateODLines);
  // Any type other than kNone counts as a matrix, not just the full one.
  const bool keeps_matrix = Get(own, &IRZODCostMatrixSolver::get_MatrixResultType) != ODCostMatrixType::kNone;
  // Messages are optional. Without a receiver the settings below are corrected all the same, but
  // silently.
  const auto say = [&](std::wstring_view text) {
    if (messages) messages->AddMessage(text);
  };
  if (returns_.lines) {
    // Comes before any change, so a request that wants both answers fails with its settings
    // untouched.
    if (returns_.matrix) throw HrException(kConflictingOutputs, Message::LinesAndMatrix);
    if (!populates_lines) {
      say(Message::PopulateODLinesTrue);
      Check(own->put_PopulateODLines(true));
    }
    if (keeps_matrix) {
      say(Message::MatrixResultTypeNone);
      Check(own->put_MatrixResultType(ODCostMatrixType::kNone));
    }
  } else if (!returns_.matrix) {
    // Equal means both or neither, and exactly one is needed. Nothing is corrected here, since
    // without a returned answer there is no telling which one is meant.
    if (populates_lines == keeps_matrix) throw HrException(E_INVALIDARG, Message::PopulateODLinesOrMatrix);
  } else {
    // A matrix type already chosen is kept; kFull steps in only for kNone.
    if (!keeps_matrix) {
      say(Message::MatrixResultTypeFull);
      Check(own->put_MatrixResultType(ODCostMatrixType::kFull));
    }
    if (populates_lines) {
      say(Message::PopulateODLinesFalse);
      Check(own->put_PopulateODLines(false));
    }
  }
}

// Compares the number of destinations to find per origin with the service limit, first for the
// default and then for the origins' own counts. It reads the solver and the classes of the
// context, so both must have been filled before.
void ValidateDestinationCount(IRZContext& context, IRZServerProperties& properties, IRZServerHost* host) {
  int32_t limit = kNoLocationLimit;
  // The same constant is the starting value, the fallback and the sign for no limit, so a property
  // that is not set ends the check on the next line.
  properties.GetLongProperty(L"ODCostMatrix_MaxDestinationsToFind", kNoLocationLimit, &limit);
  if (limit == kNoLocationLimit) return;
  // Logs to the host before throwing, so that the refusal appears in the service log as well as in
  // the answer.
  const auto fail = [&](int64_t wanted) {
    const std::wstring text = Message::TooManyDestinationsToFind(wanted, limit);
    LogToHost(host, ServerLogLevel::kError, kSolveLogSource, kDestinationsToFindLogCode, text);
    throw HrException(kTooManyDestinationsToFind, text);
  };
  const auto solver = Require<IRZODCostMatrixSolver>(Get(&context, &IRZContext::get_Solver));
  const Variant count = Get(solver, &IRZODCostMatrixSolver::get_DefaultTargetDestinationCount);
  int64_t wanted = 0;
  if (count.HasValue()) {
    // A given count is compared as it is, even if there are fewer destinations than that.
    wanted = count.ToInt32();
  } else {
    // Without a count every destination is to be found.
    wanted = GetContextClassTable(context, L"Destinations")->RowCount();
    // The row count can be larger than the 32 bits that counts have elsewhere, and is refused as
    // too large before the limit is looked at.
    if (wanted > std::numeric_limits<int32_t>::max()) throw HrException(store_error::kIdTooLarge);
  }
  // The limit itself is allowed: with a limit of 100, a count of 100 passes and 101 fails.
  if (wanted > limit) fail(wanted);

  // An origin may carry a count of its own, which the default says nothing about. The first one
  // above the limit ends the check, since fail throws.
  ForEachCountAbove(context, L"Origins", L"TargetDestinationCount", limit, fail);
}

// Writes the members of the base class first, then the locations, then the flags. Load must keep
// to that order, in which the polygon barriers come before the polyline barriers.
void RZServerODCostMatrixParams::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  SaveMembers(stream);
  stream.Write(origins_.get(), destinations_.get(), barriers_.get(), polygon_barriers_.get(), polyline_barriers_.get());
  stream.Write(returns_.lines, returns_.matrix, returns_.origins, returns_.destinations, returns_.barriers,
               returns_.polygon_barriers, returns_.polyline_barriers);
}

void RZServerODCostMatrixParams::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  LoadMembers(stream);
  origins_ = As<IRZServerLocations>(stream.ReadObject());
  destinations_ = As<IRZServerLocations>(stream.ReadObject());
  barriers_ = As<IRZServerLocations>(stream.ReadObject());
  polygon_barriers_ = As<IRZServerLocations>(stream.ReadObject());
  polyline_barriers_ = As<IRZServerLocations>(stream.ReadObject());
  returns_ = Returns();
  // All seven flags are plain booleans, so one read in the wrong place would quietly switch on
  // another output.
  stream.Read(returns_.lines, returns_.matrix, returns_.origins, returns_.destinations, returns_.barriers,
              returns_.polygon_barriers, returns_.polyline_barriers);
}

// The request as a whole needs at least this version, which is why Serialize has no separate
// branch for older ones.
std::wstring RZServerODCostMatrixParams::MinNamespaceSupported() const {
  return XmlNamespaceUtil::MapVersionToNamespace(kParamsXml100);
}

// The solver's settings are written as elements of the request itself, without a nested solver.
// The time settings come last because they depend on the version: at kParamsXml100 none are
// written, and at kParamsXml104 TimeOfDay and its usage are, but not TimeOfDayIsUTC.
void RZServerODCostMatrixParams::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerODCostMatrixParams");
  SerializeMembers(data);
  const auto matrix = Require<IRZODCostMatrixSolver>(&Settings());
  AddLocations(data, L"Origins", origins_);
  AddLocations(data, L"Destinations", destinations_);
  AddLocations(data, L"Barriers", barriers_);
  AddLocations(data, L"PolygonBarriers", polygon_barriers_);
  AddLocations(data, L"PolylineBarriers", polyline_barriers_);
  data.Add(L"ReturnODLines", returns_.lines)
      .Add(L"ReturnODMatrix", returns_.matrix)
      .Add(L"ReturnOrigins", returns_.origins)
      .Add(L"ReturnDestinations", returns_.destinations)
      .Add(L"ReturnBarriers", returns_.barriers)
      .Add(L"ReturnPolygonBarriers", returns_.polygon_barriers)
      .Add(L"ReturnPolylineBarriers", returns_.polyline_barriers);
  // An empty value is none, and none is left out.
  if (const Variant cutoff = Get(matrix, &IRZODCostMatrixSolver::get_DefaultCutoff); cutoff.HasValue()) {
    data.Add(L"DefaultCutoff", cutoff);
  }
  if (const Variant count = Get(matrix, &IRZODCostMatrixSolver::get_DefaultTargetDestinationCount); count.HasValue()) {
    data.Add(L"DefaultTargetDestinationCount", count);
  }
  AddKeyword(data, L"OutputLines", kServerOutputLineNames, Get(matrix, &IRZODCostMatrixSolver::get_OutputLines));
  AddKeyword(data, L"MatrixResultType", kODCostMatrixTypeEnumNames,
             Get(matrix, &IRZODCostMatrixSolver::get_MatrixResultType));
  AddSetting(data, L"PopulateODLines", *matrix, &IRZODCostMatrixSolver::get_PopulateODLines);
  if (data.Version() <= kParamsXml100) return;
  const auto time = Require<IRZTimeAwareSolverSettings>(&Settings());
  AddDate(data, L"TimeOfDay", Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDay));
  AddKeyword(data, L"TimeOfDayUsage", kServerTimeOfDayUsageNames,
             Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage));
  if (data.Version() <= kParamsXml104) return;
  AddSetting(data, L"TimeOfDayIsUTC", *time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC);
}

// Clears the locations and flags and sets the output defaults before it reads anything, so a
// reused request does not mix two documents. The settings object itself stays and is only given
// new values.
void RZServerODCostMatrixParams::Deserialize(const XMLSerializeData& data) {
  DeserializeMembers(data);
  origins_.reset();
  destinations_.reset();
  barriers_.reset();
  polyline_barriers_.reset();
  polygon_barriers_.reset();
  returns_ = Returns();
  const auto matrix = Require<IRZODCostMatrixSolver>(&Settings());
  // The defaults of a new request, not those of a new solver.
  Check(matrix->put_MatrixResultType(ODCostMatrixType::kFull));
  Check(matrix->put_OutputLines(OutputLineType::kStraight));
  Check(matrix->put_PopulateODLines(true));
  ReadLocations(data, L"Origins", origins_);
  ReadLocations(data, L"Destinations", destinations_);
  ReadLocations(data, L"Barriers", barriers_);
  ReadLocations(data, L"PolygonBarriers", polygon_barriers_);
  ReadLocations(data, L"PolylineBarriers", polyline_barriers_);
  data.Read(L"ReturnODLines", returns_.lines);
  data.Read(L"ReturnODMatrix", returns_.matrix);
  data.Read(L"ReturnOrigins", returns_.origins);
  data.Read(L"ReturnDestinations", returns_.destinations);
  data.Read(L"ReturnBarriers", returns_.barriers);
  data.Read(L"ReturnPolygonBarriers", returns_.polygon_barriers);
  data.Read(L"ReturnPolylineBarriers", returns_.polyline_barriers);
  // Settings go straight into the solver object through its setters, as the request has no fields
  // of its own for them.
  ReadSetting(data, L"DefaultCutoff", *matrix, &IRZODCostMatrixSolver::put_DefaultCutoff);
  ReadSetting(data, L"DefaultTargetDestinationCount", *matrix,
              &IRZODCostMatrixSolver::put_DefaultTargetDestinationCount);
  // The getter is passed along with the setter so that the helper can start from the present
  // value, here the default set above.
  ReadKeywordSetting(data, L"OutputLines", kServerOutputLineNames, *matrix, &IRZODCostMatrixSolver::get_OutputLines,
                     &IRZODCostMatrixSolver::put_OutputLines);
  ReadKeywordSetting(data, L"MatrixResultType", kODCostMatrixTypeEnumNames, *matrix,
                     &IRZODCostMatrixSolver::get_MatrixResultType, &IRZODCostMatrixSolver::put_MatrixResultType);
  ReadSetting(data, L"PopulateODLines", *matrix, &IRZODCostMatrixSolver::put_PopulateODLines);
  // Called without a version test, although older documents are written without these elements.
  ReadTimeOfDay(data, *Require<IRZTimeAwareSolverSettings>(&Settings()));
}

}  // namespace kovu
