#include "travexor/directions/output/engine/directions_run.h"

#include "travexor/directions/core/access/configuration_checks.h"
#include "travexor/directions/core/generation.h"
#include "travexor/directions/data/field_binding.h"
#include "travexor/directions/data/issues.h"
#include "travexor/directions/data/messages.h"

namespace kovu::DirectionsX {

DirectionsRun::DirectionsRun(const directions_resources& resources, IRZContext& context, Messages& messages,
                             TrackCancel* cancel)
    : resources_(resources),
      messages_(messages),
      cancel_(cancel),
      context_(ReadRouteContext(resources, context)),
      network_snapshot_(context_.network->GetWorkspace()),
      data_(context_) {
  context_.cancel = cancel;
  Checkpoint();
  ValidateDirectionsConfiguration(data_, context_.issues);
  Checkpoint();
  data_.ApplyDirectionsAttributes(context_.issues);
  Checkpoint();
  ValidateSolveResultFields(data_, context_.issues);
  Checkpoint();
  ApplyVoiceNameSupport(data_, context_.settings);
}

void DirectionsRun::Checkpoint() {
  ReportDirectionsIssues(context_.issues, messages_);
  ThrowIfCancelled(cancel_);
}

void DirectionsRun::DescribeRoutes(const ObjectArray* routes, DirectionsWriter& writer) {
  if (routes && routes->empty()) {
    throw HrException(DirectionsErrorHResult(error_code::solve_required), Message::SolveRequiredForDirections);
  }
  CustomDirectionsGenerator custom(data_);
  const generation_environment environment{data_, resources_, &custom};
  if (routes) {
    for (const Ref<IUnknown>& item : *routes) {
      const Ref<Row> row = As<Row>(item);
      if (!row) break;
      DescribeRoute(*row, environment, writer);
    }
  } else {
    Table& table = *data_.result().routes;
    const std::wstring fields = JoinFilteredFieldNames(*table.GetFields(), data_.schema.routes.Fields());
    for (Row& row : table.Search({.fields = fields})) DescribeRoute(row, environment, writer);
  }
  writer.Finish();
}

void DirectionsRun::DescribeRoute(Row& row, const generation_environment& environment, DirectionsWriter& writer) {
  directions_route route;
  data_.SetRouteRow(&row);
  const item_list items = RunDirectionsForRoute(environment, route);
  Checkpoint();
  writer.WriteRoute(route, items);
  data_.SetRouteRow(nullptr);
  ThrowIfCancelled(cancel_);
}

/// A failure of the core becomes an issue, with the description that a failed read has left on the thread.
item_list DirectionsRun::RunDirectionsForRoute(const generation_environment& environment, directions_route& route) {
  const auto generate =
      context_.style == kCampusDirectionsStyle ? GenerateWalkingDirections : GenerateDrivingDirections;
  SetErrorInfo(std::nullopt);
  try {
    return generate(environment, context_.settings, route, context_.issues);
  } catch (const code_exception& error) {
    context_.issues.AddErrorWithText(error.code(), GetErrorInfo().value_or(ErrorInfo{}).description);
    return {};
  }
}

}  // namespace kovu::DirectionsX
