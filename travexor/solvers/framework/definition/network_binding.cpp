/*
 * Adapts a solver's definition to a network's attributes, in full for a new context or by
 * reconciling the names it already lists. Binding first rewrites names in the network's spelling,
 * because later tests compare exact names, and then fills in costs, hierarchy, impedance and
 * restrictions. Searches return pointers into the network's own attribute list, so a result is
 * good only while that list stays unchanged.
 */
#include "travexor/solvers/framework/definition/network_binding.h"

#include "platform/com/class_registry.h"
#include "platform/network/network_description.h"
#include "travexor/context/context_helper.h"
#include "travexor/interfaces/agent.h"
#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu {
namespace {

constexpr std::wstring_view kServiceAreaSolverName = L"Service Area Solver";

// The order decides when no cost attribute is marked as default: with one cost in kilometers and
// one in seconds, seconds win. The unknown unit stands last, so a cost without known units is
// still preferred to none.
constexpr Units kImpedanceUnitsByPreference[] = {
    Units::kMinutes,    Units::kSeconds,        Units::kHours,         Units::kDays,
    Units::kMeters,     Units::kKilometers,     Units::kMiles,         Units::kFeet,
    Units::kYards,      Units::kDecimalDegrees, Units::kCentimeters,   Units::kMillimeters,
    Units::kDecimeters, Units::kInches,         Units::kNauticalMiles, Units::kUnknown};

template <class Test>
const NetworkAttribute* FindAttributeIf(const NetworkSchema& network, Test test) {
  const auto found = std::ranges::find_if(network.attributes, test);
  return found == network.attributes.end() ? nullptr : &*found;
}

// A name that finds nothing, or finds an attribute of another usage, stays as it was.
void Respell(std::wstring& name, const NetworkSchema& network, AttributeUsage usage) {
  const NetworkAttribute* attribute = network.FindAttribute(name);
  if (attribute && attribute->usage == usage) name = attribute->name;
}

// A null list stays null, which binding later takes to mean that no restrictions were chosen.
// Other lists are edited in place, so holders of the same array see the new spelling.
void Respell(StringArray* names, const NetworkSchema& network, AttributeUsage usage) {
  if (!names) return;
  for (std::wstring& name : names->Edit()) Respell(name, network, usage);
}

bool Holds(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

std::vector<std::wstring> ListCostAttributeNames(const NetworkSchema& network, bool time_units_only) {
  std::vector<std::wstring> names;
  for (const NetworkAttribute& attribute : network.attributes) {
    if (attribute.usage != AttributeUsage::kCost) continue;
    if (!time_units_only || IsTimeUnit(attribute.units)) names.push_back(attribute.name);
  }
  return names;
}

bool HasNetworkAttribute(const NetworkSchema& network, std::wstring_view name) {
  return FindAttributeIf(network, [&](const NetworkAttribute& attribute) { return attribute.name == name; });
}

const NetworkAttribute* FindDefaultAttribute(const NetworkSchema& network, AttributeUsage usage) {
  return FindAttributeIf(
      network, [&](const NetworkAttribute& attribute) { return attribute.usage == usage && attribute.use_by_default; });
}

const NetworkAttribute* FindCostAttributeByUnits(const NetworkSchema& network, Units units) {
  return FindAttributeIf(network, [&](const NetworkAttribute& attribute) {
    return attribute.usage == AttributeUsage::kCost && attribute.units == units;
  });
}

const NetworkAttribute* ChooseDefaultImpedance(const NetworkSchema& network) {
  if (const NetworkAttribute* marked = FindDefaultAttribute(network, AttributeUsage::kCost)) return marked;
  for (const Units units : kImpedanceUnitsByPreference) {
    if (const NetworkAttribute* attribute = FindCostAttributeByUnits(network, units)) return attribute;
  }
  return nullptr;
}

void FillDefaultRestrictions(const NetworkSchema& network, StringArray& names) {
  names.Edit().clear();
  for (const NetworkAttribute& attribute : network.attributes) {
    if (attribute.usage == AttributeUsage::kRestriction && attribute.use_by_default) names.push_back(attribute.name);
  }
}

void BindAttributeNamesToNetwork(SolverDefinition& definition, const NetworkSchema& network) {
  Respell(definition.impedance, network, AttributeUsage::kCost);
  for (std::wstring& name : definition.cost_attribute_names) Respell(name, network, AttributeUsage::kCost);
  Respell(definition.accumulate_names, network, AttributeUsage::kCost);
  Respell(definition.restriction_names, network, AttributeUsage::kRestriction);
}

void TakeHierarchyDefaults(SolverDefinition& definition, const NetworkDescription& network, bool default_settings,
                           std::wstring_view solver_name) {
  const NetworkAttribute* attribute = network.HierarchyAttribute();
  if (!attribute) return;
  HierarchySettings& hierarchy = definition.hierarchy;
  hierarchy.attribute = attribute->name;
  // A service gives only the attribute's name; levels and use stay as the definition has them.
  if (network.IsService()) return;
  if (hierarchy.level_count == 0) {
    // Setting the count comes first because it sizes the maxima to one less than the levels, and
    // the copy takes exactly that many: three levels copy two values. The network must list at
    // least that many.
    hierarchy.SetLevelCount(network.HierarchyLevelCount());
    std::copy_n(network.hierarchy_level_maxima.begin(), hierarchy.max_values.size(), hierarchy.max_values.begin());
  }
  if (default_settings)
    hierarchy.use = solver_name != kServiceAreaSolverName && (hierarchy.use || attribute->use_by_default);
}

void BindDefinitionToNetwork(SolverDefinition& definition, const NetworkDescription& network, bool default_settings,
                             std::wstring_view solver_name) {
  BindAttributeNamesToNetwork(definition, network);
  definition.cost_attribute_names = ListCostAttributeNames(network);
  TakeHierarchyDefaults(definition, network, default_settings, solver_name);
  // This exact test relies on the respelling above. A missing impedance becomes the default one,
  // or empty when the network has no cost attribute.
  if (!HasNetworkAttribute(network, definition.impedance)) {
    const NetworkAttribute* impedance = ChooseDefaultImpedance(network);
    definition.impedance = impedance ? impedance->name : L"";
  }
  // Null means that no restrictions were chosen; an empty array is a choice of none and is kept.
  if (!definition.restriction_names) {
    definition.restriction_names = Make<StringArray>();
    FillDefaultRestrictions(network, *definition.restriction_names);
  }
}

// Surviving names keep their old order. Take costs Old and Miles, both accumulated, with Old as
// impedance, on a network with Miles and a default Minutes: Minutes takes Old's place, the list
// becomes Minutes, Miles, and only Miles stays accumulated.
void ReconcileAttributeNames(SolverDefinition& definition, const NetworkSchema& network) {
  std::vector<std::wstring> names;
  const Ref<StringArray> accumulated = Make<StringArray>();
  const auto list = [&](const std::wstring& name) {
    if (!Holds(names, name)) names.push_back(name);
  };
  for (const std::wstring& name : definition.cost_attribute_names) {
    if (HasNetworkAttribute(network, name)) {
      list(name);
      if (Holds(definition.Accumulated(), name)) accumulated->push_back(name);
    } else if (name == definition.impedance) {
      const NetworkAttribute* impedance = ChooseDefaultImpedance(network);
      // Thrown before anything is assigned, so the definition is unchanged on failure.
      if (!impedance) throw HrException(solver_error::kNotBound, L"The network dataset has no cost attribute.");
      definition.impedance = impedance->name;
      list(impedance->name);
    }
  }
  // New names follow in the network's order; those already listed, such as a replacement
  // impedance, are skipped.
  std::ranges::for_each(ListCostAttributeNames(network), list);
  definition.cost_attribute_names = std::move(names);
  definition.accumulate_names = accumulated;
}

void AddRegisteredAgents(IRZContext& context, NetworkDescription& network) {
  const Ref<RZContextHelper> helper = Make<RZContextHelper>(&context);
  const Ref<INamedSet> agents = Get(context, &IRZContext::get_Agents);
  for (const Guid& class_id : ClassesInCategory(CATID_Agent)) {
    const Ref<IRZAgent> agent = Create<IRZAgent>(class_id);
    bool applicable = false;
    // An agent that fails to answer is passed over like one that does not apply. Attaching then
    // comes before adding, so the set receives only attached agents.
    if (Failed(agent->IsApplicable(&network, helper, &applicable)) || !applicable) continue;
    Check(agent->Attach(&network, helper));
    Check(agents->Add(Get(Require<IRZAgentDefinition>(agent), &IRZAgentDefinition::get_AgentName), agent));
  }
}

}  // namespace kovu
