/*
 * Loads the rows of a table or feature class into one class of an analysis layer. Validate settles
 * the field mappings, enables the parameters that suit the sublayer and the network, and stages
 * the search settings in the output layer value. Execute builds a LocationLoad, which reads those
 * staged settings, prepares a loader and an input cursor, and then empties the class if asked and
 * loads it within one edit. With a local network the loader is given a locator; with a routing
 * service it gets the field mappings alone, and the service locates the rows.
 */
#include "travexor/gptools/analysis/editing/add_locations.h"

#include "platform/geoprocessing/decode.h"
#include "platform/network/network_dataset.h"
#include "platform/store/table_sort.h"
#include "travexor/gptools/analysis/editing/layer_parameters.h"
#include "travexor/gptools/analysis/editing/locate_parameters.h"
#include "travexor/gptools/analysis/editing/location_field_mappings.h"
#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/analysis/editing/table_edits.h"
#include "travexor/gptools/framework/field_map_type.h"
#include "travexor/gptools/framework/search_parameters.h"
#include "travexor/gptools/framework/tool_inputs.h"
#include "travexor/gptools/framework/utilities.h"
#include "travexor/gptools/helpers/mappable_fields.h"
#include "travexor/gptools/helpers/network_checks.h"
#include "travexor/gptools/helpers/routing_services.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/locating/class_loader.h"
#include "travexor/locating/locator.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// The parameters by the names that ParameterInfo gives them, which also fixes their order.
constexpr std::wstring_view kLayer = kEditedLayerName;
constexpr std::wstring_view kSubLayer = kSubLayerName;
constexpr std::wstring_view kInput = L"in_table";
constexpr std::wstring_view kFieldMappings = L"field_mappings";
constexpr std::wstring_view kSearchTolerance = L"search_tolerance";
constexpr std::wstring_view kSortField = L"sort_field";
constexpr std::wstring_view kSearchCriteria = L"search_criteria";
constexpr std::wstring_view kMatchType = L"match_type";
constexpr std::wstring_view kAppend = L"append";
constexpr std::wstring_view kSnap = L"snap_to_position_along_network";
constexpr std::wstring_view kSnapOffset = L"snap_offset";
constexpr std::wstring_view kExcludeRestricted = L"exclude_restricted_elements";
constexpr std::wstring_view kSearchQuery = L"search_query";
constexpr std::wstring_view kOutput = kModifiedLayerName;
constexpr std::wstring_view kAllowAutoRelocate = L"allow_auto_relocate";

constexpr double kDefaultBearingTolerance = 30;

SearchParameters SearchOf(gp::Parameters& parameters) {
  return {parameters[kSearchTolerance], parameters[kSearchCriteria], parameters[kSearchQuery]};
}

RZClassFieldMap& FieldMapOf(const gp::Parameters& parameters) {
  return *Require<RZClassFieldMap>(parameters[kFieldMappings].value);
}

// Turns the sublayer that the user named into its class definition, whose Name is what the rest of
// the code goes by. Validate calls it after the sublayer parameter has passed its check.
Ref<RZClassDefinition> TargetOf(const gp::Parameters& parameters) {
  const Ref<GPRZLayer> layer = Require<GPRZLayer>(parameters[kLayer].value);
  return Require<RZClassDefinition>(FindSublayerClass(*layer, parameters[kSubLayer].Text()).definition);
}

/// Locations are searched for unless the user maps their fields.
void ProposeFieldMappings(RZClassDefinition& target, const Fields& input, RZClassFieldMap& map) {
  // The order matters: the defaults may map location fields too, and these are taken out again
  // afterwards.
  ApplyDefaultFieldMappings(target, input, map);
  RemoveLocationFieldMappings(map);
}

std::wstring FieldNames(const Fields& fields) {
  return Join(fields.List() | std::views::transform(&Field::name), L", ");
}

