/*
 * Sets one parameter of a network attribute in the travel mode of an analysis layer. Validate
 * offers the attributes and their parameters, fills in what is left empty and, when the choice is
 * new, shows the value now in force. Execute looks the same names up again, puts the value into
 * the layer's travel mode, makes that mode a custom one and applies it to the solver. The layer is
 * changed in place, and the output is that same layer.
 */
#include "travexor/gptools/analysis/editing/update_attribute_parameter.h"

#include "platform/geoprocessing/decode.h"
#include "platform/network/network_description.h"
#include "platform/network/network_keywords.h"
#include "travexor/gptools/analysis/editing/layer_parameters.h"
#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/framework/utilities.h"
#include "travexor/gptools/helpers/attribute_parameters.h"
#include "travexor/interfaces/solver.h"
#include "travexor/solvers/framework/definition/travel_modes.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// The parameters by the names that ParameterInfo gives them, which also fixes their order.
constexpr std::wstring_view kLayer = kEditedLayerName;
constexpr std::wstring_view kAttribute = L"parameterized_attribute";
constexpr std::wstring_view kName = L"attribute_parameter_name";
constexpr std::wstring_view kValue = L"attribute_parameter_value";
constexpr std::wstring_view kOutput = kModifiedLayerName;

// Holds element types only; ValueTypeName takes the array flag off before it looks here.
constexpr Keyword<VarType> kValueTypeNames[] = {
    {Message::EmptyTypeName, VT_EMPTY},    {Message::NullTypeName, VT_NULL},   {Message::ShortTypeName, VT_I2},
    {Message::IntegerTypeName, VT_I4},     {Message::FloatTypeName, VT_R4},    {Message::DoubleTypeName, VT_R8},
    {Message::DateTypeName, VT_DATE},      {Message::StringTypeName, VT_BSTR}, {Message::BooleanTypeName, VT_BOOL},
    {Message::ObjectTypeName, VT_UNKNOWN},
};

// VT_ARRAY is a flag set on top of the element type. VT_ARRAY | VT_R8 is looked up as VT_R8, found
// as "Double" and given as "Double[]".
std::wstring ValueTypeName(VarType type) {
  const std::wstring element(KeywordOf(kValueTypeNames, static_cast<VarType>(type & ~VT_ARRAY)));
  return IsArrayType(type) ? Message::ArrayOfTypeName(element) : element;
}

/// Those that a text can give a value to, in the attribute's order.
std::vector<std::wstring> ListAttributeParameters(const NetworkAttribute& attribute) {
  std::vector<std::wstring> names;
  for (const AttributeParameter& parameter : attribute.parameters) {
    if (parameter.type != VT_UNKNOWN) names.push_back(parameter.name);
  }
  return names;
}

std::vector<std::wstring> ListParameterizedAttributes(const NetworkSchema& network) {
  std::vector<std::wstring> names;
  for (const NetworkAttribute& attribute : network.attributes) {
    // An attribute whose parameters are all of type VT_UNKNOWN is left out like one without any,
    // so each attribute on offer has at least one parameter to choose.
    if (!ListAttributeParameters(attribute).empty()) names.push_back(attribute.name);
  }
  std::ranges::sort(names, NoCaseLess());
  return names;
}

/// An empty parameter takes the first choice. Says whether its value is new.
bool Offer(gp::Parameter& parameter, std::vector<std::wstring> choices, bool update_values) {
  parameter.domain.keywords = std::move(choices);
  const bool is_changed = TakeChanged(parameter, update_values);
  // Only an empty parameter that has choices goes on to take the first. That default counts as new
  // unless the parameter is already validated; if it is, it gives Validate no reason to replace
  // the text of the value.
  if (!parameter.IsEmpty() || parameter.domain.keywords.empty()) return is_changed;
  parameter.Set(parameter.domain.keywords.front());
  return !parameter.validated;
}

