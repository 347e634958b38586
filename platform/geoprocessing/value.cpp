/*
 * Implements the part that values share: the empty flag in stream and XML form, and a refusal of
 * properties a value does not have.
 */
#include "platform/geoprocessing/value.h"

#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"

namespace kovu::gp {

Variant Value::Describe(std::wstring_view property) const {
  throw HrException(E_INVALIDARG, Format(L"The value has no property \"{}\".", property));
}

void Value::SaveBase(ObjectStream& stream) const { stream.Write(empty_); }

void Value::LoadBase(ObjectStream& stream) { stream.Read(empty_); }

void Value::SerializeBase(XMLSerializeData& data) const {
  // Written for an empty value only, so a filled one carries no such element.
  if (empty_) data.Add(L"IsEmpty", true);
}

void Value::DeserializeBase(const XMLSerializeData& data) { empty_ = data.Get<bool>(L"IsEmpty"); }

}  // namespace kovu::gp