/// The loader passes over an entry whose field the sublayer or the input lacks, which would hide a slip of the pen.
void WarnOfMissingFields(gp::Parameter& mappings, const RZClassDefinition& target, const Fields& input) {
  // Reports a single problem, and a field that the sublayer lacks goes before one that the input
  // lacks. If the first entry names an unknown input field and the second an unknown sublayer
  // field, the warning is about the second. An entry without a mapped field is no problem for the
  // input.
  const Ref<Fields> fields = target.GetFields();
  const std::vector<FieldMapEntry>& entries = Require<RZClassFieldMap>(mappings.value)->Entries();
  for (const FieldMapEntry& entry : entries) {
    if (fields->Find(entry.field) >= 0) continue;
    return mappings.SetWarning(msg::kSublayerFieldMissing, entry.field, target.Name(), FieldNames(*fields));
  }
  for (const FieldMapEntry& entry : entries) {
    if (entry.mapped_field.empty() || input.Find(entry.mapped_field) >= 0) continue;
    return mappings.SetWarning(msg::kFieldMissing, entry.mapped_field, FieldNames(input));
  }
}

/// Says whether the locations are to come from the input's fields.
bool ValidateFieldMappings(gp::Parameters& parameters, RZClassDefinition& target, bool is_new_input, bool update_values,
                           gp::Environment& environment) {
  RZClassFieldMap& map = FieldMapOf(parameters);
  if (const gp::TableView input = gp::DecodeTableView(*parameters[kInput].value, environment)) {
    // A map that is already filled is replaced only in the dialog and only after the input or the
    // class has changed. In other run modes the caller's own entries stay, and just an empty map
    // gets proposals.
    const bool is_outdated = is_new_input && environment.run_mode == gp::RunMode::kDialog;
    if (map.Entries().empty() || is_outdated) ProposeFieldMappings(target, *input.table->GetFields(), map);
    WarnOfMissingFields(parameters[kFieldMappings], target, *input.table->GetFields());
  }
  LocationFieldCheck check = CheckLocationFieldMappings(map, target.Name());
  // While values are being updated the problem keeps the severity it came with; in the pass that
  // only makes messages it becomes an error. It is set after WarnOfMissingFields and so replaces a
  // warning from there.
  if (check.problem && !update_values) check.problem->severity = Severity::kError;
  if (check.problem) parameters[kFieldMappings].message = *check.problem;
  return check.use_location_fields;
}

/// What a routing service does with the settings of locating: it locates by its own, and takes only some of them.
struct ServiceLocating {
  ServiceLocateSettings settings;
  /// Whether the service lets the user choose whether located rows may be moved.
  bool relocation_adjustable = true;

  // A local network returns early, with relocation left adjustable. For a service, relocation is
  // adjustable if the service ignores network location fields or is not online: with the first
  // false and online true it is not, and with online false it is.
  explicit ServiceLocating(const NetworkDescription& network) : settings(GetServiceLocateSettingsDefaults(network)) {
    if (!settings.is_service) return;
    // A portal that cannot be asked is taken for the online one, whose services decide for themselves.
    bool online = true;
    Guard([&] { online = IsOnlineRoutingServiceDataSource(network); });
    relocation_adjustable = settings.ignores_network_location_fields || !online;
  }

  // A local network takes both kinds of setting. For a service the two are separate: the tolerance
  // depends on locate settings, the criteria and the query on a schema.
  bool TakesTolerance() const { return !settings.is_service || settings.has_locate_settings; }
  bool TakesSearchCriteria() const { return !settings.is_service || settings.has_schema; }
};

