/*
 * Turns the locators of a context into JSON and back. Writing puts the default locator under
 * "default" and the classes' own under "overrides". Applying first records the present state, then
 * takes the "default" section, then each override, and at last drops the own locators of classes
 * that no override names; an exception on the way brings the recorded state back. Settings go
 * straight into the live locators, so the order matters: overrides fall back on values that the
 * default section has just set. For a routing service, the same path is fed from its published
 * parameter.
 */
#include "travexor/context/locate_settings.h"

#include <algorithm>

#include "platform/network/network_dataset.h"
#include "travexor/base/enum_names.h"
#include "travexor/base/qualified_names.h"
#include "travexor/context/class_locators.h"
#include "travexor/context/context.h"
#include "travexor/context/errors.h"
#include "travexor/context/messages.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/context_source.h"
#include "travexor/interfaces/locator.h"
#include "travexor/schema/class_names.h"

namespace kovu {
namespace {

using FeatureAgent = IRZLocatorFeatureAgentDefinition;

constexpr std::wstring_view kDefault = L"default";
constexpr std::wstring_view kOverrides = L"overrides";
constexpr std::wstring_view kTolerance = L"tolerance";
constexpr std::wstring_view kToleranceUnits = L"toleranceUnits";
constexpr std::wstring_view kAllowAutoRelocate = L"allowAutoRelocate";
constexpr std::wstring_view kSources = L"sources";
constexpr std::wstring_view kSourceName = L"name";
constexpr std::wstring_view kWhere = L"where";

[[noreturn]] void ThrowMissing(std::wstring_view key) {
  throw HrException(context_error::kLocateKeyMissing, Message::LocateKeyMissing(key));
}

// Never returns, so callers may use the value right after their check, as ReadToleranceUnits does
// with `*units`.
[[noreturn]] void ThrowInvalid(std::wstring_view key) {
  throw HrException(context_error::kLocateValueInvalid, Message::LocateValueInvalid(key));
}

/// The member, or null when it is absent. One that is present must be of the expected kind.
const Json* Optional(const Json& object, std::wstring_view key, bool (Json::*is_expected)() const) {
  const Json* member = object.Find(key);
  if (member && !(member->*is_expected)()) ThrowInvalid(key);
  return member;
}

const Json& Required(const Json& object, std::wstring_view key, bool (Json::*is_expected)() const) {
  // Tells an absent key from one of the wrong kind, and keeps the null that Optional gives for an
  // absent one from being dereferenced.
  if (!object.Has(key)) ThrowMissing(key);
  return *Optional(object, key, is_expected);
}

double ReadTolerance(const Json& section, IRZLocatorDefinition* base) {
  const double tolerance = base && !section.Has(kTolerance) ? Get(base, &IRZLocatorDefinition::get_MaxSnapTolerance)
                                                            : Required(section, kTolerance, &Json::IsNumber).AsDouble();
  // The negated form also refuses NaN, for which `>=` is false, along with negative numbers. Zero
  // passes.
  if (!(tolerance >= 0)) ThrowInvalid(kTolerance);
  return tolerance;
}

Units ReadToleranceUnits(const Json& section, IRZLocatorDefinition* base) {
  if (base && !section.Has(kToleranceUnits)) return Get(base, &IRZLocatorDefinition::get_SnapToleranceUnits);
  const std::optional<Units> units = UnitsFromEnumName(Required(section, kToleranceUnits, &Json::IsString).AsString());
  if (!units) ThrowInvalid(kToleranceUnits);
  return *units;
}

bool ReadAllowAutoRelocate(const Json& section, IRZLocatorDefinition* base) {
  if (const Json* allow = Optional(section, kAllowAutoRelocate, &Json::IsBool)) return allow->AsBool();
  // Unlike the tolerance and its units, this key may be missing from the default section too;
  // relocation is then allowed.
  return !base || Get(base, &IRZLocatorDefinition::get_AllowAutoRelocate);
}

void SetSnapping(FeatureAgent& agent, int32_t snap_type, std::wstring_view where) {
  Check(agent.put_SnapType(snap_type));
  Check(agent.put_WhereClause(where));
}

void AddFeatureAgent(IRZLocator& locator, std::wstring_view source, std::wstring_view where) {
  const auto agent = Create<FeatureAgent>(CLSID_RZLocatorFeatureAgent);
  Check(agent->put_Name(source));
  SetSnapping(*agent, kSnapOn, where);
  // The agent joins the locator last, so a failure before that leaves the locator as it was.
  Check(locator.AddLocatorAgent(Require<IRZLocatorAgent>(agent)));
}

std::wstring SourceOf(FeatureAgent& agent) { return UnqualifiedName(Get(agent, &FeatureAgent::get_Name)); }

/// Switches the agents of the listed sources on and all others off.
void ApplySources(IRZLocator& locator, const Json& sources) {
  // Counts agents of every kind and is not updated as sources are added, so the test below treats
  // all sources alike. From 0 agents, "Streets" and "Paths" are both added; with 2 or more agents,
  // an unmatched name is refused.
  const int32_t agent_count = Get(locator, &IRZLocator::get_LocatorAgentCount);
  std::vector<Ref<FeatureAgent>> agents;
  for (int32_t i = 0; i < agent_count; ++i) {
    if (auto agent = As<FeatureAgent>(Get(locator, &IRZLocator::get_LocatorAgent, i))) agents.push_back(agent);
  }

  NoCaseSet listed;
  for (const Json& source : sources.items()) {
    if (!source.IsObject()) ThrowInvalid(kSources);
    const std::wstring& name = Required(source, kSourceName, &Json::IsString).AsString();
    // A "where" that is missing or is no text counts as empty and clears the agent's earlier
    // clause.
    const std::wstring where = source[kWhere].IsString() ? source[kWhere].AsString() : L"";
    const std::wstring table = UnqualifiedName(name);
    const auto agent = std::ranges::find_if(agents, [&](FeatureAgent* a) { return EqualsNoCase(SourceOf(*a), table); });
    if (agent != agents.end()) {
      listed.insert(table);
      SetSnapping(**agent, kSnapOn, where);
    } else if (agent_count > 1) {
      throw HrException(context_error::kSourceNamesNotValid, Message::SourceNamesNotValid(name));
    } else {
      // The locator of a routing service learns its sources only from these settings.
      AddFeatureAgent(locator, name, where);
    }
  }
  // `agents` holds only those found at the start, so sources added above are not switched off
  // again.
  for (FeatureAgent* agent : agents) {
    if (!listed.contains(SourceOf(*agent))) SetSnapping(*agent, kSnapOff, L"");
  }
}

// Each value is written as soon as it has been read, so a later refusal leaves the earlier ones in
// place until ApplyLocateSettings takes them back. `base` is null for the default section and the
// default locator for an override.
void ApplyLocatorSettingsJSON(IRZLocator& locator, IRZLocatorDefinition* base, const Json& section) {
  const auto definition = Require<IRZLocatorDefinition>(&locator);
  Check(definition->put_MaxSnapTolerance(ReadTolerance(section, base)));
  Check(definition->put_SnapToleranceUnits(ReadToleranceUnits(section, base)));
  const bool relocates = ReadAllowAutoRelocate(section, base);
  Check(definition->put_AllowAutoRelocate(relocates));

  // An override that does not speak of sources keeps those it has.
  if (base && !section.Has(kSources)) return;
  const Json& sources = Required(section, kSources, &Json::IsArray);
  // An empty list switches all feature agents off when relocation is not allowed. When it is
  // allowed, the default section is refused, and an override leaves its sources as they are.
  if (!sources.empty() || !relocates) {
    ApplySources(locator, sources);
  } else if (!base) {
    throw HrException(context_error::kNoSourceToLocateOn, Message::NoSourceToLocateOn);
  }
}

/// The class's own locator; a copy of the default one is made its own if it has none.
Ref<IRZLocator> OwnLocator(RZContext& context, std::wstring_view class_name) {
  Ref<IRZLocator> locator;
  bool is_default = false;
  Check(context.GetClassLocator(class_name, &locator, &is_default));
  if (!is_default) return locator;

  // A clone, because the override would otherwise change the default locator itself. The default
  // section has been applied by now, so the clone starts with the sources set there.
  const auto copy = Require<IRZLocator>(Require<IClone>(locator)->Clone());
  Check(copy->putref_NetworkDataset(Get(context, &IRZContext::get_NetworkDataset), nullptr));
  Check(context.SetClassLocator(class_name, copy));
  return copy;
}

/// Lines and polygons are intersected with the network, so no tolerance applies to them.
bool UsesTolerance(std::wstring_view class_name) {
  return !EqualsNoCase(class_name, kPolylineBarriersClass) && !EqualsNoCase(class_name, kPolygonBarriersClass);
}

/// The JSON text that describes a routing service's "Locate_Settings" parameter; empty when there is none.
std::wstring ServiceLocateParameter(NetworkDescription& element) {
  const auto service = element.IsService() ? As<IRoutingServiceDescription>(&element) : nullptr;
  return service ? Get(service, &IRoutingServiceDescription::GetParameterJSON, L"Locate_Settings") : L"";
}

/// What settings can change of a locator, kept so that settings refused part way can be taken back.
class LocatorState {
 public:
  explicit LocatorState(IRZLocator& locator)
      : locator_(&locator),
        definition_(Require<IRZLocatorDefinition>(&locator)),
        tolerance_(Get(definition_, &IRZLocatorDefinition::get_MaxSnapTolerance)),
        units_(Get(definition_, &IRZLocatorDefinition::get_SnapToleranceUnits)),
        relocates_(Get(definition_, &IRZLocatorDefinition::get_AllowAutoRelocate)),
        agent_count_(Get(locator, &IRZLocator::get_LocatorAgentCount)) {
    for (int32_t i = 0; i < agent_count_; ++i) {
      if (auto agent = As<FeatureAgent>(Get(locator, &IRZLocator::get_LocatorAgent, i))) {
        // Read before the push_back below, whose list moves `agent` first, after which it can no
        // longer be asked.
        const int32_t snap_type = Get(agent, &FeatureAgent::get_SnapType);
        std::wstring where = Get(agent, &FeatureAgent::get_WhereClause);
        agents_.push_back({std::move(agent), snap_type, std::move(where)});
      }
    }
  }

