#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ole_date.h"
#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/framework/units.h"
#include "travexor/interfaces/enums/solver_settings.h"
#include "travexor/interfaces/server.h"

// The checks that every kind of request makes before its solve: the service's limits, the caller's privilege, the
// choice of outputs, and the travel mode.

namespace kovu {

class Messages;
class NetworkDescription;
class ObjectStream;
class SpatialReference;
struct IRZAttributeParameterValueArray;
struct IRZContext;
struct IRZSolver;
struct IRZSolverDefinitionImpl;
class RZServerSolverParams;

inline constexpr std::wstring_view kSolveLogSource = L"RZServer.Solve";

/// Writes a line of the host's log, if there is a host.
void LogToHost(IRZServerHost* host, ServerLogLevel level, std::wstring_view source, int32_t code,
               std::wstring_view text, double elapsed_seconds = -1);

/// The value as a number, if it is one or a text that reads as one.
std::optional<double> NumberOf(const Variant& value);

/// The name of a network units code in messages, such as "kovuRZUMinutes"; empty for a code that has none.
std::wstring_view NetworkUnitsName(int32_t units);

/// Fails when the request asks for the result both as geometries and as a record set.
void ValidateGeometryOutputChoice(bool geometries, bool records);
/// Fails when directions are wanted and the context's network has no directions settings.
void ValidateDirectionsSupport(bool wanted, IRZContext& context);
/// The directions output that a request asks for, as IRZDirectionsOutput; null when it asks for none.
Ref<IUnknown> CreateDirectionsOutput(bool text, bool compact, bool feature_sets);

/// The directions settings of a request, as codes that are not yet checked.
struct RequestDirections {
  std::wstring language;
  /// A network units code; 9 is metres.
  int32_t length_units = 9;
  std::wstring time_attribute;
  /// 0 standard to 4 summary only.
  int32_t output_type = 0;
  std::wstring style;
  /// Whether the layer's solver writes directions.
  bool enabled = true;
};
/// The name of the stream through which the server copies a layer's parameters for one request.
inline constexpr std::wstring_view kInternalCopyStream = L"InternalCopy";
/// The stream form of the settings. Only a copy within the server (a stream named `kInternalCopyStream`) carries
/// whether the layer's solver writes directions; any other stream reads it as true.
void SaveDirectionsSettings(ObjectStream& stream, const RequestDirections& directions);
void LoadDirectionsSettings(ObjectStream& stream, RequestDirections& directions);
/// Those of the solver; nothing for a solver without directions.
void ReadDirectionsSettings(IRZSolver& solver, RequestDirections& directions);
/// Fails for a units or output-type code that is none of its keywords.
void CheckDirectionsKeywords(const RequestDirections& directions);
/// Fails for a style that the directions do not have, and for a time attribute that is not a cost of the context's
/// network in units of time; a style is given its own spelling.
void CheckDirectionsChoices(RequestDirections& directions, IRZContext& context);
/// Fails for length units in which directions are not written, when the request wants directions.
void CheckDirectionsLengthUnits(const RequestDirections& directions, bool wanted);
/// Fails for an output-line code that is none of its keywords.
void CheckOutputLinesKeyword(OutputLineType lines);
/// Onto the solver; an empty text keeps the solver's own. Directions are drawn in `output`.
void ApplyDirectionsSettings(const RequestDirections& directions, IRZSolver& solver, SpatialReference* output);

/// The names of a kind's distance limits among the service's properties.
struct DistanceLimitNames {
  std::wstring_view limit;
  std::wstring_view units;
  std::wstring_view walking_limit;
  std::wstring_view walking_units;
};
/// Those that turn into a cutoff: of the route, closest-facility and OD solvers; null for another.
const DistanceLimitNames* DistanceLimitNamesOf(IRZSolver& solver);

/// Fails when the inputs of the classes lie farther apart than the service allows, or than the cutoff would reach.
void ValidateMaxGeodesicDistance(const RZServerSolverParams& params, const DistanceLimitNames& names,
                                 IRZServerProperties& properties, IRZContext& context, std::wstring_view first_class,
                                 std::wstring_view second_class, const Variant& cutoff);
/// The geodesic length of the diagonal of the classes' extent; 0 without a spatial reference.
double InputsGeodesicDiagonal(IRZContext& context, std::wstring_view first_class, std::wstring_view second_class,
                              Units units);
/// The cutoff that bounds the searches from the rows of a class. A row's own cutoff stands in for the default, so it is
/// the largest of them and, for rows without one, of the default; none when a row goes without any cutoff.
Variant ReachingCutoff(IRZContext& context, std::wstring_view class_name, const Variant& default_cutoff);
/// How far a cutoff in the impedance's units reaches; the largest double when it does not limit.
double CutoffToDistance(const RZServerSolverParams& params, const Variant& cutoff, Units units);
/// A limit of the service in the target units; the largest double when it is absent or unreadable.
double ServiceLimitInUnits(IRZServerProperties& properties, std::wstring_view limit_name, std::wstring_view units_name,
                           Units target);
/// A value in time units (2 seconds, 3 minutes, 4 hours, 5 days) in the target units; another code leaves it as it is.
double ConvertTimeUnits(double value, int32_t time_units, Units target);
/// Keeps the extent of the inputs in the request's performance metrics.
void RecordInputExtentMetrics(IRZContext& context, std::wstring_view first_class, std::wstring_view second_class);

/// The spatial reference of answers: the service's "defaultOutSR", as a code or as JSON, else the context's.
Ref<SpatialReference> DefaultOutputSpatialReference(IRZServerProperties* properties, IRZContext& context);
/// Rewrites the request's settings from its travel mode, which is the n-th of the network for a number and a travel
/// mode's JSON for any other text. Nothing, and false, for a request without one.
bool ApplyTravelMode(RZServerSolverParams& params, IRZContext& context);

/// Copies the parameter values; into a solver whose list has another length, one by one.
void CopyAttributeParameterValues(IRZAttributeParameterValueArray* source, IRZSolverDefinitionImpl& target,
                                  bool to_solver);
/// Drops the accumulated and restriction attributes and the parameter values that the network lacks, and says so.
void RemoveUnknownNetworkAttributes(const NetworkDescription& network, IRZSolver& solver, Messages* messages);

/// An ISO date-time text of the form 2020-05-01T08:30:15.5, with an optional "Z" or offset from UTC such as "+02:00".
struct IsoDateTime {
  /// The date and the clock time as written.
  double date = 0;
  /// Whether the text gives its zone, by "Z" or an offset: the time is then UTC unless the request says otherwise.
  bool is_utc = false;
  /// Minutes ahead of UTC of the clock that the text gives.
  int offset_minutes = 0;

  /// The date as a time of UTC, the moment that the text names; else as a local time, which keeps the clock time of
  /// the text, as for a date with a "Z".
  double In(bool utc) const { return utc ? date - offset_minutes / kMinutesPerDay : date; }
};
/// Throws E_INVALIDARG for another form.
IsoDateTime ParseIsoDateTime(std::wstring_view text);

}  // namespace kovu
