#include "travexor/scripting/solver_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/cartography/map.h"
#include "platform/framework/arrays.h"
#include "platform/framework/clone.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/json.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geodesic.h"
#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/tool.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/network_dataset.h"
#include "platform/network/travel_mode.h"
#include "platform/store/cursor.h"
#include "platform/store/memory/in_memory_class_base.h"
#include "platform/store/name_rules.h"
#include "travexor/base/walking.h"
#include "travexor/context/class_helper.h"
#include "travexor/context/class_locators.h"
#include "travexor/context/class_table.h"
#include "travexor/context/errors.h"
#include "travexor/context/messages.h"
#include "travexor/context/named_set.h"
#include "travexor/gptools/analysis/editing/location_field_mappings.h"
#include "travexor/gptools/analysis/solve/service_request.h"
#include "travexor/gptools/analysis/solve/service_solve.h"
#include "travexor/gptools/helpers/extra_input_fields.h"
#include "travexor/gptools/helpers/field_mappings_helper.h"
#include "travexor/gptools/helpers/mappable_fields.h"
#include "travexor/gptools/helpers/network_checks.h"
#include "travexor/gptools/helpers/routing_services.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_network_reader.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/scripting/catalog_path.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/locating/class_field_map.h"
#include "travexor/locating/class_loader.h"
#include "travexor/locating/field_map_text.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/words.h"
#include "travexor/scripting/cursors/insert_cursor.h"
#include "travexor/scripting/input_field_mapping.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/result_object.h"
#include "travexor/scripting/search_sources.h"
#include "travexor/solvers/framework/context_classes.h"

