#include "platform/geoprocessing/parameter.h"

#include "platform/geoprocessing/list_values.h"

namespace kovu::gp {
namespace {

/// Whether it is a truth value that goes by two keywords.
bool IsSwitch(const Parameter& parameter) {
  const Ref<ScalarValue> scalar = As<ScalarValue>(parameter.value);
  return scalar && scalar->Type() == VT_BOOL && parameter.domain.keywords.size() == 2;
}

}  // namespace

std::wstring Parameter::Text() const {
  return IsSwitch(*this) && !IsEmpty() ? domain.keywords[Bool() ? 0 : 1] : value->GetAsText();
}

Variant Parameter::Scalar() const {
  const Ref<ScalarValue> scalar = As<ScalarValue>(value);
  return scalar ? scalar->Get() : Variant();
}

std::optional<LinearUnit> Parameter::Distance() const {
  const Ref<LinearUnitValue> distance = As<LinearUnitValue>(value);
  return distance && !distance->IsEmpty() ? std::optional(distance->Get()) : std::nullopt;
}

std::vector<std::wstring>& Parameter::List() const { return Require<MultiValue>(value)->items; }

std::vector<std::vector<std::wstring>>& Parameter::Rows() const { return Require<ValueTable>(value)->rows; }

GPMessage Parameter::SetText(std::wstring_view text) {
  if (!IsSwitch(*this)) return value->SetAsText(text);
  if (const std::wstring* keyword = domain.Find(text)) {
    Set(keyword == &domain.keywords.front());
    return {};
  }
  return IsError(value->SetAsText(text)) ? domain.Check(text) : GPMessage();
}

void Parameter::Set(const Variant& scalar) {
  if (!Is<ScalarValue>(value)) Clear();
  Require<ScalarValue>(value)->Set(scalar);
}

GPMessage Parameter::Give(std::wstring_view text, Environment& environment) {
  altered = true;
  if (IsSwitch(*this)) return SetText(text);
  GPMessage problem;
  value = type->CreateValue(text, environment, problem);
  return problem;
}

void Parameter::SetDistance(LinearUnit distance) { value = Make<LinearUnitValue>(distance); }

Parameters::Parameters(std::initializer_list<Parameter> parameters) : Parameters(std::vector<Parameter>(parameters)) {}

Parameters::Parameters(std::vector<Parameter> parameters) : parameters_(std::move(parameters)) {
  for (Parameter& parameter : parameters_) {
    if (parameter.value) continue;
    parameter.Clear();
    if (parameter.initial.empty()) continue;
    const GPMessage problem = parameter.SetText(parameter.initial);
    if (IsError(problem)) throw HrException(E_INVALIDARG, Format(L"{}: {}", parameter.name, problem.text));
  }
}

Parameter* Parameters::Find(std::wstring_view name) {
  const auto found = std::ranges::find_if(parameters_, [&](const Parameter& parameter) {
    return EqualsNoCase(parameter.name, name) || EqualsNoCase(parameter.alternate_name, name);
  });
  return name.empty() || found == parameters_.end() ? nullptr : &*found;
}

size_t Parameters::IndexOf(std::wstring_view name) const {
  const Parameter* found = Find(name);
  if (!found) throw HrException(E_INVALIDARG, Format(L"The tool has no parameter \"{}\".", name));
  return static_cast<size_t>(found - parameters_.data());
}

bool Parameters::HasError() const { return std::ranges::any_of(parameters_, &Parameter::HasError); }

}  // namespace kovu::gp
