/*
 * Travel modes are built from a network's defaults or a solver's settings, cleaned against the
 * network's schema, and matched to the modes that the network itself holds. Matching sanitizes and
 * normalizes a mode in place before it compares, then either replaces it with the network's mode
 * or marks its name as custom with angle brackets. The context functions take the solver's applied
 * mode, or build one from its settings, and run it through that matching; reapplying then resolves
 * the result once more and hands it back to the solver.
 */
#include "travexor/solvers/framework/definition/travel_modes.h"

#include "platform/com/calls.h"
#include "platform/network/network_keywords.h"
#include "platform/store/errors.h"
#include "travexor/base/walking.h"
#include "travexor/context/messages.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/definition/network_binding.h"
#include "travexor/solvers/framework/definition/time_settings.h"

namespace kovu {
namespace {

constexpr std::wstring_view kCustom = L"Custom";
constexpr std::wstring_view kDefaultDescription =
    L"Collection of network dataset settings that define actions that are allowed on the network and how the actions "
    L"can be performed.";

const NetworkAttribute* FindWithUsage(const NetworkSchema& network, std::wstring_view name, AttributeUsage usage) {
  const NetworkAttribute* attribute = network.FindAttribute(name);
  return attribute && attribute->usage == usage ? attribute : nullptr;
}

/// Unknown also where the network has no such cost attribute.
Units CostUnits(const NetworkSchema& network, std::wstring_view name) {
  const NetworkAttribute* attribute = FindWithUsage(network, name, AttributeUsage::kCost);
  return attribute ? attribute->units : Units::kUnknown;
}

void ChooseCostAttributes(TravelModeSettings& mode, const NetworkSchema& network) {
  for (const NetworkAttribute& attribute : network.attributes) {
    if (attribute.usage != AttributeUsage::kCost) continue;
    const auto offer = [&](std::wstring& chosen) {
      // The first attribute with fitting units is chosen, a later default one replaces it, and
      // among several defaults the last wins.
      if (chosen.empty() || attribute.use_by_default) chosen = attribute.name;
    };
    if (IsLengthUnit(attribute.units)) offer(mode.distance_attribute);
    if (IsTimeUnit(attribute.units)) offer(mode.time_attribute);
    if (attribute.use_by_default) mode.impedance_attribute = attribute.name;
  }
  // Without a default cost attribute, time is preferred to distance. The order of these two lines
  // decides that.
  if (mode.impedance_attribute.empty()) mode.impedance_attribute = mode.time_attribute;
  if (mode.impedance_attribute.empty()) mode.impedance_attribute = mode.distance_attribute;
}

Variant UsageInForm(const Variant& value, RestrictionUsageForm form) {
  if (form == RestrictionUsageForm::kFactor) {
    if (!value.IsText()) return value;
    if (const std::optional<double> factor = FindKeywordValue(kRestrictionUsageKeywords, value.Text())) return *factor;
    // A factor written as a text, as "1.3", is the number that the check of a travel mode against its network reads
    // in it, so that "1,000" is a thousand in both; any other text prohibits.
    return value.TryDouble().value_or(kProhibited);
  }
  // A number that stands for no keyword stays a number, and a text stays as it is.
  const std::wstring_view keyword = value.IsNumber() ? KeywordOf(kRestrictionUsageKeywords, value.ToDouble()) : L"";
  return keyword.empty() ? value : Variant(keyword);
}

Variant Normalized(Variant value, const AttributeParameter& parameter, RestrictionUsageForm form, NullValues nulls) {
  if (!value.HasValue()) {
    if (nulls == NullValues::kKept) return Variant::Null();
    // An empty variant converts to zero for a numeric type, while a null one would fail to
    // convert.
    value = Variant();
  }
  if (parameter.usage == ParameterUsage::kRestrictionUsage) {
    value = UsageInForm(value, form);
    // Text is left here only in the keyword form. It must skip the conversion below, which would
    // fail for a numeric parameter type and turn the keyword into null.
    if (value.IsText()) return value;
  }
  // The conversion that the check of a travel mode against its network makes, so that the value the check accepted
  // is the value kept: "1,000" is a thousand in both.
  return Succeeded(value.TryChangeType(parameter.type)) ? value : Variant::Null();
}

bool SameValue(const Variant& a, const Variant& b) {
  const std::optional<double> x = a.TryDouble();
  const std::optional<double> y = b.TryDouble();
  // Two values that both read as numbers are compared as numbers, so the text "1.0" equals 1.
  // Otherwise the texts are compared without case, and a value that has none counts as empty.
  return x && y ? *x == *y : EqualsNoCase(a.TryString().value_or(L""), b.TryString().value_or(L""));
}

bool HasAllValuesOf(const TravelModeSettings& mode, const TravelModeSettings& other) {
  // This is containment in one direction: extra values in the first mode do not matter, so
  // equality takes a call each way.
  return std::ranges::all_of(other.parameter_values, [&](const NetworkParameterValue& wanted) {
    return std::ranges::any_of(mode.parameter_values, [&](const NetworkParameterValue& held) {
      return EqualsNoCase(held.attribute_name, wanted.attribute_name) &&
             EqualsNoCase(held.parameter_name, wanted.parameter_name) && SameValue(held.value, wanted.value);
    });
  });
}

NoCaseSet RestrictionSet(const TravelModeSettings& mode) {
  return {mode.restrictions.begin(), mode.restrictions.end()};
}

bool HaveSameRestrictions(const TravelModeSettings& a, const TravelModeSettings& b) {
  const NoCaseSet of_a = RestrictionSet(a);
  const NoCaseSet of_b = RestrictionSet(b);
  // With equal sizes, containment in one direction is enough. The sets have already dropped case
  // and repeats, so a name listed twice counts once.
  return of_a.size() == of_b.size() && std::ranges::all_of(of_a, [&](const auto& name) { return of_b.contains(name); });
}

int32_t IndexOfTravelMode(const NetworkSchema& network, std::wstring_view name) {
  const TravelModeSettings* mode = name.empty() ? nullptr : network.FindTravelMode(name);
  // The subtraction is valid only while FindTravelMode returns a pointer into the network's own
  // list.
  return mode ? static_cast<int32_t>(mode - network.travel_modes.data()) : -1;
}

Ref<NetworkDescription> NetworkOf(IRZContext* context) {
  const Ref<NetworkDescription> network =
      context ? Get(Require<IRZContextImpl>(context), &IRZContextImpl::get_NetworkElement) : nullptr;
  if (!network) throw HrException(store_error::kDatasetNotFound, Message::ContextNotBound);
  return network;
}

}  // namespace

TravelModeName ParseTravelModeName(std::wstring_view name) {
  if (!name.empty() && !name.starts_with(L'<') && !name.ends_with(L'>')) return {std::wstring(name), false};
  // "<Walking>" gives the base "Walking", while an empty name and "<>" give "Custom".
  return {std::wstring(name.size() > 2 ? name.substr(1, name.size() - 2) : kCustom), true};
}

std::wstring FormatCustomTravelModeName(std::wstring_view name) {
  // A name that is custom already loses its own text: "Walking" gives "<Walking>", but "<Walking>"
  // gives "<Custom>". To keep the text, pass the base name.
  return Format(L"<{}>", ParseTravelModeName(name).is_custom ? kCustom : name);
}

Ref<TravelMode> CreateDefaultTravelMode(const NetworkDescription& network) {
  const Ref<TravelMode> mode = Make<TravelMode>();
  mode->name = FormatCustomTravelModeName(kCustom);
  mode->description = kDefaultDescription;
  ChooseCostAttributes(*mode, network);
  const Ref<StringArray> restrictions = Make<StringArray>();
  FillDefaultRestrictions(network, *restrictions);
  mode->restrictions = restrictions->Items();
  mode->use_hierarchy = FindDefaultAttribute(network, AttributeUsage::kHierarchy) != nullptr;
  return mode;
}

Ref<TravelMode> CreateTravelModeFromSolverSettings(IRZSolver& solver, const NetworkDescription& network) {
  using Definition = IRZSolverDefinition;
  const Ref<Definition> definition = Require<Definition>(&solver);
  // Starting from the network's defaults fills in what the solver settings below do not replace,
  // such as the name and the description.
  const Ref<TravelMode> mode = CreateDefaultTravelMode(network);
  // The reference is bound to the mode's own field, so a later change to that field would also
  // change what the lines below copy.
  const std::wstring& impedance = mode->impedance_attribute = Get(definition, &Definition::get_ImpedanceAttributeName);
  // A fleet keeps its time in the impedance and its distance in the first accumulated attribute.
  if (RouteFamilyOf(&solver) == RouteFamily::kFleet) {
    const Ref<StringArray> accumulated = Get(definition, &Definition::get_AccumulateAttributeNames);
    mode->time_attribute = impedance;
    mode->distance_attribute = accumulated->empty() ? L"" : (*accumulated)[0];
  } else if (const Units units = CostUnits(network, impedance); IsTimeUnit(units)) {
    mode->time_attribute = impedance;
  } else if (IsLengthUnit(units)) {
    // An impedance in other units touches neither attribute, and both keep the network's defaults.
    mode->distance_attribute = impedance;
  }
  mode->restrictions = Get(definition, &Definition::get_RestrictionAttributeNames)->Items();
  std::erase(mode->restrictions, L"");
  mode->parameter_values = ParameterValuesOf(
      Get(Require<IRZSolverDefinitionImpl>(&solver), &IRZSolverDefinitionImpl::get_AttributeParameterValues));
  std::erase_if(mode->parameter_values, [](const NetworkParameterValue& value) {
    return value.attribute_name.empty() || value.parameter_name.empty();
  });
  mode->u_turns = Get(definition, &Definition::get_RestrictUTurns);
  mode->use_hierarchy = Get(definition, &Definition::get_UseHierarchy);
  return mode;
}

int32_t GetDefaultTravelModeIndex(const NetworkSchema& network) {
  return IndexOfTravelMode(network, network.default_travel_mode);
}

Ref<TravelMode> ResolveTravelModeAgainstNetwork(const NetworkSchema& network, TravelMode& mode) {
  if (ParseTravelModeName(mode.name).is_custom) return &mode;
  // Callers must use the returned mode. A match gives a new copy of the network's mode and leaves
  // the argument alone, while the other paths return the argument itself, renamed if the network
  // does not know it.
  if (const TravelModeSettings* own = network.FindTravelMode(mode.name)) return Make<TravelMode>(*own);
  mode.name = FormatCustomTravelModeName(mode.name);
  return &mode;
}

void SanitizeTravelMode(TravelModeSettings& mode, const NetworkSchema& network) {
  if (!FindWithUsage(network, mode.impedance_attribute, AttributeUsage::kCost)) mode.impedance_attribute.clear();
  if (!IsTimeUnit(CostUnits(network, mode.time_attribute))) mode.time_attribute.clear();
  if (!IsLengthUnit(CostUnits(network, mode.distance_attribute))) mode.distance_attribute.clear();
  std::erase_if(mode.restrictions,
                [&](const std::wstring& name) { return !FindWithUsage(network, name, AttributeUsage::kRestriction); });
  if (!network.HierarchyAttribute()) mode.use_hierarchy = false;
}

void NormalizeTravelModeParameterValues(TravelModeSettings& mode, const NetworkSchema& network,
                                        RestrictionUsageForm form, NullValues nulls) {
  // Binding by reference writes the result back into the mode. A value whose attribute or
  // parameter the network lacks is left as it is.
  for (auto& [attribute_name, parameter_name, value] : mode.parameter_values) {
    const NetworkAttribute* attribute = network.FindAttribute(attribute_name);
    const AttributeParameter* parameter = attribute ? attribute->FindParameter(parameter_name) : nullptr;
    if (parameter) value = Normalized(value, *parameter, form, nulls);
  }
}

bool AreTravelModesEqual(const TravelModeSettings& a, const TravelModeSettings& b) {
  using Mode = TravelModeSettings;
  constexpr std::wstring Mode::*kNames[] = {&Mode::type, &Mode::impedance_attribute, &Mode::time_attribute,
                                            &Mode::distance_attribute};
  // Base names are compared, so "<Walking>" can equal "Walking". The description is compared with
  // case, the attribute names without.
  return EqualsNoCase(ParseTravelModeName(a.name).base, ParseTravelModeName(b.name).base) &&
         a.description == b.description &&
         std::ranges::all_of(kNames, [&](auto name) { return EqualsNoCase(a.*name, b.*name); }) &&
         HaveSameRestrictions(a, b) && a.use_hierarchy == b.use_hierarchy && a.u_turns == b.u_turns &&
         SameValue(a.simplification_tolerance, b.simplification_tolerance) &&
         a.simplification_units == b.simplification_units && HasAllValuesOf(a, b) && HasAllValuesOf(b, a);
}

int32_t MatchTravelModeToNetwork(TravelModeSettings& mode, const NetworkDescription& network, bool skip_compare) {
  // Cleaning and normalizing come before the comparison below, so that names the network lacks, or
  // factors written as keywords, do not make two modes differ.
  SanitizeTravelMode(mode, network);
  NormalizeTravelModeParameterValues(mode, network, RestrictionUsageForm::kFactor,
                                     network.IsService() ? NullValues::kZero : NullValues::kKept);
  const TravelModeName name = ParseTravelModeName(mode.name);
  const int32_t index = IndexOfTravelMode(network, name.base);
  // A plain name matches by name alone, and differing settings give way to the network's. A custom
  // one must also equal the network's mode, unless the comparison is skipped, so "<Walking>" with
  // an altered impedance stays custom.
  if (index >= 0 && (!name.is_custom || skip_compare || AreTravelModesEqual(mode, network.travel_modes[index]))) {
    mode = network.travel_modes[index];
    return index;
  }
  // The parsed base is passed because a full name that is custom would come back as "<Custom>".
  mode.name = FormatCustomTravelModeName(name.base);
  return -1;
}

MatchedTravelMode GetDataSourceTravelMode(IRZLayer& layer, bool skip_compare) {
  return GetDataSourceTravelMode(*Require<IRZContext>(Get(layer, &IRZLayer::get_Context)), skip_compare);
}

MatchedTravelMode GetDataSourceTravelMode(IRZContext& context, bool skip_compare) {
  const Ref<NetworkDescription> network = NetworkOf(&context);
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  if (!solver) return {};
  Ref<TravelMode> mode =
      Get(Require<IRZSolverTravelModeDefinition>(solver), &IRZSolverTravelModeDefinition::get_AppliedTravelMode);
  if (!mode) mode = CreateTravelModeFromSolverSettings(*solver, *network);
  // Matching changes the same object that the first member refers to, so the caller gets the
  // cleaned settings and the final name along with the index.
  return {mode, MatchTravelModeToNetwork(*mode, *network, skip_compare)};
}

bool ReapplyLayerTravelMode(IRZContext& context) {
  const Ref<TravelMode> mode = GetDataSourceTravelMode(context, false).mode;
  // The mode is null only when the context has no solver, so the solver fetched next needs no
  // test.
  if (!mode) return false;
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  // After matching, a plain name belongs to the network and resolves to a fresh copy of its mode;
  // a custom one is applied as it is.
  const Ref<TravelMode> resolved = ResolveTravelModeAgainstNetwork(*NetworkOf(&context), *mode);
  Check(Require<IRZSolverTravelModeDefinition>(solver)->ApplyTravelMode(&context, resolved));
  return true;
}

bool AttributeHasEvaluatorClass(const NetworkAttribute& attribute) { return AttributeTakesWeekdayDates(&attribute); }

bool TravelModeUsesEvaluatorClass(const NetworkSchema& network, const TravelModeSettings& mode) {
  // A name that the network lacks gives a null attribute, which counts as no.
  const auto uses = [&](const std::wstring& name) { return AttributeTakesWeekdayDates(network.FindAttribute(name)); };
  return uses(mode.distance_attribute) || uses(mode.time_attribute) || uses(mode.impedance_attribute);
}

}  // namespace kovu
