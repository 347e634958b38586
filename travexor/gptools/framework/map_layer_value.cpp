/*
 * Builds the geoprocessing value that stands for an analysis layer of a map.
 * MakeAnalysisLayerValue reads the definition and the network from the layer's context source,
 * creates and names the value, and then gives it locators, members, network, parameter values and
 * solver settings. The members go through DescribeMembers, which both changes the value and
 * returns descriptions for the caller to attach. The name has to be set before the members are
 * described, since their paths start with it.
 */
#include "travexor/gptools/framework/map_layer_value.h"

#include "platform/cartography/table_view.h"
#include "platform/com/class_registry.h"
#include "platform/network/network_description.h"
#include "platform/store/table.h"
#include "travexor/context/class_helper.h"
#include "travexor/gptools/framework/layer_value_definition.h"
#include "travexor/interfaces/attribute_parameter.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/class_ids/gp_values.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/context_source.h"
#include "travexor/interfaces/gp_layer.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver.h"

namespace kovu {
namespace {

/// Adds the class definitions of the members to the value, and gives the values that describe them.
std::vector<Ref<gp::DataValue>> DescribeMembers(const std::vector<Ref<carto::Layer>>& members,
                                                gp::CompositeLayerValue& value) {
  // Members that are not valid table views, or for which the helper finds no class definition, are
  // skipped without an error, so other layers in the group do no harm. A definition is added in
  // the same step as its description, which keeps the two in the same order.
  const Ref<RZClassHelper> helper = Make<RZClassHelper>();
  std::vector<Ref<gp::DataValue>> described;
  for (const Ref<carto::Layer>& member : members) {
    const Ref<carto::TableView> view = As<carto::TableView>(member);
    Ref<IRZClassDefinition> definition;
    if (!view || !view->IsValid() || Failed(helper->GetClassDefinition(&view->GetTable(), &definition)) ||
        !definition) {
      continue;
    }
    Check(Require<IGPRZLayer>(&value)->AddClassDefinition(definition, &view->GetTable()));
    // The path is made from the two names: a view Stops in a value named Route 1 gets Route
    // 1\Stops.
    described.push_back(gp::DescribeTable(view->GetTable(), value.Name() + L"\\" + view->Name(), view->Name()));
  }
  return described;
}

/// For each parameter of the network. A travel mode need not name them all, and a solve takes the defaults of the rest.
Ref<IRZAttributeParameterValueArray> ParameterValuesOf(IRZSolverDefinition& solver, const NetworkSchema& network) {
  // An entry is known by attribute and parameter name together. Two attributes that each have a
  // parameter of the same name give two entries, each with its own value.
  const auto values = Create<IRZAttributeParameterValueArray>(CLSID_RZAttributeParameterValueArray);
  for (const NetworkAttribute& attribute : network.attributes) {
    for (const AttributeParameter& parameter : attribute.parameters) {
      Variant chosen;
      if (Failed(solver.get_AttributeParameterValue(attribute.name, parameter.name, &chosen)))
        chosen = parameter.default_value;
      const auto value = Create<IRZAttributeParameterValue>(CLSID_RZAttributeParameterValue);
      Check(value->put_AttributeName(attribute.name));
      Check(value->put_ParameterName(parameter.name));
      Check(value->put_VarType(parameter.type));
      Check(value->put_Value(chosen));
      Check(values->Add(value));
    }
  }
  return values;
}

}  // namespace

// The layers go first, so their class definitions come before those of the tables. Layers become
// children one by one, while the tables are handed over as one list.
void FillGPLayerFromMapLayer(carto::CompositeLayer& layer, gp::CompositeLayerValue& value) {
  for (const Ref<gp::DataValue>& child : DescribeMembers(layer.Layers(), value)) value.Add(child);
  Check(Require<IGPStandaloneTableCollection>(&value)->putref_TableViews(DescribeMembers(layer.Tables(), value)));
}

Ref<gp::CompositeLayerValue> MakeAnalysisLayerValue(carto::Layer& layer) {
  const Ref<IRZContextSource> source = As<IRZContextSource>(&layer);
  // Another kind of layer is an ordinary answer, but an analysis layer without a network is an
  // error. The network is needed below for its catalog path and its attributes.
  if (!source) return nullptr;
  const AnalysisDefinition definition = Get(source, &IRZContextSource::get_Definition);
  const Ref<NetworkDescription> network = Get(source, &IRZContextSource::get_NetworkElement);
  if (!network) throw HrException(E_FAIL, Format(L"The layer \"{}\" has no network.", layer.Name()));

  const auto value = Create<gp::CompositeLayerValue>(CLSID_GPRZLayer);
  const Ref<IGPRZLayer2> analysis = Require<IGPRZLayer2>(value);
  value->SetName(layer.Name());
  // This definition is built on the layer's own locators, so it is only a step on the way and the
  // value receives the clone.
  const auto locators =
      Make<SPXRZLayerDefinition>(definition.locator, definition.class_locators, network->catalog_path);
  Check(analysis->putref_LayerDefinition(CloneOf(locators)));
  FillGPLayerFromMapLayer(*Require<carto::CompositeLayer>(&layer), *value);
  Check(analysis->putref_NetworkDataset(network));

  const auto parameter_values = ParameterValuesOf(*Require<IRZSolverDefinition>(definition.solver), *network);
  Check(Require<IGPRZLayerImpl>(value)->put_AttributeParameterValues(parameter_values));
  Check(Create<IGPRZSolverPropertiesImpl>(CLSID_GPRZUtilities)->WriteSolverSettings(definition.solver, analysis));
  return value;
}

}  // namespace kovu