Variant GetAttributeParameterValue(AnalysisMapLayer& layer, const NetworkAttribute& attribute,
                                   const AttributeParameter& parameter) {
  const auto solver = Require<IRZSolverDefinition>(Get(layer, &AnalysisMapLayer::get_Definition).solver);
  Variant value;
  // Only S_OK counts. Another success code, such as S_FALSE, falls back to the parameter's default
  // just as a failure does.
  return solver->get_AttributeParameterValue(attribute.name, parameter.name, &value) == S_OK ? value
                                                                                             : parameter.default_value;
}

/// A restriction usage may be any factor, besides the keywords that are offered.
void ValidateValue(gp::Parameter& value, const AttributeParameter& parameter) {
  // Set before the test for an empty value, so that the keywords are on offer while nothing has
  // been entered.
  if (parameter.usage == ParameterUsage::kRestrictionUsage) value.domain = gp::KeywordsOf(kRestrictionUsageKeywords);
  if (value.IsEmpty()) return;
  if (const std::optional<Variant> converted = AttributeParameterFromText(parameter, value.Text())) {
    // Writes the converted value back as text, so that different spellings of one value end in the
    // same form.
    return value.Set(AttributeParameterText(parameter, *converted));
  }
  value.SetError(msg::kValueNotOfType, value.Text(), ValueTypeName(parameter.type));
  // Validate has emptied the domain beforehand, so keywords are found here only for a restriction
  // usage. The text of their check is then added to the type error.
  if (!value.domain.keywords.empty()) value.message.text += L" " + value.domain.Check(value.Text()).text;
}

/// The travel mode that the layer's solver holds. A mode given as text may bear the name of one of the network's and
/// still differ from it, so it is matched as a custom one: by its name alone the network's would take its place.
Ref<TravelMode> GetLayerTravelMode(IRZContext& context, const NetworkDescription& network) {
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  const Ref<TravelMode> mode = solver ? Get(Require<IRZSolverTravelModeDefinition>(solver),
                                            &IRZSolverTravelModeDefinition::get_AppliedTravelMode)
                                      : nullptr;
  // Without a solver or an applied mode, the mode of the data source is taken. That one may be
  // null too, which is why Execute tests the result.
  if (!mode) return GetDataSourceTravelMode(context, false).mode;
  mode->name = FormatCustomTravelModeName(ParseTravelModeName(mode->name).base);
  MatchTravelModeToNetwork(*mode, network, false);
  return mode;
}

/// The mode becomes a custom one, or it would be taken for the network's mode of its name and lose the value.
void SetParameterValue(TravelModeSettings& mode, NetworkParameterValue chosen) {
  // Attribute and parameter name together are the key, compared without regard to case, so a
  // parameter of the same name under another attribute is left alone. A value found is replaced
  // where it stands; otherwise one is appended, so the pair is not entered twice.
  const auto entry = std::ranges::find_if(mode.parameter_values, [&](const NetworkParameterValue& other) {
    return EqualsNoCase(other.attribute_name, chosen.attribute_name) &&
           EqualsNoCase(other.parameter_name, chosen.parameter_name);
  });
  (entry == mode.parameter_values.end() ? mode.parameter_values.emplace_back() : *entry) = std::move(chosen);
  mode.name = FormatCustomTravelModeName(ParseTravelModeName(mode.name).base);
}

}  // namespace

gp::Parameters GPRZUpdateAnalysisLayerAttributeParameter::ParameterInfo() const {
  return {
      MakeEditedLayerParameter(),
      {.name = kAttribute,
       .display_name = Message::ParameterizedAttributeParameter,
       .type = gp::StringType(),
       .note = Message::ParameterizedAttributeNote},
      {.name = kName,
       .display_name = Message::AttributeParameterNameParameter,
       .type = gp::StringType(),
       .note = Message::AttributeParameterNameNote},
      {kValue, Message::AttributeParameterValueParameter, gp::StringType(), gp::kOptional},
      MakeModifiedLayerParameter(),
  };
}