void EnableLocateParameters(gp::Parameters& parameters, const RZClassDefinition& target, bool use_location_fields,
                            const ServiceLocating& service) {
  const Ref<Fields> fields = target.GetFields();
  const GeometryDef* shape = fields->GetGeometryDef();
  // This is also the null test for shape: has_points is false without a geometry, and the later
  // look at has_z relies on that.
  const bool has_points = shape && shape->type == GeometryType::kPoint;
  const bool local = !service.settings.is_service;
  parameters[kSearchTolerance].enabled =
      !use_location_fields && target.HasLocationFields() && has_points && service.TakesTolerance();
  parameters[kSearchCriteria].enabled = parameters[kSearchQuery].enabled =
      !use_location_fields && IsLocationClass(target) && service.TakesSearchCriteria();
  // Unlike the search settings, snapping does not depend on use_location_fields, so it is still
  // offered when the positions come from mapped fields. MakeLoader likewise applies it with either
  // kind of locator.
  parameters[kSnap].enabled = target.HasLocationFields() && has_points && local;
  parameters[kSnapOffset].enabled = parameters[kSnap].Bool() && has_points && !shape->has_z && local;
  parameters[kAllowAutoRelocate].enabled = service.relocation_adjustable;
}

/// Empty where any table will do.
std::vector<GeometryType> InputShapeTypes(const RZClassDefinition& target, bool use_location_fields) {
  const Ref<Fields> fields = target.GetFields();
  const GeometryDef* shape = fields->GetGeometryDef();
  // No shape is asked of the input when the class has none, when the locations come from fields,
  // or when the shape is marked as output. Otherwise a point class takes points and multipoints,
  // and a line class takes just its own type.
  if (!shape || use_location_fields || (target.UsageOf(kShapeField) & FieldUsage::kOutput) != 0) return {};
  if (shape->type == GeometryType::kPoint) return {GeometryType::kPoint, GeometryType::kMultipoint};
  return {shape->type};
}

// An offset counts only while snapping is on: -5 meters is an error with SNAP and passes with
// NO_SNAP. An empty offset and 0 both pass.
void ValidateSnapOffset(gp::Parameters& parameters) {
  const std::optional<gp::LinearUnit> offset = parameters[kSnapOffset].Distance();
  if (parameters[kSnap].Bool() && offset && offset->distance < 0)
    parameters[kSnapOffset].SetError(msg::kMustNotBeNegative);
}

// The input goes first because the sort field depends on it. A missing sort field then has its
// general message replaced by one that speaks of sorting.
void ValidateInput(gp::Parameters& parameters, gp::Environment& environment) {
  gp::ValidateParameter(parameters, parameters.IndexOf(kInput), environment);
  gp::ValidateParameter(parameters, parameters.IndexOf(kSortField), environment);
  gp::Parameter& sort = parameters[kSortField];
  if (sort.message.code == msg::kFieldMissing) sort.SetError(msg::kSortFieldMissing, sort.Text());
}

/// One execution of the tool.
class LocationLoad {
 public:
  // Collects what the load needs and throws before the class is touched. The staged layer is the
  // output value, in which Validate has put the search settings. A null network is an error only
  // off a service, where the rows must be located here.
  LocationLoad(gp::Parameters& parameters, gp::Execution& run)
      : parameters_(parameters),
        run_(run),
        layer_(RequireAnalysisLayer(*parameters[kLayer].value, run.environment)),
        staged_(Require<GPRZLayer>(parameters[kOutput].value)),
        class_name_(TargetOf(parameters)->Name()),
        target_(RequireClassTable(*layer_, class_name_)),
        element_(layer_->GetNetworkElement()),
        on_service_(element_ && element_->IsService()),
        network_(on_service_ ? nullptr : layer_->GetNetworkDataset()),
        input_(gp::DecodeTableView(*parameters[kInput].value, run.environment)) {
    if (!on_service_ && !network_) throw gp::ToolError(msg::kLayerHasNoNetwork);
    if (network_) CheckNetworkBuiltForExecute(*network_);
    if (!input_) throw gp::ToolError(msg::kCannotOpenLocations, parameters[kInput].Text());
  }

