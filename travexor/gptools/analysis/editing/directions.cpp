#include "travexor/gptools/analysis/editing/directions.h"

#include "platform/cartography/map.h"
#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "travexor/base/walking.h"
#include "travexor/context/named_set.h"
#include "travexor/gptools/analysis/editing/directions_report.h"
#include "travexor/gptools/analysis/editing/layer_parameters.h"
#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/analysis/editing/table_edits.h"
#include "travexor/gptools/analysis/solve/directions_classes.h"
#include "travexor/gptools/framework/directions_keywords.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/gptools/framework/layer_solve.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/framework/utilities.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/directions_agents.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/interfaces/street_directions.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {
namespace {

namespace msg = gp::msg;
using Agent = IRZStandardStreetDirectionsAgentDefinition;
using SolverSettings = IRZSolverDirectionsDefinition;

// The parameters by the names that ParameterInfo gives them, which also fixes their order.
constexpr std::wstring_view kLayer = kEditedLayerName;
constexpr std::wstring_view kFileType = L"file_type";
constexpr std::wstring_view kFile = L"out_directions_file";
constexpr std::wstring_view kUnits = L"report_units";
constexpr std::wstring_view kReportTime = L"report_time";
constexpr std::wstring_view kTimeAttribute = L"time_attribute";
constexpr std::wstring_view kLanguage = L"language";
constexpr std::wstring_view kStyle = L"style_name";
constexpr std::wstring_view kStyleSheet = L"stylesheet";
constexpr std::wstring_view kOutput = kModifiedLayerName;

Ref<IRZSolver> SolverOf(AnalysisMapLayer& layer) { return Get(layer.Context(), &IRZContext::get_Solver); }

/// The kinds that have directions settings of their own are those whose routes the report can follow.
bool CheckLayerHasDirections(AnalysisMapLayer& layer, gp::Parameter& parameter) {
  if (!GetSolverKindTraits(layer.Kind()).directions_settings) {
    parameter.SetError(msg::kSolverNotSupported);
  } else if (CheckNetworkIsLocal(*layer.GetNetworkElement(), parameter) && !layer.GetNetworkElement()->directions) {
    parameter.SetError(msg::kNetworkHasNoDirections);
  }
  return !parameter.HasError();
}

/// Beside a database rather than in it. Without any workspace, paths lead from the current folder.
std::filesystem::path DefaultFolder(const gp::Environment& environment) {
  for (const std::wstring_view setting : {gp::kScratchWorkspaceSetting, gp::kWorkspaceSetting}) {
    const std::wstring path = environment.Setting(setting);
    if (!path.empty()) return EndsWithNoCase(path, L".lms") ? ToPath(path).parent_path() : ToPath(path);
  }
  return {};
}

/// The type of the report decides the extension, unless a style sheet makes the report.
void UpdateOutputFile(gp::Parameters& parameters, const gp::Environment& environment) {
  gp::Parameter& file = parameters[kFile];
  parameters[kFileType].enabled = parameters[kStyleSheet].IsEmpty();
  const std::optional<ReportFormat> format = parameters[kFileType].Choice(kReportFormats);
  file.domain = {};
  if (!parameters[kFileType].enabled || !format) return;
  file.domain.extensions = {std::wstring(format->extension)};
  std::filesystem::path path = ToPath(file.Text());
  // A folder alone, as "reports/" or ".", takes the report of the default name, which its extension cannot give.
  const bool names_folder =
      !path.empty() && (!path.has_filename() || path.filename() == "." || path.filename() == "..");
  if (path.empty() || names_folder) {
    path = (path.empty() ? DefaultFolder(environment) : path) /
           ToPath(parameters[kLayer].Text() + L"_Directions.").filename();
  }
  file.SetText(PathText(path.replace_extension(ToPath(format->extension))));
}

/// Where times decide the solution, as a fleet's schedule always does, they can only be reported in its impedance.
bool IsTimeAttributeFixed(IRZSolver* solver) {
  const auto kind = As<IRZSolverKind>(solver);
  return kind && Get(kind, &IRZSolverKind::get_TimesFollowImpedance);
}

/// Why a fleet has no paths to describe, as when it draws no lines; 0 when it has them, and for other kinds.
int32_t WhyNoFleetPaths(IRZSolver* solver) {
  const auto kind = As<IRZSolverKind>(solver);
  if (!kind || Get(kind, &IRZSolverKind::get_RouteFamily) != RouteFamily::kFleet) return 0;
  return Get(kind, &IRZSolverKind::get_NoTraversalReason);
}

void ResetTimeParameters(gp::Parameters& parameters, AnalysisMapLayer& layer) {
  const Ref<IRZSolver> solver = SolverOf(layer);
  const Ref<IRZContext> routes = RouteContextOf(layer);
  const auto agent =
      routes ? FindMember<Agent>(Get(routes, &IRZContext::get_Agents), kStreetDirectionsAgentName) : nullptr;
  parameters[kReportTime].Set(!agent || Get(agent, &Agent::get_DisplayTime));

  std::wstring name = Get(Require<IRZSolverDefinition>(solver), &IRZSolverDefinition::get_ImpedanceAttributeName);
  gp::Domain& choices = parameters[kTimeAttribute].domain;
  choices = {};
  if (IsTimeAttributeFixed(solver)) {
    choices.keywords = {name};
  } else {
    const Ref<NetworkDescription> network = layer.GetNetworkElement();
    for (const NetworkAttribute& attribute : network->attributes) {
      if (attribute.usage == AttributeUsage::kCost && IsTimeUnit(attribute.units))
        choices.keywords.push_back(attribute.name);
    }
    // The solver's own follows the travel mode, and the last report.
    const std::wstring own = Get(Require<SolverSettings>(solver), &SolverSettings::get_DirectionsTimeAttributeName);
    if (!own.empty()) name = own;
  }
  if (!choices.Find(name)) name = choices.keywords.empty() ? L"" : choices.keywords.front();
  parameters[kTimeAttribute].Set(name);
}

/// Gives the parameter the layer's setting, or else the fallback, if it is empty or to be reset.
void Propose(gp::Parameter& parameter, bool reset, std::wstring_view of_layer, std::wstring_view fallback) {
  if (reset || parameter.IsEmpty()) parameter.Set(of_layer.empty() ? fallback : of_layer);
}

void UpdateWording(gp::Parameters& parameters, AnalysisMapLayer& layer, IRZDirectionsEngine& engine, bool reset) {
  const Ref<SolverSettings> solver = Require<SolverSettings>(SolverOf(layer));
  Propose(parameters[kUnits], reset, LengthUnitsToKeyword(Get(solver, &SolverSettings::get_DirectionsLengthUnits)),
          LengthUnitsToKeyword(layer.GetNetworkElement()->directions->default_length_units));
  Propose(parameters[kStyle], reset, Get(solver, &SolverSettings::get_DirectionsStyle),
          Get(engine, &IRZDirectionsEngine::get_DefaultStyle));
  parameters[kStyle].domain.keywords = Get(engine, &IRZDirectionsEngine::get_SupportedStyles)->Items();

  // Any language may be asked for: the engine takes the nearest that it has.
  gp::Parameter& language = parameters[kLanguage];
  Propose(language, reset, Get(solver, &SolverSettings::get_DirectionsLanguage),
          Get(engine, &IRZDirectionsEngine::get_DefaultLanguage));
  language.domain.keywords = Get(engine, &IRZDirectionsEngine::get_SupportedLanguages)->Items();
  if (!language.domain.Find(language.Text())) language.domain.keywords.push_back(language.Text());
}

/// The value as its domain spells it.
std::wstring Spelling(const gp::Parameter& parameter) {
  const std::wstring text = CleanListEntry(parameter.Text());
  const std::wstring* keyword = parameter.domain.Find(text);
  return keyword ? *keyword : text;
}

/// Says whether the time attribute has changed, whose values a solve must first record.
bool ApplyToSolver(const gp::Parameters& parameters, SolverSettings& solver) {
  const std::wstring time = Spelling(parameters[kTimeAttribute]);
  const bool is_new_time = !time.empty() && time != Get(solver, &SolverSettings::get_DirectionsTimeAttributeName);
  if (is_new_time) Check(solver.put_DirectionsTimeAttributeName(time));
  if (const auto units = parameters[kUnits].Choice(kLengthUnitKeywords))
    Check(solver.put_DirectionsLengthUnits(*units));
  if (!parameters[kLanguage].IsEmpty()) Check(solver.put_DirectionsLanguage(Spelling(parameters[kLanguage])));
  if (!parameters[kStyle].IsEmpty()) Check(solver.put_DirectionsStyle(Spelling(parameters[kStyle])));
  return is_new_time;
}

/// Leaves the network as the layer's last solve did: with the values of the layer's attribute parameters. A restriction
/// that the solve only avoided would otherwise count as prohibited, and the report would not tell where it is
/// traversed.
void ApplyParameterValuesOfLastSolve(AnalysisMapLayer& layer, IRZSolver& solver) {
  const Ref<NetworkDataset> network = Get(layer.Context(), &IRZContext::get_NetworkDataset);
  const auto definition = Require<IRZSolverDefinitionImpl>(&solver);
  if (network)
    network->SetParameterValues(
        ParameterValuesOf(Get(definition, &IRZSolverDefinitionImpl::get_AttributeParameterValues)));
}

/// Saves the layer's directions settings and its solve once the report is written, and before it takes its place: a run
/// whose save fails, as when another command changed the layer meanwhile, leaves no report, and one whose report cannot
/// be written leaves the layer as it was.
void SaveLayerSettings(gp::Execution& run) {
  carto::Map& map = run.environment.GetMap();
  if (map.IsWritable()) return run.environment.SaveMap();
  map.LeaveUnsaved();
  run.messages.AddWarning(L"The project cannot be written, so the layer keeps its earlier directions settings.");
}

}  // namespace

