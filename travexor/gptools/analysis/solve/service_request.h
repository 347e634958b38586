#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/gp_messages.h"
#include "platform/framework/json.h"
#include "platform/framework/units.h"
#include "platform/network/network_schema.h"
#include "platform/network/travel_mode_settings.h"
#include "travexor/gptools/helpers/service_results.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/layer/analysis_map_layer.h"

// The request that solves an analysis layer on a routing service: the values of the task's input parameters, each the
// service's default unless the layer has a setting for it.

namespace kovu {

/// What a task parameter takes, as the task's description names its data type.
enum class TaskValueKind { kString, kBoolean, kLong, kDouble, kDate, kLinearUnit, kMultiValue, kFeatureSet, kOther };

struct AcceptedServiceFields;

struct TaskParameter {
  std::wstring name;
  TaskValueKind kind = TaskValueKind::kOther;
  bool is_input = true;
  /// The service's default until the request sets it. A date is milliseconds since 1970; a linear unit is
  /// {"distance", "units"}; a feature set is {"geometryType", "spatialReference", "features"}.
  Json value;
  /// The fields that a feature set takes, exactly as the service names them; empty when it names none.
  std::vector<std::wstring> accepted_fields;
  /// The service's own list of the fields that it takes gave `accepted_fields`, so that a list without a name takes
  /// none. Without it, a default value that names no field leaves every field to be sent.
  bool fields_listed = false;
};

/// The parameters of one task, in the task's order.
class TaskRequest {
 public:
  /// From the task's description: {"name", "parameters": [{"name", "dataType", "direction", "defaultValue"}]}. Throws
  /// E_UNEXPECTED for a description without parameters. A feature set takes the fields that `accepted` gives for it,
  /// when it names the input, else those of its default value; the default value itself is sent as it stands.
  explicit TaskRequest(const Json& description, const AcceptedServiceFields* accepted = nullptr);

  const std::wstring& TaskName() const { return name_; }
  bool Has(std::wstring_view name) const;
  /// An input of that kind; null when the task has none.
  TaskParameter* Find(std::wstring_view name, TaskValueKind kind);
  /// Throws E_UNEXPECTED when the task has no such input.
  TaskParameter& Require(std::wstring_view name, TaskValueKind kind);
  void Set(std::wstring_view name, TaskValueKind kind, Json value) { Require(name, kind).value = std::move(value); }
  /// Sets it when the task has it.
  void SetIfPresent(std::wstring_view name, TaskValueKind kind, Json value);

  /// Every input by name, in the task's order, whether the request changed it or not.
  Json InputValues() const;

 private:
  std::wstring name_;
  std::vector<TaskParameter> parameters_;
};

/// Field names of a layer's class to the names that the task expects. Keys match without regard to case, and the
/// first entry for a key wins.
class FieldRenames {
 public:
  void Add(std::wstring_view field, std::wstring_view task_field);
  /// The task's name of a field; the field's own name when it is not renamed.
  std::wstring_view TaskName(std::wstring_view field) const;
  const std::vector<std::pair<std::wstring, std::wstring>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> entries_;
};

/// Writes the rows of one of the layer's classes into a feature-set input, with the fields renamed and only those that
/// the input accepts (a service that lists none for the input takes the shapes and ObjectIDs alone). False, with the
/// service's default left alone, when the class has no rows.
bool PackClassRows(AnalysisMapLayer& layer, std::wstring_view class_name, const FieldRenames& renames,
                   TaskParameter& target);

struct ServiceRequestInputs {
  AnalysisMapLayer& layer;
  Messages& messages;
  /// The REST version of the service, such as 10.9.
  double service_version = 0;
  /// The engine that the Solve tool keeps, if any; it gives the default directions language.
  IRZDirectionsEngine* directions_engine = nullptr;
};

struct ServiceRequest {
  /// Every input of the task by name, in its order.
  Json values;
  /// The names sent as "Accumulate_Attributes", for the copy of the results; empty when the task has no such input.
  std::vector<std::wstring> accumulate_attribute_names;
  bool task_accumulates = false;
};

/// Fills the request from the layer. Throws E_INVALIDARG for a layer without a context or of a kind that no
/// synchronous task solves, E_UNEXPECTED for an input that the task lacks but the layer must send. Settings that the
/// task cannot take become warnings.
ServiceRequest BuildServiceRequest(const ServiceRequestInputs& inputs, TaskRequest& request);

}  // namespace kovu