void GPRZUpdateAnalysisLayerAttributeParameter::Validate(gp::Parameters& parameters, bool update_values,
                                                         gp::Environment& environment) {
  // Cleared before the layer is looked at, so that a layer that cannot be used does not leave the
  // choices of an earlier one behind.
  for (const std::wstring_view name : {kAttribute, kName, kValue}) parameters[name].domain = {};
  const Ref<AnalysisMapLayer> layer = ValidateLayerParameter(parameters, parameters.IndexOf(kLayer), environment);
  if (!layer) return;
  parameters[kOutput].CopyValue(parameters[kLayer]);

  const Ref<NetworkDescription> network = layer->GetNetworkElement();
  bool is_new_choice = Offer(parameters[kAttribute], ListParameterizedAttributes(*network), update_values);
  const NetworkAttribute* attribute = network->FindAttribute(parameters[kAttribute].Text());
  // Offer also fills the parameter, so it has to run even when the attribute is already known to
  // be new. The |= sees to that, where || would skip the call.
  if (attribute) is_new_choice |= Offer(parameters[kName], ListAttributeParameters(*attribute), update_values);
  // The && stops at the first failure, so a wrong attribute does not bring a second error about
  // the parameter's name.
  const bool names_are_offered = gp::ValidateParameter(parameters, parameters.IndexOf(kAttribute), environment) &&
                                 gp::ValidateParameter(parameters, parameters.IndexOf(kName), environment);
  if (!names_are_offered) return;

  // The attribute can still be null here, for instance when the network has none with parameters.
  // Both that and an unknown parameter end in the one error below, which names the two texts.
  const AttributeParameter* parameter = attribute ? attribute->FindParameter(parameters[kName].Text()) : nullptr;
  if (!parameter)
    return parameters[kValue].SetError(msg::kNoSuchAttributeParameter, parameters[kAttribute].Text(),
                                       parameters[kName].Text());
  // A value entered for another attribute or parameter means nothing for this one, so a new choice
  // replaces it with the value in force. Without a new choice the text of the user stays and is
  // only checked.
  if (is_new_choice)
    parameters[kValue].Set(
        AttributeParameterText(*parameter, GetAttributeParameterValue(*layer, *attribute, *parameter)));
  ValidateValue(parameters[kValue], *parameter);
}

void GPRZUpdateAnalysisLayerAttributeParameter::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<AnalysisMapLayer> layer = RequireAnalysisLayer(*parameters[kLayer].value, run.environment);
  const Ref<NetworkDescription> network = layer->GetNetworkElement();
  const NetworkAttribute& attribute = network->Attribute(parameters[kAttribute].Text());
  const AttributeParameter& parameter =
      FindNetworkAttributeParameter(*network, attribute.name, parameters[kName].Text());

  IRZContext& context = layer->Context();
  // Starts from the mode in force rather than a fresh one, so that the other parameter values it
  // holds survive when the whole mode is applied again.
  const Ref<TravelMode> mode = GetLayerTravelMode(context, *network);
  if (!mode)
    throw HrException(E_FAIL, Format(L"The layer \"{}\" has no travel mode to hold the value.", layer->Name()));
  // A text that does not convert has been given an error by Validate. If one arrives here all the
  // same, value() throws std::bad_optional_access before the mode is changed.
  SetParameterValue(*mode, {attribute.name, parameter.name,
                            AttributeParameterFromText(parameter, parameters[kValue].Text()).value()});
  // Repeated after any matching in GetLayerTravelMode, because the mode's values and possibly its
  // name have changed since.
  MatchTravelModeToNetwork(*mode, *network, false);
  Check(Require<IRZSolverTravelModeDefinition>(Get(context, &IRZContext::get_Solver))->ApplyTravelMode(&context, mode));
  // Comes after the mode has been applied, so that a failure there does not leave the layer marked
  // as changed.
  MarkLayerChanged(*layer);
  parameters[kOutput].value = gp::MakeLayerValue(*layer);
}

}  // namespace kovu