  void Restore() const {
    Check(definition_->put_MaxSnapTolerance(tolerance_));
    Check(definition_->put_SnapToleranceUnits(units_));
    Check(definition_->put_AllowAutoRelocate(relocates_));
    // Relies on added agents standing behind the old ones, and removes from the end so that the
    // lower indexes stay valid. With 1 agent before and 3 now, indexes 2 and 1 go.
    for (int32_t i = Get(locator_, &IRZLocator::get_LocatorAgentCount); i > agent_count_; --i) {
      Check(locator_->RemoveLocatorAgent(i - 1));
    }
    for (const Agent& agent : agents_) SetSnapping(*agent.agent, agent.snap_type, agent.where);
  }

 private:
  struct Agent {
    Ref<FeatureAgent> agent;
    int32_t snap_type;
    std::wstring where;
  };

  Ref<IRZLocator> locator_;
  Ref<IRZLocatorDefinition> definition_;
  double tolerance_;
  Units units_;
  bool relocates_;
  int32_t agent_count_;
  std::vector<Agent> agents_;
};

/// The locate settings of a context as they stand: its default locator, and the classes' own in their order.
class LocateSettingsState {
 public:
  explicit LocateSettingsState(RZContext& context)
      : context_(context),
        default_(*Get(context, &IRZContext::get_Locator)),
        classes_(ListClassLocators(Get(context, &IRZContext::get_ClassLocators))) {
    // Settings change a class's locator in place, so putting the old pointer back would not be
    // enough; its contents are kept too.
    for (const ClassLocator& entry : classes_) {
      if (entry.locator) own_.emplace_back(*entry.locator);
    }
  }