IRZDirectionsEngine& GPRZDirections::Engine() {
  if (!engine_) engine_ = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  return *engine_;
}

gp::Parameters GPRZDirections::ParameterInfo() const {
  const std::vector styles{kDesktopDirectionsStyle, kNavigationDirectionsStyle, kCampusDirectionsStyle};
  gp::Parameter report_units{kUnits, Message::ReportUnitsParameter,      gp::StringType(), gp::kRequired,
                             L"",    gp::KeywordsOf(kLengthUnitKeywords)};
  report_units.note = Message::ReportUnitsNote;
  return {
      MakeEditedLayerParameter(),
      {kFileType, Message::FileTypeParameter, gp::StringType(), gp::kRequired, L"XML", gp::KeywordsOf(kReportFormats)},
      {kFile, Message::DirectionsFileParameter, gp::FileType(), gp::kRequiredOutput},
      std::move(report_units),
      {kReportTime, Message::ReportTimeParameter, gp::BooleanType(), gp::kOptional, L"REPORT_TIME",
       gp::MakeBooleanDomain(L"REPORT_TIME", L"NO_REPORT_TIME")},
      {kTimeAttribute, Message::ReportTimeAttributeParameter, gp::StringType(), gp::kOptional},
      {kLanguage, Message::LanguageParameter, gp::StringType(), gp::kOptional},
      {kStyle, Message::StyleNameParameter, gp::StringType(), gp::kOptional, L"",
       gp::Keywords({styles.begin(), styles.end()})},
      {kStyleSheet, Message::StylesheetParameter, gp::FileType(), gp::kOptional, L"", {.extensions = {L"xsl"}}},
      MakeModifiedLayerParameter(),
  };
}

