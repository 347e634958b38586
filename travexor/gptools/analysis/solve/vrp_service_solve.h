#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "platform/framework/units.h"
#include "platform/geoprocessing/gp_server.h"
#include "travexor/gptools/analysis/solve/record_set_copier.h"

// Solving a vehicle-routing or last-mile delivery layer on a routing service: its classes go to the task's record
// sets, the job runs there, and the job's outputs come back into the same rows.
namespace kovu {

class AnalysisMapLayer;
class Messages;
class TrackCancel;
class TravelMode;
struct IRZContext;
struct IRZSolver;
struct IRZSolverDefinition;
struct ServiceConnectionContext;

/// A network attribute that a request names, with its units.
struct ServiceAttribute {
  std::wstring name;
  Units units = Units::kUnknown;
};

/// Everything one such solve gathers, from the layer, the task's parameters and the job's results. Made on the stack
/// of the solve and used by its thread alone. Every name compares without regard to case.
struct VRPServiceSolveState {
  /// Throws E_INVALIDARG for a null layer.
  explicit VRPServiceSolveState(AnalysisMapLayer* layer);

  /// The value of each input of the task, by name; the request builders set them.
  NoCaseMap<Json> parameter_values;
  /// The task's inputs in its order, each with the class whose record set it carries (empty for plain values).
  std::vector<std::pair<std::wstring, std::wstring>> inputs;
  /// Each output by name, with its place among the task's outputs.
  NoCaseMap<size_t> output_parameters;
  /// The table of each analysis class, by class name, in name order.
  std::map<std::wstring, Ref<Table>, NoCaseLess> local_tables;
  /// Inputs by class name, outputs by parameter name.
  NoCaseMap<Ref<Table>> service_record_sets;
  /// The address of each output that is a data file.
  NoCaseMap<std::wstring> output_file_urls;
  std::optional<ServiceAttribute> distance_attribute;
  std::optional<ServiceAttribute> time_attribute;
  /// The units of the request, once the builder has chosen them.
  Units distance_units = Units::kUnknown;
  Units time_units = Units::kUnknown;

  TrackCancel* cancel = nullptr;
  Messages* messages = nullptr;
  AnalysisMapLayer* layer = nullptr;
  Ref<IRZContext> context;
  Ref<IRZSolver> solver;
  Ref<IRZSolverDefinition> settings;
  Ref<TravelMode> travel_mode;
  std::optional<LocalDate> today;
  bool job_succeeded = false;

  /// Null for a missing optional parameter; throws E_UNEXPECTED for a missing required one.
  Json* GetServiceParameterValue(std::wstring_view name, bool optional);
  /// Throw E_UNEXPECTED when missing.
  const Ref<Table>& GetLocalTable(std::wstring_view class_name) const;
  const Ref<Table>& GetServiceRecordSet(std::wstring_view name) const;
};

using ServiceJobRunner = std::function<HRESULT(ServiceConnectionContext&, const std::vector<gp::JobInput>&, Messages*)>;

/// Reads the task, builds the request, runs the job through `run_job` and copies its results into the layer. Returns
/// the first failure; a failed connection, request or copy also adds an error to `messages` when it is given.
HRESULT RunVRPServiceSolve(VRPServiceSolveState& state, ServiceConnectionContext& connection, Messages* messages,
                           const ServiceJobRunner& run_job);

/// Sets the task's values and fills its record sets from the layer's vehicle-routing or last-mile solver.
void BuildVRPServiceRequest(VRPServiceSolveState& state, Messages* messages);
void BuildVRPTaskParameters(VRPServiceSolveState& state, Messages* messages);
void BuildLastMileDeliveryTaskParameters(VRPServiceSolveState& state, Messages* messages);

/// The solver's overrides as a JSON object text into `value`; false, with the value left alone, when it has none.
bool WriteOverridesParameter(const VRPServiceSolveState& state, Json& value);

/// The writers of the vehicle-routing task's record sets, each from its class; a class or record set that is
/// missing is passed over.
void WriteOrdersRecordSet(const VRPServiceSolveState& state, Table& record_set, Table& orders, Table& specialties);
void WriteDepotsRecordSet(const VRPServiceSolveState& state, Table& record_set, Table& depots);
void WriteRoutesRecordSet(const VRPServiceSolveState& state, Table& record_set, Table& routes, Table& specialties);
void WriteClassRecordSet(const VRPServiceSolveState& state, std::wstring_view class_name,
                         std::initializer_list<std::wstring_view> fields);
void WriteBarriersRecordSet(const VRPServiceSolveState& state, std::wstring_view class_name);
/// Every row of the table through the copier into the record set, keeping the rows' ObjectIDs.
void CopyRowsToRecordSet(const RecordSetFieldCopier& copier, Table& record_set, Table& table);

/// The job's outputs back into the layer.
void CopyVRPServiceResults(VRPServiceSolveState& state, const ServiceConnectionContext& connection);
void CopyLastMileDeliveryServiceResults(VRPServiceSolveState& state, const ServiceConnectionContext& connection);

/// Fetches the route data file into a private folder and keeps it with the "Routes" class; with `unpack`, the
/// directions of the file's database replace those of the layer.
void DownloadJobRouteData(VRPServiceSolveState& state, const ServiceConnectionContext& connection,
                          std::wstring_view location, RecordSetAccessor& routes, bool unpack);
/// Replaces the layer's direction points and lines with the service's, their IDs translated through the key owners.
void CopyVRPDirections(RecordSetAccessor& points_target, RecordSetAccessor& lines_target,
                       const RecordSetAccessor& points_source, const RecordSetAccessor& lines_source,
                       const RecordSetAccessor& routes, const RecordSetAccessor& orders,
                       const RecordSetAccessor* breaks, std::optional<LocalDate> today);

}  // namespace kovu
