#include "platform/geoprocessing/simple_values.h"

#include <cmath>

#include "platform/framework/number_text.h"
#include "platform/framework/object_stream.h"
#include "platform/geoprocessing/domain.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/template/vocabulary.h"

namespace kovu::gp {
namespace {

using network_template::kBooleans;
using network_template::kUnitWords;

constexpr Keyword<VarType> kScalarForms[] = {
    {L"Long: a whole number", VT_I4},
    {L"Double: a number such as 2.5", VT_R8},
    {L"Boolean: true or false", VT_BOOL},
    {L"Date: 2026-03-14T08:30, 3/14/2026 8:30 AM or 8:30", VT_DATE},
};

std::optional<double> ParseFinite(std::wstring_view text) {
  const std::optional<double> number = ParseDouble(text);
  return number && std::isfinite(*number) ? number : std::nullopt;
}

/// Stricter than a Variant's conversions, which would round "2.5" and read "1,000" as 1000. Empty for a text of another
/// form.
Variant ParseScalar(std::wstring_view text, VarType type) {
  const auto value_of = [](const auto& parsed) { return parsed ? Variant(*parsed) : Variant(); };
  switch (type) {
    case VT_I4:
      return value_of(value_of(ParseInteger(text)).TryInt32());
    case VT_R8:
      return value_of(ParseFinite(text));
    case VT_BOOL:
      return value_of(FindKeywordValue(kBooleans, Trim(text)));
    case VT_DATE:
      return value_of(OleDate::Parse(Trim(text)));
    default:
      return text;
  }
}

Domain LengthUnitWords() {
  Domain words;
  for (const auto& [word, units] : kUnitWords) {
    if (IsLengthUnit(units)) words.keywords.emplace_back(word);
  }
  return words;
}

}  // namespace

void ScalarValue::Set(const Variant& value) {
  const bool empty = !value.HasValue() || (value.IsText() && value.Text().empty());
  value_ = empty ? Variant() : value.ChangeType(type_);
  empty_ = empty;
}

std::wstring ScalarValue::GetAsText() const {
  if (empty_) return {};
  return type_ == VT_BOOL ? std::wstring(KeywordOf(kBooleans, value_.ToBool())) : value_.ToString();
}

GPMessage ScalarValue::SetAsText(std::wstring_view text) {
  Set(text.empty() ? Variant() : ParseScalar(text, type_));
  if (empty_ && !text.empty()) return Error(msg::kWrongDataType, text, KeywordOf(kScalarForms, type_));
  return {};
}

void ScalarValue::Save(ObjectStream& stream) const { stream.Write(type_, value_); }

void ScalarValue::Load(ObjectStream& stream) {
  stream.Read(type_);
  Set(stream.Read<Variant>());
}

void ScalarValue::Serialize(XMLSerializeData& data) const { data.Add(L"Type", type_).Add(L"Value", value_); }

void ScalarValue::Deserialize(const XMLSerializeData& data) {
  data.Read(L"Type", type_);
  Set(data.Get<Variant>(L"Value"));
}

GPMessage PasswordValue::SetAsText(std::wstring_view text) {
  secret_ = text;
  return {};
}

void LinearUnitValue::Set(LinearUnit value) {
  value_ = value;
  empty_ = false;
}

void LinearUnitValue::Empty() {
  value_ = {};
  empty_ = true;
}

std::wstring LinearUnitValue::GetAsText() const {
  return empty_ ? L"" : Format(L"{} {}", FormatDouble(value_.distance), KeywordOf(kUnitWords, value_.units));
}

GPMessage LinearUnitValue::SetAsText(std::wstring_view text) {
  Empty();
  text = Trim(text);
  if (text.empty()) return {};

  const size_t blank = std::min(text.find(L' '), text.size());
  const std::optional<double> distance = ParseFinite(text.substr(0, blank));
  if (!distance) return Error(msg::kWrongDataType, text, L"Linear Unit: a number and its units, such as 500 Meters");

  const std::wstring_view word = Trim(text.substr(blank));
  const std::optional<Units> units = word.empty() ? Units::kUnknown : FindKeywordValue(kUnitWords, word);
  if (!units || (*units != Units::kUnknown && !IsLengthUnit(*units))) return LengthUnitWords().Check(word);
  Set({*distance, *units});
  return {};
}

void LinearUnitValue::Save(ObjectStream& stream) const {
  SaveBase(stream);
  stream.Write(value_.distance, value_.units);
}

void LinearUnitValue::Load(ObjectStream& stream) {
  LoadBase(stream);
  stream.Read(value_.distance, value_.units);
}

void LinearUnitValue::Serialize(XMLSerializeData& data) const {
  SerializeBase(data);
  data.Add(L"Value", value_.distance).Add(L"Units", value_.units);
}

void LinearUnitValue::Deserialize(const XMLSerializeData& data) {
  DeserializeBase(data);
  value_ = {data.Get<double>(L"Value"), data.Get<Units>(L"Units")};
}

}  // namespace kovu::gp
