/*
 * Checks a tool's parameters before it runs and leaves one finding in the message of each.
 * Tool::Validate lets the tool adjust its parameters, then runs the standard check, then lets the
 * tool amend the messages. The standard check goes through FindProblem, which sends field names to
 * a look-up in the table they depend on and leaves other values to their type. A failure thrown on
 * the way becomes an error message of the parameter.
 */
#include "platform/geoprocessing/tool.h"

#include "platform/geoprocessing/decode.h"
#include "platform/store/table.h"

namespace kovu::gp {
namespace {

GPMessage CheckFieldName(const Parameter& parameter, const Parameters& parameters, Environment& environment) {
  const Parameter* source = parameter.dependencies.empty() ? nullptr : parameters.Find(parameter.dependencies.front());
  const TableView view = source ? DecodeTableView(*source->value, environment) : TableView();
  // Without a table there is nothing to compare the name with, so it passes with a blank message.
  if (!view) return {};

  const Fields& fields = *view.table->GetFields();
  const int index = fields.Find(parameter.Text());
  if (index < 0) {
    return Error(msg::kFieldMissing, parameter.Text(),
                 Join(fields.List() | std::views::transform(&Field::name), L", "));
  }
  const auto& allowed = parameter.domain.field_types;
  const bool fits = allowed.empty() || std::ranges::count(allowed, fields[index].type) > 0;
  return fits ? GPMessage() : Error(msg::kWrongFieldType, parameter.Text());
}

GPMessage FindProblem(const Parameter& parameter, const Parameters& parameters, Environment& environment) {
  // A disabled parameter is still checked once it has been altered.
  if (parameter.usage == kDerived || (!parameter.enabled && !parameter.altered)) return {};
  if (parameter.IsEmpty()) {
    return parameter.IsRequired() ? Error(msg::kValueRequired) : GPMessage();
  }
  if (FieldNameType()->Accepts(*parameter.type)) return CheckFieldName(parameter, parameters, environment);
  return parameter.type->ValidateValue(*parameter.value, parameter, environment);
}

}  // namespace

void Tool::Validate(Parameters& parameters, bool, Environment& environment) {
  UpdateParameters(parameters, environment);
  ValidateParameters(parameters, environment);
  UpdateMessages(parameters, environment);
}

bool ValidateParameter(Parameters& parameters, size_t index, Environment& environment) {
  Parameter& parameter = parameters[index];
  try {
    parameter.message = FindProblem(parameter, parameters, environment);
  } catch (const HrException& failure) {
    // The cause follows after one space, the form by which ReportFailure recognises it when the
    // tool later fails for the same reason.
    parameter.SetError(msg::kCannotOpen, parameter.Text());
    parameter.message.text += L" " + failure.GetErrorDescription();
  }
  // An optional parameter left empty gives false too, though it has no error.
  return !parameter.IsEmpty() && !parameter.HasError();
}

void ValidateParameters(Parameters& parameters, Environment& environment) {
  for (size_t i = 0; i < parameters.size(); ++i) ValidateParameter(parameters, i, environment);
}

}  // namespace kovu::gp
