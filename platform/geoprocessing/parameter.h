#pragma once

#include <optional>
#include <vector>

#include "platform/framework/keywords.h"
#include "platform/geoprocessing/data_type.h"
#include "platform/geoprocessing/domain.h"
#include "platform/geoprocessing/simple_values.h"
#include "platform/geoprocessing/tool_messages.h"

namespace kovu::gp {

/// The direction of a parameter, and whether it must be given. The tool itself sets a derived output.
enum class Usage { kRequired, kOptional, kRequiredOutput, kOptionalOutput, kDerived };
using enum Usage;

/// One parameter of a tool: first what the tool declares, then its state in one run. A row of a tool's table reads
///
///     {L"append", Message::Append, gp::BooleanType(), gp::kOptional, L"APPEND", gp::Keywords({L"APPEND", L"CLEAR"})}
///
/// or names the members that it needs.
struct Parameter {
  std::wstring_view name;
  /// Empty for the name.
  std::wstring_view display_name;
  Ref<DataType> type;
  Usage usage = kRequired;
  /// The text form of the value that it starts with.
  std::wstring initial;
  Domain domain;
  std::wstring_view category;
  /// The names of the parameters from which its choices come.
  std::vector<std::wstring_view> dependencies;
  /// A second name by which it can be given.
  std::wstring_view alternate_name;
  bool enabled = true;
  /// For the help: what a user needs besides the type, such as the units of a number or what is taken when it is left
  /// out. Empty for nothing.
  std::wstring_view note;

  /// Never null in Parameters, which makes it from `initial` unless the tool has.
  Ref<Value> value;
  /// The user has given the value. A tool clears this once it has reacted to the change.
  bool altered = false;
  /// The value has been through a validation.
  bool validated = false;
  /// What validation has to say of it. An error keeps the tool from running.
  GPMessage message;

  bool IsOutput() const { return usage >= kRequiredOutput; }
  bool IsRequired() const { return usage == kRequired || usage == kRequiredOutput; }
  std::wstring_view DisplayName() const { return display_name.empty() ? name : display_name; }

  bool IsEmpty() const { return value->IsEmpty(); }
  /// A truth value reads as its keyword, if it has one.
  std::wstring Text() const;
  /// False when it is empty.
  bool Bool() const { return Scalar().TryBool().value_or(false); }
  /// These give nothing when it is empty or of another type.
  std::optional<int32_t> Long() const { return Scalar().TryInt32(); }
  std::optional<double> Double() const { return Scalar().TryDouble(); }
  std::optional<OleDate> Date() const { return Scalar().TryDate(); }
  std::optional<LinearUnit> Distance() const;
  Variant Scalar() const;
  /// What the text stands for in a table of Keyword rows.
  template <class KeywordTable>
  auto Choice(const KeywordTable& table) const {
    return FindKeywordValue(table, Text());
  }
  /// The items of a MultiValue and the rows of a ValueTable, to read or to change. Both throw for another value.
  std::vector<std::wstring>& List() const;
  std::vector<std::vector<std::wstring>>& Rows() const;

  /// The setters leave the marks as they are. This one looks nothing up, and answers as Value::SetAsText does.
  GPMessage SetText(std::wstring_view text);
  /// A text, number, truth value or date.
  void Set(const Variant& scalar);
  void SetDistance(LinearUnit distance);
  /// Takes a copy of another parameter's value.
  void CopyValue(const Parameter& source) { value = CloneOf(source.value); }
  void Clear() { value = type->NewValue(); }
  /// Takes a text from the user, looks up what it names and marks the parameter altered. Answers as SetText does.
  GPMessage Give(std::wstring_view text, Environment& environment);

  /// Reads the altered mark and clears it.
  bool TakeAltered() { return std::exchange(altered, false); }

  bool HasError() const { return IsError(message); }
  template <class... Arguments>
  void SetError(int32_t number, const Arguments&... arguments) {
    message = Error(number, arguments...);
  }
  /// An error that it holds already stays.
  template <class... Arguments>
  void SetWarning(int32_t number, const Arguments&... arguments) {
    if (!HasError()) message = Warning(number, arguments...);
  }
  void ClearMessage() { message = {}; }
};

/// The parameters of a tool, in order. A tool reaches them by the names its ParameterInfo gives them, so that the
/// order is said once; or by an enumeration of its own, which it keeps in step with that order.
class Parameters {
 public:
  Parameters(std::initializer_list<Parameter> parameters);
  /// Throws E_INVALIDARG for an initial text that is not of its parameter's type.
  Parameters(std::vector<Parameter> parameters = {});

  Parameter& operator[](size_t index) { return parameters_.at(index); }
  const Parameter& operator[](size_t index) const { return parameters_.at(index); }
  /// By either of its names, without regard to case; null when there is none.
  Parameter* Find(std::wstring_view name);
  const Parameter* Find(std::wstring_view name) const { return const_cast<Parameters*>(this)->Find(name); }
  /// The position of the parameter of this name. Throws E_INVALIDARG when there is none: the tool asked for a
  /// parameter that it does not have.
  size_t IndexOf(std::wstring_view name) const;
  Parameter& operator[](std::wstring_view name) { return (*this)[IndexOf(name)]; }
  const Parameter& operator[](std::wstring_view name) const { return (*this)[IndexOf(name)]; }

  size_t size() const { return parameters_.size(); }
  auto begin() { return parameters_.begin(); }
  auto end() { return parameters_.end(); }
  auto begin() const { return parameters_.begin(); }
  auto end() const { return parameters_.end(); }

  bool HasError() const;

 private:
  std::vector<Parameter> parameters_;
};

}  // namespace kovu::gp
