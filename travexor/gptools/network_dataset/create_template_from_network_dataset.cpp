/*
 * Turns the schema of an existing network into XML text and writes it to the file that the user
 * names. UpdateMessages refuses, ahead of a run, a network that is not of the database kind and
 * one with script evaluators. Execute reads the network again from its parameter, and makes the
 * whole text before it touches the file.
 */
#include "travexor/gptools/network_dataset/create_template_from_network_dataset.h"

#include "platform/framework/files.h"
#include "platform/network/template/network_template.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/gptools/network_dataset/script_evaluators.h"
#include "travexor/netdata/dissolve/dissolve_network.h"

namespace kovu {

namespace msg = gp::msg;

gp::Parameters GPRZCreateTemplateFromNetworkDataset::ParameterInfo() const {
  return {
      {kNetwork, Message::NetworkDatasetParameter, gp::NetworkDatasetLayerType()},
      {.name = kTemplate,
       .display_name = Message::OutputNetworkDatasetTemplate,
       .type = gp::FileType(),
       .usage = gp::kRequiredOutput,
       .domain = {.extensions = {L"xml"}}},
  };
}

void GPRZCreateTemplateFromNetworkDataset::UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) {
  gp::Parameter& input = parameters[kNetwork];
  Ref<NetworkDescription> network;
  // After a failure there may be no network to look into, and both checks below dereference it.
  if (Failed(ReportNetworkDatasetParameter(input, environment, network))) return;
  if (network->network_type != NetworkType::kDatabase) input.SetError(msg::kNetworkNotInDatabase);
  if (HasScriptEvaluator(*network)) input.SetError(msg::kNetworkHasScriptEvaluator);
}

void GPRZCreateTemplateFromNetworkDataset::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<NetworkDescription> network = RequireNetworkElement(parameters[kNetwork], run.environment);
  if (network->schema_generation < kFourthSchemaGeneration) run.messages.Add(gp::Warning(msg::kTemplateOfOldNetwork));

  // A template describes a network to be built over any data, which a dissolve has not written.
  NetworkSchema schema = *network;
  // The erase works on a copy, so the description that the parameter gave keeps its property.
  std::erase_if(schema.properties, [](const auto& property) { return property.first == kDissolvedProperty; });
  std::string xml;
  // Guard turns an exception into its code, so that the tool's own message comes first and the
  // same code is thrown after it. A schema that cannot be written leaves a file already at the
  // path as it was.
  if (const HRESULT code = Guard([&] { xml = WriteNetworkTemplate(schema); }); Failed(code)) {
    run.messages.Add(gp::Error(msg::kCannotSerializeNetwork));
    throw HrException(code);
  }
  const std::wstring path = parameters[kTemplate].Text();
  try {
    WriteFile(ToPath(path), xml);
  } catch (const HrException&) {
    // Then why, such as a full disk.
    run.messages.Add(gp::Error(msg::kCannotWriteTemplate, path));
    throw;
  }
}

}  // namespace kovu