  // The losses are reported, the loader made and the input opened before the edit begins, so a
  // problem in any of these leaves the class as it was. MakeLoader also sets navigator_, on which
  // the later step by bearing depends.
  void Run() {
    WarnOfLosses();
    if (on_service_) WarnOfIgnoredSettings();
    const Ref<RZClassLoader> loader = MakeLoader();
    // The rows are chosen before the class is emptied, since they may be its own.
    const InputCursor input = OpenInput();

    const std::unique_ptr<EditScope> edit = BeginEditing(*target_, run_.messages);
    // An empty parameter means append: the class is emptied only for an explicit CLEAR.
    const bool clears = !parameters_[kAppend].IsEmpty() && !parameters_[kAppend].Bool();
    if (clears) DeleteAllClassRows();
    int32_t read = input.count;
    int32_t located = 0;
    ExplainFailure(run_.messages, msg::kCannotLoadLocations, [&] {
      // The class is handed over after DeleteAllClassRows because the loader takes up its
      // numbering at this moment; earlier, it would go by rows that are about to be removed.
      Check(loader->putref_TargetClass(target_));
      if (navigator_) LocateByBearing(*loader);
      const HRESULT outcome = loader->Load(input.rows, &run_.track_cancel, &read, &located);
      // A cancel is told apart before Check, so that it ends the run as cancelled and not as a
      // failed load. Either way the exception skips KeepEdits and the steps after it.
      if (outcome == E_ABORT) throw Cancelled(Message::CancelledFunction);
      Check(outcome);
    });
    KeepEdits(*edit, run_.messages);
    // The rows are gone only now: a load that fails gives them back with the rest of its edit.
    if (clears) run_.messages.AddMessage(Message::LocationsRemoved);

    WarnOfCutTexts(loader->CutTextFields());
    for (const RoundedNumbers& rounded : loader->RoundedFields()) run_.messages.AddWarning(rounded.Warning());
    ReportLocatedCount(located, read, run_.messages);
    // The layer takes over the staged search settings only after a load that succeeded, so a
    // failed or cancelled run does not change how the layer locates.
    KeepStagedLocator(*staged_, class_name_, *layer_);
    MarkLayerChanged(*layer_);
  }

 private:
  const Fields& InputFields() const { return *input_.table->GetFields(); }

  void WarnOfLosses() {
    // The checks of elevation and coordinates need a geometry, so a plain table skips them.
    if (input_.table->IsFeatureClass()) {
      ReportElevationMismatch(*input_.table, element_->schema(), target_, run_.messages);
      WarnOfUnknownCoordinateSystem(*input_.table, element_->spatial_reference.get(), run_.messages);
      WarnOfCoordinatesBeyondTheirSystem(*input_.table, run_.messages);
    }
    const Fields& fields = *target_->GetFields();
    for (const FieldMapEntry& entry : FieldMapOf(parameters_).Entries()) {
      const int to = fields.Find(entry.field);
      const int from = InputFields().Find(entry.mapped_field);
      if (to < 0 || from < 0 || fields[to].type != FieldType::kString || InputFields()[from].type != FieldType::kString)
        continue;
      // A length of 0 in the target sets no limit here. With 50 in the target and 100 in the input
      // the user is warned and the name is remembered; with 0 in the input nothing is said yet,
      // and WarnOfCutTexts speaks up if a text was really cut.
      if (fields[to].length > 0 && fields[to].length < InputFields()[from].length) {
        run_.messages.Add(gp::Warning(msg::kTextFieldShorter, fields[to].name, fields[to].length));
        short_text_fields_.push_back(fields[to].name);
      }
    }
    WarnOfRetiredSwitches(parameters_[kMatchType], parameters_[kExcludeRestricted], run_.messages);
  }

  /// A text field of the input whose length is not known, as in a GeoPackage or a CSV file, is warned of once the
  /// load has cut one of its texts.
  void WarnOfCutTexts(const std::vector<std::wstring>& cut) const {
    // Fields that WarnOfLosses has already reported are passed over, so no field is warned of by
    // both. Each name must be a field of the target, as the index from Find is used untested.
    const Fields& fields = *target_->GetFields();
    for (const std::wstring& name : cut) {
      if (std::ranges::find(short_text_fields_, name) != short_text_fields_.end()) continue;
      run_.messages.Add(gp::Warning(msg::kTextFieldShorter, name, fields[fields.Find(name)].length));
    }
  }

