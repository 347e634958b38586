/*
 * Holds the default way to make and check a value, and the variant for module layers, which looks
 * up the project's layers first and falls back on the default.
 */
#include "platform/geoprocessing/data_type.h"

#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/parameter.h"

namespace kovu::gp {

Ref<Value> DataType::CreateValue(std::wstring_view text, Environment&, GPMessage& problem) const {
  Ref<Value> value = NewValue();
  problem = value->SetAsText(text);
  return value;
}

GPMessage DataType::ValidateValue(const Value& value, const Parameter&, Environment&) const {
  // Makes an empty value just to learn the expected class.
  return ClassOf(&value) == ClassOf(NewValue()) ? GPMessage() : WrongType(value);
}

GPMessage DataType::WrongType(const Value& value) const {
  return Error(msg::kWrongDataType, value.GetAsText(), display_name_);
}

Ref<Value> CompositeLayerType::CreateValue(std::wstring_view text, Environment& environment, GPMessage& problem) const {
  const Ref<carto::Layer> layer = environment.FindLayer(text);
  const Ref<Value> value = layer ? MakeLayerValue(*layer) : nullptr;
  // A layer that yields no value, or one of another class, is treated like an unknown name: the
  // value then holds just the text, and ValidateValue does the complaining.
  if (value && ClassOf(value) == ClassOf(NewValue())) return value;
  return DataType::CreateValue(text, environment, problem);
}

GPMessage CompositeLayerType::ValidateValue(const Value& value, const Parameter& parameter,
                                            Environment& environment) const {
  GPMessage message = DataType::ValidateValue(value, parameter, environment);
  // An output stops here, as its layer need not exist yet.
  if (IsError(message) || parameter.IsOutput()) return message;
  const Ref<carto::Layer> layer = DecodeLayer(value, environment);
  if (!layer) return Error(msg::kDataMissing, parameter.DisplayName(), value.GetAsText());
  return IsModuleLayer(*layer) ? GPMessage() : WrongType(value);
}

}  // namespace kovu::gp