void GPRZDirections::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  const Ref<AnalysisMapLayer> layer = ValidateLayerParameter(parameters, parameters.IndexOf(kLayer), environment);
  if (!layer || !CheckLayerHasDirections(*layer, parameters[kLayer])) return;
  const bool is_new_layer = update_values && !parameters[kLayer].validated;
  parameters[kOutput].CopyValue(parameters[kLayer]);
  UpdateOutputFile(parameters, environment);
  if (is_new_layer) ResetTimeParameters(parameters, *layer);
  // A name quoted as the entry of a list, or with blanks around it, stands for the attribute of that name.
  if (gp::Parameter& time = parameters[kTimeAttribute];
      !time.IsEmpty() && time.domain.Find(CleanListEntry(time.Text())))
    time.Set(Spelling(time));
  parameters[kTimeAttribute].enabled = parameters[kReportTime].Bool();
  UpdateWording(parameters, *layer, Engine(), is_new_layer);
  ValidateIntoMessages(parameters, environment);
}

void GPRZDirections::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<AnalysisMapLayer> layer = RequireAnalysisLayer(*parameters[kLayer].value, run.environment);
  const Ref<IRZSolver> solver = SolverOf(*layer);
  if (const int32_t reason = WhyNoFleetPaths(solver)) {
    run.messages.Add(gp::Error(reason));
    throw gp::ToolError(gp::Error(msg::kCannotGenerateDirections), E_INVALIDARG);
  }
  const bool is_solved = RestoreLayerResult(*layer);
  const bool solves_again = ApplyToSolver(parameters, *Require<SolverSettings>(solver)) || !is_solved;
  if (solves_again) {
    Check(SolveLayerInEditSession(*layer, *parameters[kOutput].value, run));
  } else {
    ApplyParameterValuesOfLastSolve(*layer, *solver);
  }

  AfterSolvingAgain(*layer, solves_again, [&] {
    // The description of the report below tells what the engine says of these routes.
    if (solves_again) (void)RewriteDirectionsClasses(*layer, Engine(), run);
    const auto directions = Create<IRZStreetDirectionsContainer>(CLSID_RZStreetDirectionsContainer);
    const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
    Check(output->putref_StreetDirectionsContainer(directions));
    Check(output->put_ReportTimes(parameters[kReportTime].Bool()));
    ExplainFailure(run.messages, msg::kCannotGenerateDirections, [&] {
      Check(Engine().GenerateContextDirections(CollectSelectedRoutes(*layer), &layer->Context(), &run.track_cancel,
                                               output, &run.messages));
    });

    const std::filesystem::path style_sheet = parameters[kStyleSheet].IsEmpty()
                                                  ? parameters[kFileType].Choice(kReportFormats).value().StyleSheet()
                                                  : ToPath(parameters[kStyleSheet].Text());
    WriteDirectionsReport(*directions, style_sheet, ToPath(parameters[kFile].Text()), run.messages,
                          [&] { SaveLayerSettings(run); });
  });
  parameters[kOutput].value = gp::MakeLayerValue(*layer);
}

}  // namespace kovu