  /// The settings that the user changed and the service takes no notice of.
  void WarnOfIgnoredSettings() const {
    // The search settings are judged by whether the user altered them, relocation by its value:
    // only an explicit NO_ALLOW is reported, since an empty value or ALLOW asks for nothing that
    // the service would refuse.
    const ServiceLocating service(*element_);
    const auto ignored = [&](std::wstring_view name) {
      run_.messages.Add(gp::Warning(msg::kServiceIgnoresParameter, name));
    };
    if (parameters_[kSearchTolerance].altered && !service.TakesTolerance()) ignored(kSearchTolerance);
    if (!service.TakesSearchCriteria()) {
      if (parameters_[kSearchCriteria].altered) ignored(kSearchCriteria);
      if (parameters_[kSearchQuery].altered) ignored(kSearchQuery);
    }
    const gp::Parameter& relocate = parameters_[kAllowAutoRelocate];
    if (!relocate.IsEmpty() && !relocate.Bool() && !service.relocation_adjustable) ignored(kAllowAutoRelocate);
  }

  /// Without its class, whose numbering the loader takes up when it is given it.
  Ref<RZClassLoader> MakeLoader() {
    // Works on a clone, because the location mappings are removed further down and the user's
    // parameter has to keep them. A problem with the mappings ends the run here whatever its
    // severity, even one that Validate showed as a warning.
    const Ref<RZClassFieldMap> map = CloneOf(&FieldMapOf(parameters_));
    LocationFieldCheck check = CheckLocationFieldMappings(*map, class_name_);
    if (check.problem) throw gp::ToolError({Severity::kError, check.problem->code, check.problem->text});

    const Ref<RZClassLoader> loader = Make<RZClassLoader>();
    if (const auto times = As<IRZTimeAwareSolverSettings>(Get(&layer_->Context(), &IRZContext::get_Solver)))
      loader->SetDatesAreUtc(Get(times, &IRZTimeAwareSolverSettings::get_InputDateTimeFieldsAreUTC));
    if (on_service_) {
      // The service locates the rows; mapped location fields are copied for it to read.
      Check(loader->putref_FieldMap(map));
      return loader;
    }
    // The locator must be made before the location mappings are removed, since
    // CreateLocationFieldsLocator reads them from the same map. What remains is the plain fields
    // for the loader to copy.
    Check(loader->putref_Locator(check.use_location_fields
                                     ? CreateLocationFieldsLocator(*map, *network_, &run_.messages)
                                     : MakeSearchLocator()));
    RemoveLocationFieldMappings(*map);
    Check(loader->putref_FieldMap(map));
    if (parameters_[kSnap].Bool()) {
      // An empty offset falls back to a default LinearUnit, so snapping can be on without one
      // being given.
      const gp::LinearUnit offset = parameters_[kSnapOffset].Distance().value_or(gp::LinearUnit());
      Check(loader->put_SnapShape(true));
      Check(loader->put_SnapOffsetUnits(offset.units));
      Check(loader->put_SnapOffset(offset.distance));
    }
    return loader;
  }

  /// A barrier may lie on a street that cannot be travelled; any other input is kept off those.
  Ref<IRZLocator> MakeSearchLocator() {
    CheckSearchCriteriaSnapTypes(parameters_[kSearchCriteria], &run_.messages);
    // The copy is what gets a navigator and the network; the staged locator is left for Run to
    // hand to the layer at the end.
    const Ref<IRZLocator> locator = CopyStagedLocator(*staged_, class_name_);
    if (!IsBarrierClassName(class_name_))
      Check(locator->PrepareNavigator(&layer_->Context(), &run_.messages, &run_.track_cancel));
    Check(locator->putref_NetworkDataset(network_, &run_.messages));
    // Stays null on a service and when the locations come from mapped fields, because this method
    // is not called then, and Run skips LocateByBearing.
    navigator_ = Require<RZLocator>(locator)->Navigator();
    return locator;
  }