namespace kovu {
namespace {

constexpr double kNewContextTolerance = 5000;  // meters
constexpr HRESULT kRowLimitExceeded = static_cast<HRESULT>(0x80045123);
/// A build hash that no build has, so that the next solve locates the inputs again.
constexpr int32_t kLocateAgain = 1;

constexpr std::wstring_view kServiceHasNoSearchSources =
    L"searchSources and searchQuery are not supported on the service used as the network data source.";

/// The field types that services take from 11.2 on, by their codes and their words.
constexpr double kServiceRestVersionOfNewerFieldTypes = 11.2;
constexpr std::pair<int32_t, std::wstring_view> kNewerFieldTypes[] = {
    {10, L"GUID"}, {13, L"BIGINTEGER"}, {14, L"DATEONLY"}, {15, L"TIMEONLY"}, {16, L"TIMESTAMPOFFSET"},
};

/// The word of a field type that services take only from 11.2 on; empty for the types that every service takes.
std::wstring_view NewerFieldTypeWord(int32_t type) {
  const auto newer = std::ranges::find(kNewerFieldTypes, type, &std::pair<int32_t, std::wstring_view>::first);
  return newer == std::end(kNewerFieldTypes) ? std::wstring_view() : newer->second;
}

bool IsScriptTimeUnit(Units units) { return IsTimeUnit(units); }
bool IsScriptDistanceUnit(Units units) {
  return units == Units::kFeet || units == Units::kYards || units == Units::kMiles || units == Units::kNauticalMiles ||
         units == Units::kMeters || units == Units::kKilometers;
}
bool IsToleranceUnit(Units units) { return static_cast<int32_t>(units) >= 1 && static_cast<int32_t>(units) <= 19; }
bool IsLineOrPolygonBarriers(std::wstring_view class_name) {
  return EqualsNoCase(class_name, L"PolylineBarriers") || EqualsNoCase(class_name, L"PolygonBarriers");
}
/// Line and polygon barriers scale the streets that they cover; the other classes add to their costs.
AttrFieldsHold AttrFieldsOf(std::wstring_view class_name) {
  return IsLineOrPolygonBarriers(class_name) ? AttrFieldsHold::kFactors : AttrFieldsHold::kAmounts;
}

bool IsWebAddress(std::wstring_view text) {
  return StartsWithNoCase(text, L"https://") || StartsWithNoCase(text, L"http://");
}

/// Where a routing service is reached: its helper service, or else its portal.
std::wstring DataSourceAddress(const ServiceNetworkDescription& service) {
  return service.service_url.empty() ? service.portal_url : service.service_url;
}

[[noreturn]] void FailWith(std::wstring text) { throw HrException(E_FAIL, std::move(text)); }

void CheckSearchTolerance(double tolerance) {
  if (tolerance < 0) FailWith(Message::NegativeTolerance());
  // No locate settings could carry a tolerance that is no number, or infinite: they would be written and not read.
  if (!std::isfinite(tolerance)) FailWith(Message::ValueNotFinite());
}

/// A field that a script may add to an input class: of a type that it can name, but no blob.
bool IsScriptFieldType(int32_t type) {
  return type != static_cast<int32_t>(FieldType::kBlob) && std::ranges::any_of(FieldTypeNames, [&](const auto& name) {
           return static_cast<int32_t>(name.value) == type;
         });
}

/// The refusal of a field name that the class's workspace would change, or that a script gives twice.
std::wstring InvalidFieldName(std::wstring_view name) { return Format(L"Invalid field name: \"{}\"", name); }

/// Why the class cannot take a copy of a field of the input as it is; empty when it can. The class's own workspace, not
/// the input's, says which names it takes.
std::wstring RefusalOfInputField(const Table& target, const Field& field) {
  if (!IsScriptFieldType(static_cast<int32_t>(field.type)))
    return Message::InvalidFieldType(std::wstring(KeywordOf(FieldTypeNames, field.type)));
  if (ValidFieldName(field.name, target.GetWorkspace().get()) != field.name) return InvalidFieldName(field.name);
  return {};
}

/// The field of a script's description, whose default is turned into the field's type. Fails for a name that the
/// class has already, a type that a script cannot add or that the service does not take, or a default that does not
/// turn into it.
Field ScriptField(const Table& table, const InputFieldDescription& description, bool older_types_only) {
  if (table.FindField(description.name) >= 0) FailWith(Message::FieldAlreadyExists(description.name));
  if (!IsScriptFieldType(description.type)) {
    const std::wstring_view word = KeywordOf(FieldTypeNames, static_cast<FieldType>(description.type));
    FailWith(Message::InvalidFieldType(word.empty() ? std::to_wstring(description.type) : std::wstring(word)));
  }
  // Named by the word that a script gives, where the candidate fields' refusal names the type's keyword.
  if (older_types_only && !NewerFieldTypeWord(description.type).empty()) {
    FailWith(Message::FieldTypeNotOnService(KeywordOf(FieldTypeNames, static_cast<FieldType>(description.type))));
  }
  const auto type = static_cast<FieldType>(description.type);
  // Only a text has a length, and a Guid is given none of the defaults that a script could write.
  Field field{.name = description.name,
              .type = type,
              .length = type == FieldType::kString ? description.length : 0,
              .default_value = type == FieldType::kGuid ? Variant() : description.default_value,
              .alias = description.alias};
  // A type whose values are objects of their own keeps its default as it comes.
  if (const VarType value_type = field.ValueType(); value_type != VT_UNKNOWN && field.default_value.HasValue() &&
                                                    Failed(field.default_value.TryChangeType(value_type))) {
    FailWith(Format(L"Invalid field default: \"{}\"", description.default_value.TryString().value_or(L"")));
  }
  return field;
}

/// The text of the last error among the messages; empty when there is none.
std::wstring LastErrorText(const Messages& messages) {
  const std::vector<GPMessage> all = messages.All();
  for (auto message = all.rbegin(); message != all.rend(); ++message)
    if (message->severity == Severity::kError) return message->text;
  return {};
}

/// Whether the class's text field `to` takes its values from a text field of the input meant for longer texts. An input
/// field whose length is not known, as in a CSV file, is not.
bool TakesLongerInputTexts(const Fields& fields, int to, const Fields& sources, const FieldMapEntry& entry) {
  if (to < 0 || fields[to].type != FieldType::kString || fields[to].length <= 0) return false;
  const int from = entry.mapped_field.empty() ? -1 : sources.Find(entry.mapped_field);
  return from >= 0 && sources[from].type == FieldType::kString && fields[to].length < sources[from].length;
}

void WarnOfLongerTexts(std::wstring_view class_name, const Field& field, Messages& messages) {
  messages.Add(gp::Warning(gp::msg::kLoadedTextsLonger, field.length, Format(L"[{}:{}]", class_name, field.name)));
}

/// Warns (30194) of each text field of the class that takes its values from a text field of the input meant for longer
/// texts.
void WarnOfLongerInputTexts(std::wstring_view class_name, const Table& target, const Table& input,
                            const RZClassFieldMap& map, Messages& messages) {
  const Fields& fields = *target.GetFields();
  for (const FieldMapEntry& entry : map.Entries()) {
    const int to = fields.Find(entry.field);
    if (TakesLongerInputTexts(fields, to, *input.GetFields(), entry))
      WarnOfLongerTexts(class_name, fields[to], messages);
  }
}

/// Warns (30194) of each text field that the load cut where its mapping's default, a longer text, stood in for a row's
/// value, once for the load; a field already warned of for its input field is not warned of again. A default that no
/// row took is cut nowhere, and is not warned of.
void WarnOfLongerMappedDefaults(std::wstring_view class_name, const Table& target, const Table& input,
                                const RZClassFieldMap& map, const std::vector<std::wstring>& cut_fields,
                                Messages& messages) {
  const Fields& fields = *target.GetFields();
  for (const FieldMapEntry& entry : map.Entries()) {
    const int to = fields.Find(entry.field);
    if (to < 0 || fields[to].type != FieldType::kString || fields[to].length <= 0) continue;
    if (!entry.default_value.IsText() || std::ssize(entry.default_value.Text()) <= fields[to].length) continue;
    if (TakesLongerInputTexts(fields, to, *input.GetFields(), entry)) continue;
    if (std::ranges::any_of(cut_fields, [&](const std::wstring& cut) { return EqualsNoCase(cut, fields[to].name); }))
      WarnOfLongerTexts(class_name, fields[to], messages);
  }
}

/// The largest ID of the rows of `table`, or -1 when it has none. A store need not give its rows in the order of their
/// IDs.
int64_t LargestId(Table& table) {
  const std::vector<int64_t> ids = table.SelectIds();
  return ids.empty() ? -1 : std::ranges::max(ids);
}

/// The run that `table` gives new IDs from; none for a table that is not in memory.
std::shared_ptr<const memory::IdRun> IdRunOf(Table& table) {
  const Ref<InMemoryClassBase> in_memory = As<InMemoryClassBase>(&table);
  return in_memory ? in_memory->CurrentIdRun() : nullptr;
}

}  // namespace

// Settings

HRESULT GPRZSolverBase::get_AccumulateAttributeNames(Ref<StringArray>* names) {
  if (!definition_) return E_UNEXPECTED;
  return definition_->get_AccumulateAttributeNames(names);
}

HRESULT GPRZSolverBase::put_AccumulateAttributeNames(StringArray* names) {
  if (!definition_) return E_UNEXPECTED;
  if (!IsTaskParameterSupported(L"Accumulate_Attributes"))
    return Guard([] { FailWith(gp::Warning(gp::msg::kServiceIgnoresAccumulation).text); });
  // A copy: the script may go on changing its array.
  Ref<StringArray> copy = names ? Make<StringArray>(names->Items()) : Make<StringArray>();
  // Only a list that the solver takes goes to the results and to the solver of a later Initialize.
  const HRESULT taken = definition_->put_AccumulateAttributeNames(copy);
  if (Succeeded(taken)) accumulate_names_ = copy;
  return taken;
}

HRESULT GPRZSolverBase::get_NetworkDataSource(Ref<IGPRZCatalogPath>* path) {
  if (!path) return E_POINTER;
  return Guard([&] {
    if (!network_ && !service_) throw HrException(E_UNEXPECTED);
    const Ref<IGPRZCatalogPath> catalog_path = Create<IGPRZCatalogPath>(CLSID_GPRZCatalogPath);
    if (!catalog_path) throw HrException(E_UNEXPECTED);
    Check(catalog_path->put_CatalogPath(network_ ? network_->CatalogPath() : DataSourceAddress(*service_)));
    *path = catalog_path;
  });
}

HRESULT GPRZSolverBase::get_OverridesJson(std::wstring* json) {
  if (!json) return E_POINTER;
  return Guard([&] {
    json->clear();
    const auto overrides = As<IRZSolverOverrides>(solver_);
    if (!overrides) return;
    const Ref<PropertySet> set = Get(overrides, &IRZSolverOverrides::get_SolverOverrides);
    if (!set) return;
    Json object = Json::Object();
    for (const auto& [name, value] : *set) object.Set(name, ToJson(value));
    *json = object.ToString();
  });
}

HRESULT GPRZSolverBase::put_OverridesJson(std::wstring_view json) {
  const auto overrides = As<IRZSolverOverrides>(solver_);
  if (!overrides) return E_UNEXPECTED;
  return Guard([&] {
    const Ref<PropertySet> set = Make<PropertySet>();
    // Text that is no JSON object, such as an array, gives no members and so leaves the set empty.
    if (const std::optional<Json> parsed = Json::TryParse(json); parsed && parsed->IsObject()) {
      for (const auto& [name, value] : parsed->members()) set->SetProperty(name, VariantFromJson(value));
    }
    Check(overrides->put_SolverOverrides(set));
  });
}

HRESULT GPRZSolverBase::get_TimeOfDay(Variant* time) {
  if (!time) return E_POINTER;
  *time = Variant();
  const auto settings = As<IRZTimeAwareSolverSettings>(solver_);
  if (!settings) return S_FALSE;
  return Guard([&] {
    if (Get(settings, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage) == TimeOfDayUsage::kNotUsed) return S_FALSE;
    *time = OleDate{Get(settings, &IRZTimeAwareSolverSettings::get_TimeOfDay)};
    return S_OK;
  });
}

HRESULT GPRZSolverBase::put_TimeOfDay(const Variant& time) {
  const auto settings = As<IRZTimeAwareSolverSettings>(solver_);
  if (!settings) return S_FALSE;
  return Guard([&] {
    if (!time.HasValue()) {
      Check(settings->put_TimeOfDayUsage(TimeOfDayUsage::kNotUsed));
      Check(settings->put_TimeOfDay(0));
      return;
    }
    const double days = time.ToDate().days;
    const TimeOfDayUsage usage = Get(settings, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage);
    Check(settings->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
    if (const HRESULT refused = settings->put_TimeOfDay(days); Failed(refused)) {
      // A time that the solver refuses leaves the analysis with the time of day that it had, or without one.
      {
        const PreserveErrorInfo preserved;
        (void)settings->put_TimeOfDayUsage(usage);
      }
      Check(refused);
    }
  });
}

HRESULT GPRZSolverBase::get_TimeZoneForTimeOfDay(int32_t* zone) {
  if (!zone) return E_POINTER;
  const auto settings = As<IRZTimeAwareSolverSettings>(solver_);
  if (!settings) return E_UNEXPECTED;
  return Guard([&] { *zone = Get(settings, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC) ? 1 : 0; });
}

HRESULT GPRZSolverBase::put_TimeZoneForTimeOfDay(int32_t zone) {
  if (zone != 0 && zone != 1) return E_INVALIDARG;
  const auto settings = As<IRZTimeAwareSolverSettings>(solver_);
  if (!settings) return E_UNEXPECTED;
  return settings->put_TimeOfDayIsUTC(zone == 1);
}

HRESULT GPRZSolverBase::put_TimeUnits(Units units) {
  if (!IsScriptTimeUnit(units)) return E_INVALIDARG;
  time_units_ = units;
  return S_OK;
}

HRESULT GPRZSolverBase::put_DistanceUnits(Units units) {
  if (!IsScriptDistanceUnit(units)) return E_INVALIDARG;
  distance_units_ = units;
  return S_OK;
}

HRESULT GPRZSolverBase::put_IgnoreInvalidLocations(bool ignore) {
  if (!definition_) return E_UNEXPECTED;
  if (!ignore && !IsTaskParameterSupported(L"Ignore_Invalid_Locations"))
    return Guard([] { FailWith(Message::ServiceKeepsInvalidLocations()); });
  return definition_->put_IgnoreInvalidLocations(ignore);
}

HRESULT GPRZSolverBase::PutIgnoreInvalidOrderLocations(bool ignore) {
  if (!definition_) return E_UNEXPECTED;
  if (ignore && !IsTaskParameterSupported(L"ignore_invalid_order_locations"))
    return Guard([] { FailWith(Message::ServiceKeepsInvalidLocations()); });
  return definition_->put_IgnoreInvalidLocations(ignore);
}

HRESULT GPRZSolverBase::get_IgnoreInvalidLocations(bool* ignore) {
  if (!definition_) return E_UNEXPECTED;
  return definition_->get_IgnoreInvalidLocations(ignore);
}

HRESULT GPRZSolverBase::get_ServiceTaskNames(std::wstring* helper_name, std::wstring* task_name) {
  if (!helper_name || !task_name) return E_POINTER;
  return Guard([&] {
    *helper_name = GetServiceHelperName();
    *task_name = GetServiceTaskName();
  });
}

// Travel modes

HRESULT GPRZSolverBase::get_TravelMode(Ref<TravelMode>* mode) {
  if (!mode) return E_POINTER;
  *mode = travel_mode_;
  return travel_mode_ ? S_OK : S_FALSE;
}

const TravelMode& GPRZSolverBase::RequireTravelMode() const {
  if (!travel_mode_) throw HrException(E_UNEXPECTED, Message::NetworkHasNoTravelModes());
  return *travel_mode_;
}

void GPRZSolverBase::ChooseTravelMode(const TravelMode& mode) {
  CheckTravelMode(mode);
  SelectTravelMode(mode);
}

void GPRZSolverBase::SelectTravelMode(const TravelMode& mode) {
  if (network_ || service_) {
    if (const std::optional<std::wstring> problem = mode.ProblemOn(schema())) FailWith(*problem);
  }
  travel_mode_ = Make<TravelMode>(mode.settings());
  if (context_) {
    if (const auto applier = As<IRZSolverTravelModeDefinition>(solver_)) {
      Check(applier->ApplyTravelMode(context_, travel_mode_));
    }
  }
}

HRESULT GPRZSolverBase::putref_TravelMode(TravelMode* mode) {
  if (!mode) return E_POINTER;
  return Guard([&] { ChooseTravelMode(*mode); });
}

HRESULT GPRZSolverBase::put_TravelModeName(std::wstring_view name) {
  return Guard([&] {
    if (network_ || service_) {
      for (const TravelModeSettings& mode : schema().travel_modes) {
        if (EqualsNoCase(mode.name, name)) return ChooseTravelMode(TravelMode(mode));
      }
    }
    // A mode in JSON that cannot be read is told of with what is wrong with it.
    std::wstring refusal = Message::InvalidTravelModeName(name);
    if (const std::optional<Json> json = Json::TryParse(name); json && json->IsObject()) {
      TravelMode mode;
      bool read = true;
      try {
        mode.DeserializeJSON(*json, nullptr);
      } catch (const HrException& failure) {
        read = false;
        if (!failure.GetErrorDescription().empty()) refusal += L". " + failure.GetErrorDescription();
      }
      if (read) return ChooseTravelMode(mode);
    }
    throw HrException(E_INVALIDARG, refusal);
  });
}

// Binding

HRESULT GPRZSolverBase::Initialize(IUnknown* source, PropertySet* environment, PropertySet* connection) {
  return Guard([&] {
    if (!source) throw HrException(E_INVALIDARG);
    environment_ = environment;
    solver_ = CreateSolver();
    definition_ = As<IRZSolverDefinition>(solver_);
    if (!solver_ || !definition_) throw HrException(E_UNEXPECTED);
    travel_mode_ = nullptr;
    service_task_.reset();
    // What earlier loads warned of goes with the next solve while their rows stay, as they do in the object's own
    // context. Any other source starts the analysis anew, in other classes.
    if (!context_ || As<IRZContext>(source).get() != context_.get()) {
      pending_messages_->Clear();
      load_warnings_.clear();
    }
    BindSource(source);
    if (from_context_) AdoptContextSolver();
    allow_save_layer_file_ = true;
    if (schema().travel_modes.empty() && !from_context_) FailWith(Message::NetworkHasNoTravelModes());
    CreateContext();
    // The network's default travel mode, or else its first.
    const auto& modes = schema().travel_modes;
    if (!modes.empty()) {
      const auto named = std::ranges::find_if(
          modes, [&](const TravelModeSettings& mode) { return EqualsNoCase(mode.name, schema().default_travel_mode); });
      SelectTravelMode(TravelMode(named != modes.end() ? *named : modes.front()));
    }
    Check(put_IgnoreInvalidLocations(true));
    Check(put_SearchToleranceUnits(Units::kMeters));
    Check(put_SearchTolerance(kNewContextTolerance));
    if (accumulate_names_) Check(definition_->put_AccumulateAttributeNames(accumulate_names_));
    SetAnalysisDefaults();
    // The defaults above are the object's own; from here on, settings that the service's task lacks are refused.
    if (service_) {
      service_task_ = ConnectRoutingService(
          *service_, {GetServiceTaskName(), GetServiceHelperName(), Get(solver_, &IRZSolver::get_Name)}, connection);
    }
  });
}

bool GPRZSolverBase::IsTaskParameterSupported(std::wstring_view name) const {
  return !service_task_ || service_task_->HasParameter(name);
}

void GPRZSolverBase::RequireServiceLocateSettings() const {
  if (!IsTaskParameterSupported(L"Locate_Settings")) FailWith(Message::ServiceHasNoLocateSettings());
}

double GPRZSolverBase::GetServiceRestVersion() const { return service_task_ ? service_task_->rest_version : 0; }

bool GPRZSolverBase::TakesOnlyOlderFieldTypes() const {
  return service_task_ && GetServiceRestVersion() < kServiceRestVersionOfNewerFieldTypes;
}

void GPRZSolverBase::CheckCandidateFieldTypes(const Fields& candidates) const {
  if (!TakesOnlyOlderFieldTypes()) return;
  for (const Field& field : candidates) {
    if (const std::wstring_view newer = NewerFieldTypeWord(static_cast<int32_t>(field.type)); !newer.empty()) {
      FailWith(Message::CandidateFieldTypeNotOnService(field.name, newer));
    }
  }
}

void GPRZSolverBase::BindSource(IUnknown* source) {
  service_ = nullptr;
  if (const auto context = As<IRZContext>(source)) {
    context_ = context;
    network_ = Get(context, &IRZContext::get_NetworkDataset);
    from_context_ = true;
  } else if (const auto network = As<NetworkDataset>(source)) {
    network_ = network;
    context_ = nullptr;
    from_context_ = false;
  } else if (const auto service = As<ServiceNetworkDescription>(source)) {
    // A routing service: the analysis is made here and solved there.
    if (DataSourceAddress(*service).empty()) throw HrException(E_UNEXPECTED);
    service_ = service;
    WarnOfLeftOutTravelModeSettings();
    network_ = nullptr;
    context_ = nullptr;
    from_context_ = false;
    return;
  } else if (const auto path = As<IGPRZCatalogPath>(source)) {
    // The address of a portal, whose routing utilities describe the network of the analysis's service.
    const std::wstring portal = Get(path, &IGPRZCatalogPath::get_CatalogPath).value_or(L"");
    if (!IsWebAddress(portal)) throw HrException(E_UNEXPECTED);
    const std::wstring helper = GetServiceHelperName();
    if (helper.empty() || !GetRoutingServiceGPServerUrl(portal, helper).has_value())
      FailWith(Message::PortalWithoutWebTool(ShownAddress(portal), Get(solver_, &IRZSolver::get_Name)));
    service_ = DescribeServiceNetwork(portal, helper, GetServiceTaskName());
    WarnOfLeftOutTravelModeSettings();
    network_ = nullptr;
    context_ = nullptr;
    from_context_ = false;
    return;
  } else {
    throw HrException(E_INVALIDARG);
  }
  if (!network_) throw HrException(E_UNEXPECTED);
}

void GPRZSolverBase::WarnOfLeftOutTravelModeSettings() {
  // The first solve says what of the service's travel modes cannot be used, as a new layer on it does.
  for (const GPMessage& warning : service_->left_out_settings) pending_messages_->Add(warning);
}

const NetworkSchema& GPRZSolverBase::schema() const {
  if (service_) return service_->schema();
  if (!network_) throw HrException(E_UNEXPECTED);
  return network_->schema();
}

void GPRZSolverBase::AdoptContextSolver() {
  // A context is solved by its own solver; one of another analysis cannot serve this object.
  const Ref<IRZSolver> own = Get(context_, &IRZContext::get_Solver);
  if (!own) return;
  if (ClassOf(own) != ClassOf(solver_)) throw HrException(E_INVALIDARG);
  solver_ = own;
  definition_ = As<IRZSolverDefinition>(solver_);
  if (!definition_) throw HrException(E_UNEXPECTED);
}

void GPRZSolverBase::CreateContext() {
  if (from_context_) return;
  context_ = Get(solver_, &IRZSolver::CreateContext, service_ ? service_ : network_->Describe(), GetClassName());
  if (network_) Check(Require<IRZContextEdit>(context_)->Bind(network_, nullptr));
  // The classes are new: earlier loads no longer stand for any row.
  input_oids_.clear();
  Check(Locator().put_SnapToleranceUnits(Units::kMeters));
  Check(Locator().put_SnapTolerance(kNewContextTolerance));
  if (const auto settings = As<IRZTimeAwareSolverSettings>(solver_)) {
    Check(settings->put_TimeOfDayUsage(TimeOfDayUsage::kNotUsed));
    Check(settings->put_TimeOfDay(0));
  }
}

void GPRZSolverBase::RequireInitialized() const {
  if (!solver_ || !context_) throw HrException(E_FAIL);
}

IRZLocatorDefinition& GPRZSolverBase::Locator() const {
  if (!context_) throw HrException(E_UNEXPECTED);
  const auto locator = As<IRZLocatorDefinition>(Get(context_, &IRZContext::get_Locator));
  if (!locator) throw HrException(E_UNEXPECTED);
  return *locator;
}

void GPRZSolverBase::MarkSolverStateChanged() const {
  // A solve locates the inputs again unless the inputs were never located (hash 0).
  if (definition_ && Get(definition_, &IRZSolverDefinition::get_NetworkBuildHash) != 0) {
    Check(definition_->put_NetworkBuildHash(kLocateAgain));
  }
}

// Locate settings

HRESULT GPRZSolverBase::get_SearchTolerance(double* tolerance) {
  if (!tolerance) return E_POINTER;
  return Guard([&] { Check(Locator().get_MaxSnapTolerance(tolerance)); });
}

HRESULT GPRZSolverBase::put_SearchTolerance(double tolerance) {
  return Guard([&] {
    IRZLocatorDefinition& locator = Locator();
    RequireServiceLocateSettings();
    CheckSearchTolerance(tolerance);
    MarkSolverStateChanged();
    Check(locator.put_MaxSnapTolerance(tolerance));
    Check(locator.put_SnapTolerance(0));
  });
}

HRESULT GPRZSolverBase::get_SearchToleranceUnits(Units* units) {
  if (!units) return E_POINTER;
  return Guard([&] { Check(Locator().get_SnapToleranceUnits(units)); });
}

HRESULT GPRZSolverBase::put_SearchToleranceUnits(Units units) {
  return Guard([&] {
    IRZLocatorDefinition& locator = Locator();
    RequireServiceLocateSettings();
    if (!IsToleranceUnit(units)) FailWith(Message::ToleranceUnitsNotDistance());
    MarkSolverStateChanged();
    Check(locator.put_SnapToleranceUnits(units));
  });
}

HRESULT GPRZSolverBase::put_AllowAutoRelocate(bool allow) {
  return Guard([&] {
    IRZLocatorDefinition& locator = Locator();
    RequireServiceLocateSettings();
    MarkSolverStateChanged();
    Check(locator.put_AllowAutoRelocate(allow));
  });
}

HRESULT GPRZSolverBase::get_AllowAutoRelocate(bool* allow) {
  if (!allow) return E_POINTER;
  *allow = true;
  return Guard([&] { Check(Locator().get_AllowAutoRelocate(allow)); });
}

HRESULT GPRZSolverBase::get_SearchQuery(Ref<gp::ValueTable>* query) {
  if (!query) return E_POINTER;
  return Guard([&] { *query = SourcesTable(DefaultLocator(), false); });
}

HRESULT GPRZSolverBase::get_SearchSources(Ref<gp::ValueTable>* sources) {
  if (!sources) return E_POINTER;
  return Guard([&] { *sources = SourcesTable(DefaultLocator(), true); });
}

HRESULT GPRZSolverBase::put_SearchQuery(gp::ValueTable* query) {
  if (!query) return E_INVALIDARG;
  return Guard([&] { SetSources(*query, SourcesUse::kQueriesOnly); });
}

HRESULT GPRZSolverBase::put_SearchSources(gp::ValueTable* sources) {
  if (!sources) return E_INVALIDARG;
  return Guard([&] { SetSources(*sources, SourcesUse::kSearchedAndQueries); });
}

IRZLocator& GPRZSolverBase::DefaultLocator() const {
  if (!context_) throw HrException(E_UNEXPECTED);
  const Ref<IRZLocator> locator = Get(context_, &IRZContext::get_Locator);
  if (!locator) throw HrException(E_UNEXPECTED);
  return *locator;
}

void GPRZSolverBase::SetSources(const gp::ValueTable& table, SourcesUse use) {
  IRZLocator& locator = DefaultLocator();
  RequireServiceLocateSettings();
  // A service names the sources it locates on only where it describes their fields.
  if (service_ && !GetServiceLocateSettingsDefaults(*service_).has_schema)
    FailWith(std::wstring(kServiceHasNoSearchSources));
  const bool sources = use == SourcesUse::kSearchedAndQueries;
  ValidateSourcesTable(locator, table, sources);
  // One analysis chooses its sources one way or the other, not both.
  if (sources ? search_query_set_ : search_sources_set_) FailWith(Message::SearchSourcesSupersedeQuery());
  (sources ? search_sources_set_ : search_query_set_) = true;
  MarkSolverStateChanged();
  ApplySourcesTable(locator, table, !sources);
}

HRESULT GPRZSolverBase::put_LocateSettingsJson(std::wstring_view json) {
  if (json.empty()) return E_INVALIDARG;
  if (!context_) return E_UNEXPECTED;
  return Guard([&] {
    RequireServiceLocateSettings();
    const std::optional<Json> settings = Json::TryParse(json);
    if (!settings) FailWith(Message::UnexpectedLocateSettingsError());
    // The context takes a null document for no settings at all; a script's text must give them.
    if (settings->IsNull()) FailWith(Message::LocateKeyMissing(L"default"));
    // The overrides made so far become class locators, which the settings then change or remove.
    ApplyLocateOverrides();
    try {
      Check(Require<IRZContextImpl>(context_)->PutLocateSettingsJSON(*settings, false));
    } catch (const HrException& failure) {
      static constexpr HRESULT kExplained[] = {context_error::kLocateKeyMissing, context_error::kLocateValueInvalid,
                                               context_error::kSourceNamesNotValid, context_error::kNoSourceToLocateOn};
      // A script is told the unknown source between quotes, as the search sources tell theirs.
      const std::wstring unknown_prefix = Message::SourceNamesNotValid(L"");
      const std::wstring description = failure.GetErrorDescription();
      if (failure.Code() == context_error::kSourceNamesNotValid && description.starts_with(unknown_prefix))
        FailWith(Message::SourceNamesNotValid(L"\"" + description.substr(unknown_prefix.size()) + L"\""));
      if (std::ranges::find(kExplained, failure.Code()) != std::end(kExplained)) FailWith(description);
      FailWith(Message::UnexpectedLocateSettingsError());
    }
    locate_overrides_.clear();
    for (ClassLocator& entry : ListClassLocators(Get(context_, &IRZContext::get_ClassLocators))) {
      if (entry.locator) locate_overrides_[entry.class_name] = {.locator = std::move(entry.locator)};
    }
    MarkSolverStateChanged();
  });
}

HRESULT GPRZSolverBase::get_LocateSettingsJson(std::wstring* json) {
  if (!json) return E_POINTER;
  if (!context_) return E_UNEXPECTED;
  return Guard([&] {
    ApplyLocateOverrides();
    *json = Get(Require<IRZContextImpl>(context_), &IRZContextImpl::GetLocateSettingsJSON, false).ToString();
  });
}

HRESULT GPRZSolverBase::SetLocateSettingsOverrides(int32_t input_class, gp::ValueTable* sources,
                                                   bool allow_auto_relocate, double tolerance, Units tolerance_units) {
  return Guard([&] {
    RequireInitialized();
    RequireServiceLocateSettings();
    const std::wstring name = InputClassName(input_class);
    if (name.empty() || !FindAnalysisClass(name)) throw HrException(E_INVALIDARG);
    if (sources) ValidateSourcesTable(DefaultLocator(), *sources, true);
    LocateSettingsOverride entry{.allow_auto_relocate = allow_auto_relocate};
    if (sources) {
      // A copy: the script may go on changing its table.
      entry.sources = Make<gp::ValueTable>(2);
      entry.sources->rows = sources->rows;
    }
    if (tolerance != kNoToleranceSet) entry.tolerance = tolerance;
    entry.tolerance_units = tolerance_units;
    if (IsLineOrPolygonBarriers(name)) {
      if (entry.tolerance) FailWith(Message::ToleranceUnusedForLines());
      if (tolerance_units != Units::kUnknown) FailWith(Message::ToleranceUnitsUnusedForLines());
    }
    if (entry.tolerance) CheckSearchTolerance(*entry.tolerance);
    if (tolerance_units != Units::kUnknown && !IsToleranceUnit(tolerance_units))
      FailWith(Message::ToleranceUnitsNotDistance());
    if (entry.IsDefault()) {
      locate_overrides_.erase(name);
    } else {
      locate_overrides_[name] = entry;
    }
    MarkSolverStateChanged();
  });
}

// Extent

HRESULT GPRZSolverBase::get_AnalysisExtentDistance(double* meters) {
  if (!meters) return E_POINTER;
  *meters = 0;
  return Guard([&] {
    RequireInitialized();
    std::optional<Envelope> extent;
    Ref<SpatialReference> reference;
    for (const std::wstring& name : GetLocationClassNames()) {
      const Ref<Table> table = FindAnalysisClass(name);
      if (!table || table->RowCount() == 0) continue;
      const Envelope own = table->Extent();
      if (extent) {
        extent->Add(own);
      } else {
        extent = own;
      }
      if (!reference) reference = table->GetSpatialReference();
    }
    if (!extent || !reference) return;
    const double across = GeodesicDistance({extent->xmin, extent->ymin}, {extent->xmax, extent->ymax}, *reference);
    if (!(across > 0)) return;
    double reach = std::numeric_limits<double>::max();
    const Variant cutoff = GetDefaultCutoff();
    const double value = cutoff.HasValue() ? cutoff.ToDouble() : 0;
    const Units impedance = [&] {
      const NetworkAttribute* attribute =
          travel_mode_ ? schema().FindAttribute(travel_mode_->impedance_attribute) : nullptr;
      return attribute ? attribute->units : Units::kUnknown;
    }();
    if (value > 0 && IsLengthUnit(impedance)) {
      reach = ConvertUnits(value, distance_units_, Units::kMeters);
    } else if (value > 0 && IsTimeUnit(impedance)) {
      const bool walking = travel_mode_ && EqualsNoCase(travel_mode_->impedance_attribute, L"WalkTime");
      double speed = kDrivingKmPerHour;
      if (walking) {
        speed = kWalkingKmPerHour;
        for (const NetworkParameterValue& parameter : travel_mode_->parameter_values) {
          if (EqualsNoCase(parameter.attribute_name, L"WalkTime") &&
              EqualsNoCase(parameter.parameter_name, L"Walking Speed (km/h)")) {
            speed = parameter.value.ToDouble();
          }
        }
      }
      reach = ConvertUnits(value, time_units_, Units::kMinutes) / 60 * speed * 1000;
    }
    *meters = std::min(across, reach);
  });
}

// Input classes

Ref<Table> GPRZSolverBase::FindAnalysisClass(std::wstring_view class_name) const {
  if (!context_) return nullptr;
  return FindMember<Table>(Get(context_, &IRZContext::get_Classes), class_name);
}

Ref<Table> GPRZSolverBase::InputClass(int32_t input_class) const {
  RequireInitialized();
  const std::wstring name = InputClassName(input_class);
  const Ref<Table> table = name.empty() ? nullptr : FindAnalysisClass(name);
  if (!table) throw HrException(E_INVALIDARG);
  return table;
}

std::shared_ptr<InputOidMap> GPRZSolverBase::InputOidsOf(std::wstring_view class_name) const {
  const auto found = input_oids_.find(class_name);
  return found == input_oids_.end() ? nullptr : found->second;
}

void GPRZSolverBase::AddBearingFields(std::vector<Field>& fields) { AppendBearingFields(fields); }

std::vector<Field> GPRZSolverBase::GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const {
  // A barrier's added or scaled costs by their fixed names, which move to the fields of the travel mode's attributes.
  return BarrierExtraFields(class_name, made_for);
}
std::wstring GPRZSolverBase::InputIdField(std::wstring_view) const { return {}; }

HRESULT GPRZSolverBase::AddFields(int32_t input_class, const std::vector<InputFieldDescription>& fields) {
  return Guard([&] {
    const Ref<Table> table = InputClass(input_class);
    if (fields.empty()) FailWith(Message::NoFieldDefinition());
    // Nothing is added until every field has passed.
    std::vector<Field> added;
    for (const InputFieldDescription& description : fields)
      added.push_back(ScriptField(*table, description, TakesOnlyOlderFieldTypes()));
    // A name given twice is refused with the names, so that its first field is not added without the rest.
    const Ref<Workspace> workspace = table->GetWorkspace();
    for (auto field = added.begin(); field != added.end(); ++field) {
      const auto same = [&](const Field& earlier) { return EqualsNoCase(earlier.name, field->name); };
      if (ValidFieldName(field->name, workspace.get()) != field->name || std::any_of(added.begin(), field, same))
        FailWith(InvalidFieldName(field->name));
    }
    for (Field& field : added) AddInputField(*table, std::move(field));
  });
}

void GPRZSolverBase::AddInputField(Table& input_class, Field field) const {
  const std::wstring name = field.name;
  input_class.AddField(std::move(field));
  const ContextClassSet classes(*context_);
  const Ref<RZClassDefinition> definition = classes.DefinitionOf(input_class);
  Check(definition->putref_FieldStringArray(name, {name}));
  classes.StoreDefinition(input_class);
}

HRESULT GPRZSolverBase::get_Count(int32_t input_class, int32_t* count) {
  if (!count) return E_POINTER;
  return Guard([&] { *count = static_cast<int32_t>(InputClass(input_class)->RowCount()); });
}

HRESULT GPRZSolverBase::FieldMappings(int32_t input_class, bool use_location_fields, Table* input,
                                      Ref<IRZClassFieldMap>* mappings) {
  if (!mappings) return E_POINTER;
  return Guard([&] {
    if (input) CheckCandidateFieldTypes(*input->GetFields());
    InputClass(input_class);
    if (!input) {
      *mappings = Make<RZClassFieldMap>();
      return;
    }
    const std::wstring name = InputClassName(input_class);
    const Ref<IRZClassFieldMap> map = CreateInputFieldMappings(
        name, use_location_fields ? LocationFieldMappings::kIncluded : LocationFieldMappings::kLeftOut,
        input->GetFields().get());
    PairFixedNames(name, *input, *map);
    *mappings = map;
  });
}

Ref<IRZClassFieldMap> GPRZSolverBase::CreateInputFieldMappings(std::wstring_view class_name,
                                                               LocationFieldMappings location_fields,
                                                               const Fields* candidates) const {
  if (class_name.empty()) throw HrException(E_INVALIDARG);
  const Ref<Table> table = FindAnalysisClass(class_name);
  if (!table) throw HrException(E_INVALIDARG);
  const auto extra = Make<Fields>(GetExtraInputFields(class_name, ExtraFieldsFor::kScript));
  const auto helper = Make<RZClassFieldMappingsHelper>();
  Check(helper->BuildMappings(table, {.include_location_fields = location_fields == LocationFieldMappings::kIncluded,
                                      .input_fields = candidates,
                                      .extra_fields = extra,
                                      .initialize = from_context_,
                                      .omit_reserved_fields = MappingsOmitReservedFields()}));
  const Ref<IRZClassFieldMap> map = Get(helper, &RZClassFieldMappingsHelper::GetFieldMap);
  if (!map) throw HrException(E_FAIL);
  if (!candidates) return map;
  // The helper maps such a field to its own name, for a script to fill; rows of these candidates leave it to its
  // default, as their load would.
  RZClassFieldMap& entries = *Require<RZClassFieldMap>(map);
  std::vector<std::wstring> unfilled;
  for (const FieldMapEntry& entry : entries.Entries()) {
    const bool is_mapped = !entry.mapped_field.empty() && entry.mapped_field != field_map_text::kAbsent;
    if (is_mapped && !IsShapeFieldToken(entry.mapped_field) && candidates->Find(entry.mapped_field) < 0)
      unfilled.push_back(entry.field);
  }
  // Nor does the script's load offer a field of the candidates' own that the class could not take under its name.
  for (const FieldMapEntry& entry : entries.Entries()) {
    const int candidate = candidates->Find(entry.field);
    if (table->FindField(entry.field) < 0 && extra->Find(entry.field) < 0 && candidate >= 0 &&
        EqualsNoCase(entry.mapped_field, entry.field) && !RefusalOfInputField(*table, (*candidates)[candidate]).empty())
      unfilled.push_back(entry.field);
  }
  for (const std::wstring& field : unfilled) Check(entries.RemoveField(field));
  if (!from_context_) MapAttributeFields(*table, *candidates, entries);
  return map;
}

void GPRZSolverBase::MapAttributeFields(Table& target, const Fields& candidates, RZClassFieldMap& map) {
  const Ref<RZClassDefinition> definition = ClassDefinitionOf(target);
  for (const Field& field : *target.GetFields()) {
    std::wstring mapped;
    if (!HasSublayerFieldPrefix(field.name) || !IsEditableInput(*definition, field.name) ||
        map.get_MappedFieldName(field.name, &mapped) == S_OK)
      continue;
    const std::vector<std::wstring> names = Get(definition, &IRZClassDefinition::get_FieldStringArray, field.name);
    const auto found =
        std::ranges::find_if(names, [&](const std::wstring& name) { return candidates.Find(name) >= 0; });
    if (found == names.end()) continue;
    Check(map.put_MappedFieldName(field.name, candidates[candidates.Find(*found)].name));
    Check(map.put_DefaultValue(field.name, TypedDefault(field)));
  }
}

HRESULT GPRZSolverBase::get_FieldMappingNames(int32_t input_class, bool use_location_fields, Ref<StringArray>* names) {
  if (!names) return E_POINTER;
  return Guard([&] {
    const Ref<Table> table = InputClass(input_class);
    std::vector<std::wstring> list;
    for (const Field& field : *table->GetFields()) {
      if (field.type == FieldType::kOid || field.type == FieldType::kGeometry) continue;
      list.push_back(field.name);
    }
    // An extra field that the class has already, as last mile's barriers have, is listed once.
    for (const Field& field : GetExtraInputFields(InputClassName(input_class), ExtraFieldsFor::kScript)) {
      if (std::ranges::none_of(list, [&](const std::wstring& name) { return EqualsNoCase(name, field.name); })) {
        list.push_back(field.name);
      }
    }
    if (!use_location_fields) {
      std::erase_if(list, [](const std::wstring& name) { return IsLocationFieldName(name); });
    }
    *names = Make<StringArray>(std::move(list));
  });
}

HRESULT GPRZSolverBase::get_FieldDefaultValue(int32_t input_class, std::wstring_view field, Variant* value) {
  if (!value) return E_POINTER;
  *value = Variant();
  return Guard([&] {
    const Ref<Fields> fields = InputClass(input_class)->GetFields();
    if (const int index = fields->Find(field); index >= 0) {
      *value = TypedDefault((*fields)[index]);
      return S_OK;
    }
    for (const Field& extra : GetExtraInputFields(InputClassName(input_class), ExtraFieldsFor::kScript)) {
      if (EqualsNoCase(extra.name, field)) {
        *value = TypedDefault(extra);
        return S_OK;
      }
    }
    return S_FALSE;
  });
}

HRESULT GPRZSolverBase::InsertCursor(int32_t input_class, StringArray* field_names, bool append,
                                     Ref<IGPRZSolverInsertCursor>* cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  return Guard([&] {
    if (!field_names) throw HrException(E_INVALIDARG);
    const Ref<Table> table = InputClass(input_class);
    const auto opened = Make<GPRZSolverInsertCursor>();
    std::shared_ptr<InsertCursorIds>& ids = insert_cursor_ids_[input_class];
    if (!ids) ids = std::make_shared<InsertCursorIds>();
    const std::wstring class_name = InputClassName(input_class);
    opened->Initialize(*this,
                       {.input_class = input_class,
                        .analysis_class = table,
                        .extra_fields = ExtraFieldsOf(class_name, ExtraFieldsFor::kScript),
                        .ids = ids,
                        .input_id_field = InputIdField(class_name)},
                       field_names->Items(), append);
    *cursor = opened;
  });
}

void GPRZSolverBase::MapInputIds(std::wstring_view class_name, Table& target, const Table& input,
                                 IRZClassFieldMap& map) const {
  const std::wstring id_field = InputIdField(class_name);
  if (id_field.empty() || input.GetFields()->IdIndex() < 0) return;
  if (target.FindField(id_field) < 0) target.AddField({.name = id_field, .type = FieldType::kInteger});
  Check(map.put_MappedFieldName(id_field, input.IdFieldName()));
}

void GPRZSolverBase::RecordInputIds(std::wstring_view class_name, Table& target, int64_t first_new_row) {
  const std::wstring id_field = InputIdField(class_name);
  const int field = id_field.empty() ? -1 : target.FindField(id_field);
  if (field < 0) return;
  std::shared_ptr<InputOidMap>& map = input_oids_[std::wstring(class_name)];
  if (!map) map = std::make_shared<InputOidMap>();
  for (Row& row : target.Search()) {
    if (row.Id() >= first_new_row && !row.IsNull(field)) (*map)[row.Id32()] = row.Int(field);
  }
}

void GPRZSolverBase::ForgetLoadWarningsOfDeletedRows() {
  // Rows may have been deleted since, also by others than this object. A class gives the IDs of deleted rows again only
  // after it has been emptied, or gone back to rows of before, or to an insert that keeps the ID, and others may have
  // done so and written rows into it since: the load's rows are gone then, whatever IDs the class holds. Each class's
  // IDs are read once, in order.
  struct ClassRows {
    std::vector<int64_t> ids;
    Ref<InMemoryClassBase> in_memory;
  };
  std::map<std::wstring, ClassRows, std::less<>> rows_of_class;
  std::erase_if(load_warnings_, [&](const LoadWarnings& load) {
    const auto [found, is_new] = rows_of_class.try_emplace(load.class_name);
    ClassRows& rows = found->second;
    if (is_new) {
      if (const Ref<Table> table = FindAnalysisClass(load.class_name)) {
        rows = {table->SelectIds(), As<InMemoryClassBase>(table)};
      }
      // A store need not give its rows in the order of their IDs.
      std::ranges::sort(rows.ids);
    }
    if (rows.in_memory && !rows.in_memory->KeepsIdsOf(load.ids, load.last_row)) return true;
    const auto first = std::ranges::lower_bound(rows.ids, load.first_row);
    return first == rows.ids.end() || *first > load.last_row;
  });
}

void GPRZSolverBase::BeforeWritingRows(std::wstring_view class_name, bool append) {
  ForgetLoadWarningsOfDeletedRows();
  if (!append) std::erase_if(load_warnings_, [&](const LoadWarnings& load) { return load.class_name == class_name; });
}

Ref<Messages> GPRZSolverBase::TakeLoadWarnings() {
  ForgetLoadWarningsOfDeletedRows();
  const Ref<Messages> told = Make<Messages>();
  for (const LoadWarnings& load : std::exchange(load_warnings_, {})) told->Append(*load.messages);
  return told;
}

HRESULT GPRZSolverBase::Load(int32_t input_class, Table* input, IRZClassFieldMap* mappings, bool append,
                             int32_t row_limit) {
  return Guard([&] {
    RequireInitialized();
    if (!input) throw HrException(E_INVALIDARG);
    if (row_limit < 0) throw HrException(E_UNEXPECTED, Message::NegativeRowLimit());
    const Ref<Table> table = InputClass(input_class);
    const std::wstring name = InputClassName(input_class);
    const int64_t rows = input->RowCount();
    if (rows > row_limit) throw HrException(kRowLimitExceeded, Message::TooManyInputRows(row_limit));
    // Without mappings of the script's own, the default ones are made from the input's fields.
    if (!mappings) CheckCandidateFieldTypes(*input->GetFields());

    const PreparedLoad load = PrepareLoad(name, *table, *input, mappings);
    const UnitConversions conversions =
        CollectUnitConversions(*load.map, *travel_mode_, schema(), {time_units_, distance_units_}, AttrFieldsOf(name));
    // A load refused for its mappings or its shapes leaves the class as it was, also where it would have replaced
    // the rows.
    load.loader->CheckMappedDefaults(*input->GetFields());
    ApplyLocateOverrides();
    Ref<IRZLocator> class_locator;
    bool is_default = true;
    Check(context_->GetClassLocator(name, &class_locator, &is_default));
    if (class_locator && !is_default && !load.at_mapped_locations) Check(load.loader->putref_Locator(class_locator));
    load.loader->CheckInput(*input->GetFields());
    BeforeWritingRows(name, append);
    if (!append) {
      table->DeleteAllRows();
      // The old rows are gone, and with them what they stood for; results made earlier keep their own maps.
      input_oids_.erase(name);
    }
    const int64_t first_new_row = LargestId(*table) + 1;
    int32_t read = 0, located = 0;
    const HRESULT loaded = load.loader->Load(input->Search(), track_cancel_.get(), &read, &located);
    if (loaded == E_ABORT) UndoCancelledLoad(*table, first_new_row);
    // The rows written before a failure stay as a load that succeeds leaves them, and so does what was said of them.
    if (Succeeded(loaded) || LargestId(*table) >= first_new_row) {
      FinishLoadedRows(load, name, *table, *input, first_new_row, conversions);
    }
    // The loader placed the new rows with the locate settings as they are, and changed none: the next solve places
    // no row anew, so that rows placed by their network location fields stay there.
    Check(loaded);
  });
}

GPRZSolverBase::PreparedLoad GPRZSolverBase::PrepareLoad(std::wstring_view class_name, Table& target, Table& input,
                                                         IRZClassFieldMap* mappings) {
  PreparedLoad load{.loader = Make<RZClassLoader>()};
  Check(load.loader->InitializeFromContext(context_, class_name, &input));
  load.map = LoadingMapping(class_name, target, input, mappings);
  load.loader->SetQuantityListFields(QuantityListFields(input, mappings));
  MapInputIds(class_name, target, input, *load.map);
  // What the load warns of waits for the next solve only when rows of the load are there to be solved.
  load.warnings = Make<Messages>();
  WarnOfLongerInputTexts(class_name, target, input, *Require<RZClassFieldMap>(load.map), *load.warnings);
  // The script's own mappings that give each row its network location place it there, as AddLocations does.
  load.at_mapped_locations = mappings && network_ && MapsNetworkLocation(*load.map, input);
  if (load.at_mapped_locations) {
    RZClassFieldMap& fields = *Require<RZClassFieldMap>(load.map);
    Check(load.loader->putref_Locator(CreateLocationFieldsLocator(fields, *network_, Make<Messages>())));
    RemoveLocationFieldMappings(fields);
  }
  Check(load.loader->putref_FieldMap(load.map));
  LocateByBearing(class_name, input, *load.map, *load.loader);
  return load;
}

void GPRZSolverBase::UndoCancelledLoad(Table& target, int64_t first_new_row) {
  std::vector<int64_t> added = target.SelectIds();
  std::erase_if(added, [&](int64_t id) { return id < first_new_row; });
  target.DeleteRows({.ids = std::move(added)});
  throw HrException(E_ABORT, Message::LoadCancelled());
}

void GPRZSolverBase::FinishLoadedRows(const PreparedLoad& load, std::wstring_view class_name, Table& target,
                                      Table& input, int64_t first_new_row, const UnitConversions& conversions) {
  ConvertLoadedValues(target, first_new_row, conversions);
  RecordInputIds(class_name, target, first_new_row);
  WarnOfLongerMappedDefaults(class_name, target, input, *Require<RZClassFieldMap>(load.map),
                             load.loader->CutTextFields(), *load.warnings);
  for (const RoundedNumbers& rounded : load.loader->RoundedFields()) load.warnings->AddWarning(rounded.Warning());
  if (network_) WarnOfUnknownCoordinateSystem(input, network_->GetSpatialReference().get(), *load.warnings);
  WarnOfCoordinatesBeyondTheirSystem(input, *load.warnings);
  if (load.warnings->empty()) return;
  if (const int64_t last = LargestId(target); last >= first_new_row)
    load_warnings_.push_back({std::wstring(class_name), first_new_row, last, IdRunOf(target), load.warnings});
}

bool GPRZSolverBase::MapsNetworkLocation(IRZClassFieldMap& map, const Table& input) {
  return std::ranges::all_of(kNetworkLocationFields, [&](std::wstring_view name) {
    std::wstring mapped;
    return map.get_MappedFieldName(std::wstring(name), &mapped) == S_OK && !mapped.empty() &&
           input.FindField(mapped) >= 0;
  });
}

void GPRZSolverBase::PairFixedNames(std::wstring_view class_name, const Table& input, IRZClassFieldMap& map) const {
  // The fixed names that the input has, so that they can move to the fields of the travel mode's attributes.
  std::vector<std::wstring> fixed = {L"AdditionalTime",
                                     L"ScaledTimeFactor",
                                     L"Additional_Time",
                                     L"Scaled_Time",
                                     L"AdditionalDistance",
                                     L"ScaledDistanceFactor",
                                     L"Additional_Distance",
                                     L"Scaled_Distance",
                                     L"AdditionalCost",
                                     L"ScaledCostFactor",
                                     L"Cutoff",
                                     L"Breaks"};
  for (const Field& extra : GetExtraInputFields(class_name, ExtraFieldsFor::kScript)) fixed.push_back(extra.name);
  for (const std::wstring& name : fixed) {
    std::wstring mapped;
    const int field = input.FindField(name);
    if (field >= 0 && map.get_MappedFieldName(name, &mapped) != S_OK)
      Check(map.put_MappedFieldName(name, (*input.GetFields())[field].name));
  }
}

Ref<IRZClassFieldMap> GPRZSolverBase::LoadingMapping(std::wstring_view class_name, Table& target, const Table& input,
                                                     IRZClassFieldMap* given) const {
  const TravelMode& mode = RequireTravelMode();
  const Ref<IRZClassFieldMap> map =
      given ? Ref<IRZClassFieldMap>(CloneOf(Require<RZClassFieldMap>(given)))
            : CreateInputFieldMappings(class_name, LocationFieldMappings::kIncluded, input.GetFields().get());
  PairFixedNames(class_name, input, *map);
  AddFixedNameMappings(class_name, input, *map);
  const Ref<IRZClassFieldMap> adjusted =
      MovesFixedNamesToAttributeFields()
          ? AdjustInputFieldMapping(*map, input.GetFields().get(), mode, schema(), AttrFieldsOf(class_name))
          : map;
  // The classes have no bearing fields of their own: they get them when a script gives bearings.
  if (std::wstring source; adjusted->get_MappedFieldName(std::wstring(kBearingField), &source) == S_OK &&
                           !source.empty() && input.FindField(source) >= 0) {
    for (const Field& extra : GetExtraInputFields(class_name, ExtraFieldsFor::kScript)) {
      const bool is_bearing = EqualsNoCase(extra.name, kBearingField) ||
                              EqualsNoCase(extra.name, kBearingToleranceField) ||
                              EqualsNoCase(extra.name, kNavLatencyField);
      if (is_bearing && target.FindField(extra.name) < 0) target.AddField(extra);
    }
  }
  // A field of the script's own that its mappings load joins the class; without them, only the class's fields load.
  if (given) AddMappedInputFields(target, input, *given, *adjusted);
  // What the class has no field for cannot be loaded.
  const int32_t count = Get(adjusted, &IRZClassFieldMap::get_FieldCount);
  std::vector<std::wstring> missing;
  for (int32_t i = 0; i < count; ++i) {
    std::wstring property = Get(adjusted, &IRZClassFieldMap::get_FieldName, i);
    if (target.FindField(property) < 0) missing.push_back(std::move(property));
  }
  for (const std::wstring& property : missing) adjusted->RemoveField(property);
  return adjusted;
}

void GPRZSolverBase::AddMappedInputFields(Table& target, const Table& input, IRZClassFieldMap& given,
                                          IRZClassFieldMap& map) const {
  const Fields& sources = *input.GetFields();
  const int32_t count = Get(&map, &IRZClassFieldMap::get_FieldCount);
  std::vector<Field> added;
  // A fixed name that the load paired by itself, which an analysis without attribute fields keeps, is not the script's.
  const auto maps_to_itself = [](IRZClassFieldMap& mappings, const std::wstring& property) {
    std::wstring mapped;
    return mappings.get_MappedFieldName(property, &mapped) == S_OK && EqualsNoCase(mapped, property);
  };
  for (int32_t i = 0; i < count; ++i) {
    const std::wstring property = Get(&map, &IRZClassFieldMap::get_FieldName, i);
    if (target.FindField(property) >= 0 || !maps_to_itself(map, property) || !maps_to_itself(given, property)) continue;
    const std::wstring mapped = Get(&map, &IRZClassFieldMap::get_MappedFieldName, property);
    const int source = sources.Find(mapped);
    if (source < 0) continue;
    Field field = sources[source];
    if (std::wstring refusal = RefusalOfInputField(target, field); !refusal.empty()) FailWith(std::move(refusal));
    field.nullable = true;
    field.required = false;
    field.editable = true;
    field.domain = nullptr;
    added.push_back(std::move(field));
  }
  for (Field& field : added) AddInputField(target, std::move(field));
}

void GPRZSolverBase::LocateByBearing(std::wstring_view class_name, const Table& input, IRZClassFieldMap& map,
                                     RZClassLoader& loader) const {
  // A barrier may lie on a street that cannot be travelled, so only the other points are placed by their bearings.
  if (IsBarrierClassName(class_name) || !input.IsFeatureClass()) return;
  const auto source = [&](std::wstring_view property) {
    std::wstring mapped;
    if (map.get_MappedFieldName(std::wstring(property), &mapped) != S_OK || mapped.empty()) return -1;
    return input.FindField(mapped);
  };
  const int bearing = source(kBearingField);
  if (bearing < 0) return;
  Ref<IRZNavigator> navigator;
  Check(Require<IRZSolverImpl>(solver_)->CreateNavigator(context_, &navigator));
  Ref<IRZGPSPoint> fix;
  Check(loader.CreateGPSPoint(input.ShapeType(), input.GetSpatialReference(), bearing, source(kNavLatencyField),
                              source(kBearingToleranceField), kDefaultBearingTolerance, &fix));
  Check(loader.SetGPSPoint(fix, navigator));
}

Units GPRZSolverBase::ImpedanceUnits() const {
  return travel_mode_ && (network_ || service_) ? UnitsOfAttribute(schema(), travel_mode_->impedance_attribute)
                                                : Units::kUnknown;
}

void GPRZSolverBase::AccumulateTravelModeTimeAndDistance() {
  const TravelMode& mode = RequireTravelMode();
  std::vector<std::wstring> names;
  if (const Ref<StringArray> asked = Get(definition_.get(), &IRZSolverDefinition::get_AccumulateAttributeNames)) {
    names = asked->Items();
  }
  for (const std::wstring& name : {mode.time_attribute, mode.distance_attribute}) {
    const bool known = std::ranges::any_of(names, [&](const std::wstring& kept) { return EqualsNoCase(kept, name); });
    if (!name.empty() && !known && schema().FindAttribute(name)) names.push_back(name);
  }
  Check(definition_->put_AccumulateAttributeNames(Make<StringArray>(std::move(names))));
}

void GPRZSolverBase::ConvertLoadedValues(Table& target, int64_t first_new_row, const UnitConversions& conversions) {
  if (conversions.empty()) return;
  std::vector<std::pair<int, std::pair<Units, Units>>> fields;
  for (const auto& [name, units] : conversions) {
    if (const int field = target.FindField(name); field >= 0) fields.emplace_back(field, units);
  }
  for (const int64_t id : target.SelectIds({.where = Format(L"{} >= {}", target.IdFieldName(), first_new_row)})) {
    const Ref<Row> row = target.GetRow(id);
    for (const auto& [field, units] : fields) {
      if (!row->IsNull(field)) row->Set(field, ConvertValueUnits(row->Value(field), units.first, units.second));
    }
    row->Store();
  }
}

void GPRZSolverBase::ApplyLocateOverrides() {
  // Each class with an override gets a locator of its own: a copy of the default one with the override's settings.
  // A context that the script handed in keeps the class locators it came with until the object has overrides.
  if (locate_overrides_.empty() && !class_locators_made_) return;
  const auto edit = Require<IRZContextEdit>(context_);
  Check(edit->ResetClassLocators());
  class_locators_made_ = !locate_overrides_.empty();
  if (locate_overrides_.empty()) return;
  const Ref<IRZLocator> default_locator = Get(context_, &IRZContext::get_Locator);
  if (!default_locator) throw HrException(E_UNEXPECTED);
  for (const auto& [class_name, entry] : locate_overrides_) {
    if (entry.locator) {
      Check(entry.locator->putref_NetworkDataset(network_, nullptr));
      Check(edit->SetClassLocator(class_name, entry.locator));
      continue;
    }
    const Ref<IRZLocator> locator = Require<IRZLocator>(CloneOf(Require<IClone>(default_locator)));
    Check(locator->putref_NetworkDataset(network_, nullptr));
    const auto settings = Require<IRZLocatorDefinition>(locator);
    Check(settings->put_AllowAutoRelocate(entry.allow_auto_relocate));
    if (entry.tolerance) {
      Check(settings->put_MaxSnapTolerance(*entry.tolerance));
      Check(settings->put_SnapTolerance(0));
    }
    if (entry.tolerance_units != Units::kUnknown) Check(settings->put_SnapToleranceUnits(entry.tolerance_units));
    if (entry.sources) ApplySourcesTable(*locator, *entry.sources, false);
    Check(edit->SetClassLocator(class_name, locator));
  }
}

// Solve

HRESULT GPRZSolverBase::Solve(Ref<IGPRZSolverResult>* result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  return Guard([&] {
    RequireInitialized();
    PrepareSolve();
    // The script keeps the result also when the solve cannot run, for its messages.
    const Ref<IGPRZSolverResult> made = CreateResult();
    *result = made;
    SolveInto(*made);
    // A failure here fails the solve; the script still has the result of the analysis.
    if (auto* base = dynamic_cast<GPRZSolverResultBase*>(made.get())) FinishResult(*base);
  });
}

HRESULT GPRZSolverBase::putref_TrackCancel(TrackCancel* track_cancel) {
  track_cancel_ = track_cancel;
  return S_OK;
}

namespace {

/// Adds the text of a failure, where it has one, to the solve's messages.
void ReportFailure(Messages& messages, HRESULT failure) {
  const std::wstring text = ErrorDescription(failure);
  if (!text.empty()) messages.AddError(static_cast<int32_t>(failure), text);
}

}  // namespace

void GPRZSolverBase::SolveInto(IGPRZSolverResult& result) {
  if (!solver_ || !context_) throw HrException(E_UNEXPECTED);
  RequireTravelMode();
  GiveResultTheSettings(result);

  const Ref<Messages> messages = Make<Messages>();
  messages->Append(*pending_messages_);
  pending_messages_->Clear();
  messages->Append(*TakeLoadWarnings());
  bool partial = false;
  HRESULT outcome = RunAnalysis(result, *messages, partial);
  if (Failed(outcome)) ReportFailure(*messages, outcome);
  KeepResultOutputs(result, *messages, outcome);
  // A job's result has said whether the analysis succeeded; the copy of its outputs may still have failed.
  const bool succeeded = Succeeded(outcome) && (!service_ || Get(&result, &IGPRZSolverResult::get_SolveSucceeded));
  Check(result.SetMessages(messages));
  Check(result.put_PartialSolution(partial));
  Check(result.put_SolveSucceeded(succeeded));
  // What the hook adds is extra; its failure leaves the solve as it was.
  if (succeeded) (void)result.OnSolveSucceeded();
}

void GPRZSolverBase::GiveResultTheSettings(IGPRZSolverResult& result) {
  IUnknown* const network = network_ ? static_cast<IUnknown*>(network_.get()) : service_.get();
  Check(result.SetNetwork(network, travel_mode_));
  Check(result.SetOutputUnits(time_units_, distance_units_));
  if (accumulate_names_) Check(result.SetAccumulatedAttributes(accumulate_names_));
  Check(result.put_AllowSaveLayerFile(allow_save_layer_file_));
  Check(result.put_SchemaVersion(schema_version_));
  Check(result.SetEnvironment(environment_));
  Check(result.SetSolverObject(this));
  Check(result.SetContext(context_));
}

HRESULT GPRZSolverBase::RunAnalysis(IGPRZSolverResult& result, Messages& messages, bool& partial) {
  // The class locators carry the overrides to a local solve and, in the locate settings, to a service's.
  ApplyLocateOverrides();
  if (service_) {
    try {
      return SolveOnRoutingService(result, messages);
    } catch (const HrException&) {
      // The solve fails, and its result still tells what the job said before it did.
      Check(result.SetMessages(&messages));
      throw;
    }
  }
  const HRESULT outcome = solver_->Solve(context_, &messages, track_cancel_.get(), &partial);
  // A solve on an old build may use roads that are gone; it goes ahead, but says so. The solve has taken up a build
  // made since the object was, so the state is asked after it.
  if (network_ && network_->State() == NetworkState::kStale) messages.Add(gp::Warning(gp::msg::kNetworkStale));
  return outcome;
}

void GPRZSolverBase::KeepResultOutputs(IGPRZSolverResult& result, Messages& messages, HRESULT& outcome) const {
  // The traversed elements take the shapes of the streets that they pass as they are kept: one that cannot be read,
  // such as a damaged stored shape, fails the analysis as a failure of the solve does.
  if (auto* base = dynamic_cast<GPRZSolverResultBase*>(&result)) {
    if (const HRESULT kept = Guard([&] { base->KeepOutputs(); }); Failed(kept)) {
      ReportFailure(messages, kept);
      if (Succeeded(outcome)) outcome = kept;
    }
  }
}

namespace {

/// The connection to the service of the task that the object signed in to, and what the task's parameters take.
RoutingServiceConnection ConnectionOfTask(const ServiceTask& task, SolverKind kind) {
  const Json parameters = task.ParametersByName();
  RoutingServiceConnection connection{.server = task.server, .rest_version = task.rest_version};
  connection.accepted_fields = ReadAcceptedServiceFields(kind, parameters);
  connection.flags = {
      .accumulate_attributes = parameters.Has(L"Accumulate_Attributes"),
      .output_type = parameters.Has(L"Output_Type"),
      .exclude_sources_from_polygon_generation = parameters.Has(L"Exclude_Sources_from_Polygon_Generation"),
      .polygon_detail = parameters.Has(L"Polygon_Detail")};
  return connection;
}

/// The fleets' jobs go through the task that the object signed in to, with the script's token.
void OpenFleetJobOfTask(const ServiceTask& task, ServiceConnectionContext& job) {
  job.server = task.server;
  if (const Json* parameters = task.description.IsObject() ? task.description.Find(L"parameters") : nullptr)
    job.task_parameters = *parameters;
}

}  // namespace

void GPRZSolverBase::FinishServiceTaskRequest(TaskRequest& request) const {
  for (const wchar_t* name : {L"Save_Output_Network_Analysis_Layer", L"save_output_layer"}) {
    if (request.Has(name)) {
      request.Set(name, TaskValueKind::kBoolean, allow_save_layer_file_);
      break;
    }
  }
  AddServiceTaskParameters(request);
}

HRESULT GPRZSolverBase::SolveOnRoutingService(IGPRZSolverResult& result, Messages& messages) {
  if (!service_task_) throw HrException(E_UNEXPECTED);
  Check(result.SetServiceResult(nullptr, static_cast<int32_t>(gp::JobStatus::kFailed)));
  const ServiceTask& task = *service_task_;
  // The service solves what a layer holds: the context stands in one for the run, and the job's record sets come
  // back into its classes as they do into any layer's.
  ServiceSolveSteps steps = ServiceSolveSteps::Standard();
  steps.connect = [&](SolverKind kind, const RoutingServiceSource&, TrackCancel*) {
    return ConnectionOfTask(task, kind);
  };
  steps.describe_task = [&](const RoutingServiceConnection&, std::wstring_view) { return task.description; };
  steps.finish_request = [&](TaskRequest& request) { FinishServiceTaskRequest(request); };
  steps.open_fleet_job = [&](ServiceConnectionContext& job) { OpenFleetJobOfTask(task, job); };
  Ref<ServiceJobResult> job_result;
  std::optional<HrException> job_failure;
  bool job_sent = false;
  steps.run_job = [&](ServiceConnectionContext& job, const std::vector<gp::JobInput>& inputs, Messages* reported) {
    job_sent = true;
    try {
      // A job that ended without its outputs has nothing to copy back.
      return RunSolverObjectJob(job, inputs, reported ? *reported : messages, job_result) == S_OK ? S_OK : E_FAIL;
    } catch (const HrException& failure) {
      job_failure = failure;
      return failure.Code();
    }
  };
  const auto map = Make<carto::Map>();
  const Ref<AnalysisMapLayer> layer =
      CreateAnalysisMapLayer(CreateWorkspaceAnalysisLayerDefinition(*context_, *map), *context_, *map);
  gp::Environment environment(map);
  const Ref<TrackCancel> cancel = track_cancel_ ? track_cancel_ : Make<TrackCancel>();
  gp::Execution run{environment, messages, *cancel};
  const HRESULT solved = SolveOnService(*layer, run, nullptr, steps);
  if (job_failure) throw *job_failure;
  // Without a connection or a request no job was sent: the solve could not run at all, which is no failed analysis.
  if (Failed(solved) && !job_sent) throw HrException(solved, LastErrorText(messages));
  if (job_result) {
    Check(result.SetServiceResult(job_result, static_cast<int32_t>(job_result->status())));
    if (job_result->status() != gp::JobStatus::kSucceeded) return S_OK;
  }
  return solved;
}

// Routes and directions

HRESULT GPRZRouteAndDirectionsSolverBase::put_DirectionsDistanceUnits(Units units) {
  if (!IsToleranceUnit(units)) return E_INVALIDARG;
  directions_units_ = units;
  return S_OK;
}

HRESULT GPRZRouteAndDirectionsSolverBase::put_DirectionsLanguage(std::wstring_view language) {
  language_ = language.empty() ? L"en" : std::wstring(language);
  return S_OK;
}

HRESULT GPRZRouteAndDirectionsSolverBase::put_DirectionsStyle(int32_t style) {
  if (style < 0 || style > 2) return E_UNEXPECTED;
  style_ = style;
  return S_OK;
}

HRESULT GPRZRouteAndDirectionsSolverBase::get_ReturnDirections(bool* enabled) { return get_DirectionsEnabled(enabled); }

HRESULT GPRZRouteAndDirectionsSolverBase::put_ReturnDirections(bool enabled) { return put_DirectionsEnabled(enabled); }

HRESULT GPRZRouteAndDirectionsSolverBase::get_DirectionsEnabled(bool* enabled) {
  if (!enabled) return E_POINTER;
  const auto directions = As<IRZSolverDirectionsDefinition>(solver());
  if (!directions) return E_UNEXPECTED;
  return directions->get_DirectionsEnabled(enabled);
}

HRESULT GPRZRouteAndDirectionsSolverBase::put_DirectionsEnabled(bool enabled) {
  const auto directions = As<IRZSolverDirectionsDefinition>(solver());
  if (!directions) return E_UNEXPECTED;
  return directions->put_DirectionsEnabled(enabled);
}

void GPRZRouteAndDirectionsSolverBase::SetRouteDefaults() {
  Check(put_DirectionsLanguage(L"en"));
  Check(put_DirectionsDistanceUnits(distance_units_));
  Check(put_ReturnDirections(false));
  // On a service, route data is saved only when the script asks for it.
  allow_save_route_data_ = !IsService();
}

void GPRZRouteAndDirectionsSolverBase::FinishResult(GPRZSolverResultBase& result) {
  DescribeRoutes(result, DirectionsText::kWritten);
}

void GPRZRouteAndDirectionsSolverBase::DescribeRoutes(GPRZSolverResultBase& result, DirectionsText text) {
  const auto directions = As<IRZSolverDirectionsDefinition>(solver());
  if (!directions || !Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsEnabled)) return;
  if (!Get(&result, &IGPRZSolverResult::get_SolveSucceeded) || !result.outputs()) return;
  const auto engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  Workspace* tables = result.outputs();
  Check(engine->CreateDirectionFeatureOutputs(tables, L"", L"", context(), output));
  if (text == DirectionsText::kWritten) Check(engine->CreateDirectionsTextOutput(tables, L"", context(), output));
  // What the description says, such as the language that it fell back to, joins the solve's messages.
  Ref<Messages> messages;
  Check(result.GetMessages(MessageFilter::kAll, &messages));
  if (!messages) messages = Make<Messages>();
  const size_t solve_messages = messages->All().size();
  const HRESULT described = engine->GenerateContextDirections(nullptr, context(), nullptr, output, messages);
  if (Failed(described)) {
    // Why the directions failed stays among the result's messages too, for the script that reads them.
    if (messages->All().size() == solve_messages)
      messages->AddError(static_cast<int32_t>(described), ErrorDescription(described));
    Check(result.SetMessages(messages));
    throw HrException(described, messages->All().back().text);
  }
  Check(result.SetMessages(messages));
}

void GPRZRouteAndDirectionsSolverBase::PrepareDirections() {
  const auto directions = As<IRZSolverDirectionsDefinition>(solver());
  if (!directions || !Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsEnabled)) return;
  static constexpr const wchar_t* kStyles[] = {L"RZ Navigation", L"RZ Campus", L"RZ Desktop"};
  Check(directions->put_DirectionsLanguage(language_));
  if (directions_units_ != Units::kUnknown) Check(directions->put_DirectionsLengthUnits(directions_units_));
  Check(directions->put_DirectionsStyle(kStyles[style_]));
}

HRESULT GPRZSolverBase::GetTimeZoneForTimeFields(int32_t* zone) const {
  if (!zone) return E_POINTER;
  return Guard([&] {
    auto& settings = SolverAs<IRZTimeAwareSolverSettings>();
    *zone = Get(&settings, &IRZTimeAwareSolverSettings::get_InputDateTimeFieldsAreUTC) ? 1 : 0;
  });
}

HRESULT GPRZSolverBase::PutTimeZoneForTimeFields(int32_t zone) {
  if (zone != 0 && zone != 1) return E_UNEXPECTED;
  return Guard([&] { Check(SolverAs<IRZTimeAwareSolverSettings>().put_InputDateTimeFieldsAreUTC(zone == 1)); });
}

Variant GPRZSolverBase::CheckedCutoff(const Variant& cutoff) {
  if (!cutoff.HasValue()) return cutoff;
  const std::optional<double> value = cutoff.TryDouble();
  // Not a number is no cutoff that a solver could take.
  if (!value || std::isnan(*value)) throw HrException(E_INVALIDARG);
  if (*value < 0) throw HrException(E_FAIL, Message::ValueCannotBeNegative());
  return *value;
}

}  // namespace kovu