  void Restore() const {
    default_.Restore();
    for (const LocatorState& own : own_) own.Restore();
    // Removing all before adding the old ones drops those made since, and brings the rest back in
    // their former order.
    for (const ClassLocator& entry : ListClassLocators(Get(context_, &IRZContext::get_ClassLocators))) {
      Check(context_.SetClassLocator(entry.class_name, nullptr));
    }
    for (const ClassLocator& entry : classes_) Check(context_.SetClassLocator(entry.class_name, entry.locator));
  }

 private:
  RZContext& context_;
  LocatorState default_;
  std::vector<ClassLocator> classes_;
  std::vector<LocatorState> own_;
};

void ApplyLocateSettingsAsGiven(RZContext& context, const Json& settings, bool use_service_names) {
  const Ref<IRZLocator> locator = Get(context, &IRZContext::get_Locator);
  // Comes first, because the overrides below read their missing values from this locator.
  ApplyLocatorSettingsJSON(*locator, nullptr, Required(settings, kDefault, &Json::IsObject));

  const Json& overrides = settings[kOverrides];
  // Absent or null means no overrides, and the loop at the end then drops every class's own
  // locator.
  if (!overrides.IsNull() && !overrides.IsObject()) ThrowInvalid(kOverrides);
  NoCaseSet overridden;
  for (const auto& [key, section] : overrides.members()) {
    if (!section.IsObject()) ThrowInvalid(kOverrides);
    const std::wstring_view class_name = use_service_names ? FindClassOfJsonName(key).value_or(key) : key;
    ApplyLocatorSettingsJSON(*OwnLocator(context, class_name), Require<IRZLocatorDefinition>(locator), section);
    overridden.emplace(class_name);
  }
  for (const ClassLocator& entry : ListClassLocators(Get(context, &IRZContext::get_ClassLocators))) {
    // The set ignores case, so an override keyed "stops" also keeps the locator of a class named
    // "Stops".
    if (!overridden.contains(entry.class_name)) Check(context.SetClassLocator(entry.class_name, nullptr));
  }
}

}  // namespace

Json WriteLocateSettings(RZContext& context, bool use_service_names) {
  const Ref<IRZLocator> locator = Get(context, &IRZContext::get_Locator);
  if (!locator) throw HrException(context_error::kNotInitialized, Message::ContextNotInitialized);
  Json settings = Json::Object().Set(kDefault, Get(locator, &IRZLocator::WriteLocateSettings, nullptr, true));

  const std::vector<ClassLocator> entries = ListClassLocators(Get(context, &IRZContext::get_ClassLocators));
  // No "overrides" key is written, which ApplyLocateSettings reads as no class having a locator of
  // its own.
  if (entries.empty()) return settings;
  Json overrides = Json::Object();
  for (const auto& [class_name, own] : entries) {
    if (!own) continue;
    const auto key = use_service_names ? FindClassJsonName(class_name) : FindClassCamelCaseName(class_name);
    overrides.Set(key.value_or(class_name),
                  Get(own, &IRZLocator::WriteLocateSettings, locator, UsesTolerance(class_name)));
  }
  return settings.Set(kOverrides, std::move(overrides));
}

void ApplyLocateSettings(RZContext& context, const Json& settings, bool use_service_names) {
  // Settings are checked as they are taken, so those refused part way are taken back: a refusal changes nothing.
  const LocateSettingsState before(context);
  // Failed calls are caught as well as refused values; the original exception goes on to the
  // caller after the restore.
  try {
    ApplyLocateSettingsAsGiven(context, settings, use_service_names);
  } catch (...) {
    before.Restore();
    throw;
  }
}

bool ApplyServiceLocateSettings(RZContext& context, NetworkDescription& element) {
  const std::wstring text = ServiceLocateParameter(element);
  // Empty or malformed text parses to nothing and ends as a null value, which the next line turns
  // into false with no change to the context. Settings that are there but invalid throw instead.
  const Json settings = Json::TryParse(text).value_or(Json())[L"defaultValue"];
  if (!settings.IsObject()) return false;
  ApplyLocateSettings(context, settings, true);
  return true;
}

void AddServiceSourceAgents(IRZLocator& locator, NetworkDescription& element) {
  // An analysis whose service cannot be asked just now must still open.
  Guard([&] {
    // A locator with agents is left alone, so none is added for a source it has already.
    if (Get(locator, &IRZLocator::get_LocatorAgentCount) > 0) return;
    const Json parameter = Json::TryParse(ServiceLocateParameter(element)).value_or(Json());
    for (const Json& source : parameter[L"defaultValue"][kDefault][kSources].items()) {
      const Json& name = source[kSourceName];
      // Passes over a source whose name is missing or empty; a missing one makes ApplySources
      // throw.
      if (name.IsString() && !name.AsString().empty()) AddFeatureAgent(locator, name.AsString(), L"");
    }
  });
}

}  // namespace kovu