  // The cursor keeps to the input's own filter. A sort field is looked up again here, and a cancel
  // during sorting is noticed right after it. When input and target share a catalog path and no
  // sort field is given, the rows still pass through SortRows, so that they are not read straight
  // from a table that the load empties or adds to.
  InputCursor OpenInput() const {
    InputCursor input = OpenInputCursor(*input_.table, input_.filter, false);
    const std::wstring sort_field = parameters_[kSortField].Text();
    if (!sort_field.empty()) {
      run_.messages.AddMessage(Message::SortingOnField(sort_field));
      if (InputFields().Find(sort_field) < 0) throw gp::ToolError(msg::kSortFieldMissing, sort_field);
      input.rows = SortRows(*input.rows, {{sort_field}});
      if (!run_.track_cancel.Continue()) throw Cancelled(Message::SortCanceled);
    } else if (input_.table->CatalogPath() == target_->CatalogPath()) {
      input.rows = SortRows(*input.rows, {});
    }
    return input;
  }

  // Runs inside the edit that Run has opened, so the deletion is kept or given up together with
  // the load. Its failure is explained by a message of its own.
  void DeleteAllClassRows() const {
    ExplainFailure(run_.messages, msg::kCannotRemoveLocations,
                   [&] { Check(Make<RZClassHelper>()->DeleteAllRows(target_)); });
  }

  /// An input that cannot be read as GPS fixes is loaded as plain points.
  void LocateByBearing(RZClassLoader& loader) const {
    // Both fields and a feature class are needed: an input with Bearing but no BearingTol is
    // loaded as plain points. NavLatency is optional, and its index is passed on even when
    // negative. A failure to create the fix is swallowed, but one to set it goes through Check and
    // ends the load.
    const int bearing = InputFields().Find(L"Bearing");
    const int tolerance = InputFields().Find(L"BearingTol");
    Ref<IRZGPSPoint> fix;
    if (bearing >= 0 && tolerance >= 0 && input_.table->IsFeatureClass() &&
        Succeeded(loader.CreateGPSPoint(input_.table->ShapeType(), input_.table->GetSpatialReference(), bearing,
                                        InputFields().Find(L"NavLatency"), tolerance, kDefaultBearingTolerance,
                                        &fix))) {
      Check(loader.SetGPSPoint(fix, navigator_));
    }
  }

  gp::Parameters& parameters_;
  gp::Execution& run_;
  // Members are initialised in the order declared here, and they build on each other: target_
  // needs layer_ and class_name_, on_service_ needs element_, and network_ needs layer_ and
  // on_service_. Moving one may make another read a member that is not set yet.
  const Ref<AnalysisMapLayer> layer_;
  const Ref<GPRZLayer> staged_;
  const std::wstring class_name_;
  const Ref<Table> target_;
  const Ref<NetworkDescription> element_;
  const bool on_service_;
  /// Null on a routing service.
  const Ref<NetworkDataset> network_;
  const gp::TableView input_;
  Ref<IRZNavigator> navigator_;
  /// Those that WarnOfLosses found shorter than their input fields.
  std::vector<std::wstring> short_text_fields_;
};

}  // namespace

