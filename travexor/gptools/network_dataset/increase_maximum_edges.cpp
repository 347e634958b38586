#include "travexor/gptools/network_dataset/increase_maximum_edges.h"

#include "platform/geoprocessing/decode.h"
#include "platform/network/turn_class.h"
#include "platform/store/errors.h"
#include "platform/store/workspace.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/network_dataset/messages.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

constexpr int32_t kFewestEdges = 2;
constexpr int32_t kMostEdges = 50;

/// The least maximum that would raise that of the class. Nothing, with an error on the parameter, if none would.
std::optional<int32_t> NextMaximum(gp::Parameter& input, gp::Environment& environment) {
  if (input.HasError()) return std::nullopt;
  const gp::TableView turns = gp::DecodeFeatureLayer(*input.value, environment);
  const int32_t current = turns ? MaximumTurnEdges(*turns.table->GetFields()) : 0;
  if (current == 0) {
    input.SetError(msg::kBadParameter, Message::InputTurnFeatureClass, Message::AValidTurnFeatureClass);
  } else if (current >= kMostEdges) {
    input.SetError(msg::kMaximumEdgesReached, Message::BelowTheMaximum(kMostEdges));
  }
  return input.HasError() ? std::nullopt : std::optional(current + 1);
}

}  // namespace

gp::Parameters GPRZIncreaseMaximumEdges::ParameterInfo() const {
  return {
      {.name = kTurns,
       .display_name = Message::InputTurnFeatureClass,
       .type = gp::FeatureLayerType(),
       .domain = {.geometry_types = {GeometryType::kPolyline}}},
      {.name = kMaximum,
       .display_name = Message::MaximumEdges,
       .type = gp::LongType(),
       .note = Message::MaximumEdgesNote},
      {kOutput, Message::OutputTurnFeatureClass, gp::FeatureLayerType(), gp::kDerived},
  };
}

void GPRZIncreaseMaximumEdges::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  gp::ValidateParameters(parameters, environment);
  gp::Parameter& maximum = parameters[kMaximum];
  const std::optional<int32_t> next = NextMaximum(parameters[kTurns], environment);
  if (next && maximum.IsEmpty() && update_values) {
    maximum.ClearMessage();
    maximum.Set(*next);
  }
  const int32_t least = next.value_or(kFewestEdges);
  const int32_t wanted = maximum.Long().value_or(0);
  if (wanted < least || wanted > kMostEdges) maximum.SetError(msg::kMaximumEdgesOutOfRange, least, kMostEdges);
  if (update_values && !parameters.HasError()) parameters[kOutput].CopyValue(parameters[kTurns]);
}

void GPRZIncreaseMaximumEdges::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<Table> turns = gp::DecodeFeatureLayer(*parameters[kTurns].value, run.environment).table;
  if (!turns) throw HrException(E_FAIL, Message::ErrorOpening(parameters[kTurns].Text()));
  if (turns->GetWorkspace()->IsBeingEdited()) throw gp::ToolError(msg::kCannotAlterWhileEditing);
  try {
    IncreaseMaximumTurnEdges(*turns, parameters[kMaximum].Long().value());
  } catch (const HrException& failure) {
    if (failure.Code() == store_error::kLocked) run.messages.Add(gp::Error(msg::kCannotLock));
    throw;
  }
}

}  // namespace kovu