// The snap offset starts disabled to match the initial NO_SNAP; EnableLocateParameters switches it
// on once snapping is chosen and the class allows it.
gp::Parameters GPRZAddLocations::ParameterInfo() const {
  using enum FieldType;
  return {
      MakeEditedLayerParameter(),
      MakeSubLayerParameter(),
      {kInput, Message::InputLocationsParameter, gp::TableViewType()},
      {.name = kFieldMappings,
       .display_name = Message::FieldMappingsParameter,
       .type = Make<RZClassFieldMapType>(),
       .usage = gp::kOptional,
       .dependencies = {kInput, kLayer, kSubLayer}},
      MakeSearchToleranceParameter(),
      Advanced({.name = kSortField,
                .display_name = Message::SortFieldParameter,
                .type = gp::FieldNameType(),
                .usage = gp::kOptional,
                .domain = {.field_types = {kSmallInteger, kInteger, kBigInteger, kSingle, kDouble, kString, kDate, kOid,
                                           kGuid}},
                .dependencies = {kInput}}),
      Advanced(MakeSearchCriteriaParameter()),
      MakeMatchTypeParameter(),
      {kAppend, Message::AppendParameter, gp::BooleanType(), gp::kOptional, L"APPEND",
       gp::MakeBooleanDomain(L"APPEND", L"CLEAR")},
      {kSnap, Message::SnapToNetworkParameter, gp::BooleanType(), gp::kOptional, L"NO_SNAP",
       gp::MakeBooleanDomain(L"SNAP", L"NO_SNAP")},
      {.name = kSnapOffset,
       .display_name = Message::SnapOffsetParameter,
       .type = gp::LinearUnitType(),
       .usage = gp::kOptional,
       .initial = L"5 Meters",
       .enabled = false},
      MakeExcludeRestrictedParameter(),
      Advanced(MakeSearchQueryParameter()),
      MakeModifiedLayerParameter(),
      Advanced({kAllowAutoRelocate, Message::AllowAutoRelocateParameter, gp::BooleanType(), gp::kOptional, L"ALLOW",
                gp::MakeBooleanDomain(L"ALLOW", L"NO_ALLOW")}),
  };
}

void GPRZAddLocations::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  const Ref<AnalysisMapLayer> layer = ValidateLayerParameter(parameters, parameters.IndexOf(kLayer), environment);
  // Without a usable layer there are no sublayers to offer, but the input and the sort field can
  // still be checked.
  if (!layer) {
    parameters[kSubLayer].domain = {};
    return ValidateInput(parameters, environment);
  }
  const ServiceLocating service(*layer->GetNetworkElement());
  const Ref<NetworkDataset> network = service.settings.is_service ? nullptr : layer->GetNetworkDataset();
  if (network && Failed(CheckNetworkBuiltForValidate(*network, parameters[kLayer]))) return;

  const bool is_new_layer = TakeChanged(parameters[kLayer], update_values);
  if (is_new_layer || parameters[kOutput].Text() != parameters[kLayer].Text())
    parameters[kOutput].CopyValue(parameters[kLayer]);
  const Ref<GPRZLayer> staged = Require<GPRZLayer>(parameters[kOutput].value);
  if (!ValidateSubLayerParameter(parameters[kSubLayer], *staged, true)) return;
  // TakeChanged stands on the left so that it runs even when the layer is new; the other way
  // round, the short circuit would skip it. The input has a line of its own for the same reason.
  const bool is_new_class = TakeChanged(parameters[kSubLayer], update_values) || is_new_layer;
  const bool is_new_input = TakeChanged(parameters[kInput], update_values);

  const Ref<RZClassDefinition> target = TargetOf(parameters);
  const bool use_location_fields =
      ValidateFieldMappings(parameters, *target, is_new_class || is_new_input, update_values, environment);
  EnableLocateParameters(parameters, *target, use_location_fields, service);

  gp::Parameter& relocate = parameters[kAllowAutoRelocate];
  // A new class drops the search settings made for the former one and takes its relocation choice
  // from the staged layer. With the same class the user's value stands instead, and the last step
  // here writes it into the staged layer. On a service nothing is staged for searching, as there
  // is no local network.
  if (is_new_class) SearchOf(parameters).Clear();
  if (is_new_class || relocate.IsEmpty()) relocate.Set(staged->GetAllowAutoRelocateForClass(target->Name()));
  if (network)
    SearchOf(parameters).Stage(*staged, target->Name(), *network, update_values, msg::kSearchSettingsInvalid);
  staged->PutAllowAutoRelocateForClass(target->Name(), relocate.Bool());

  ValidateSnapOffset(parameters);
  // The shapes allowed have to be set before ValidateInput, which checks the input against this
  // domain.
  parameters[kInput].domain.geometry_types = InputShapeTypes(*target, use_location_fields);
  ValidateInput(parameters, environment);
}

void GPRZAddLocations::Execute(gp::Parameters& parameters, gp::Execution& run) { LocationLoad(parameters, run).Run(); }

}  // namespace kovu
