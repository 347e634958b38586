/*
 * Carries one named value between a solver's member and XML, JSON, a property set or a stream.
 * Writers fetch the value through the getter, and readers convert what they find to the declared
 * type before the setter stores it. The first three forms find values by name and can leave some
 * out, while the stream holds bare values, so it must be read with the same settings, order and
 * version as it was written.
 */
#include "travexor/solvers/framework/definition/setting.h"

#include "platform/framework/arrays.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "platform/framework/xml_serialize.h"
#include "platform/geometry/geometry_json.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {
namespace {

// Both lambdas hold a reference to the member, so the setting must not outlive the object that
// owns it.
template <class T>
Setting Plain(std::wstring_view name, VarType type, T& member, T (Variant::*convert)() const) {
  return {name, type, [&member] { return Variant(member); },
          [&member, convert](const Variant& value) { member = (value.*convert)(); }};
}

/// Calls `visit` with a value of the C++ type that stands for `type`; a Variant for all but the plain ones.
template <class Visit>
void WithTypeOf(VarType type, Visit visit) {
  // Writers use the second argument to convert a Variant; readers use the first only for its type
  // or as the place to read into. For other types the identity passes the Variant through
  // unchanged.
  switch (type) {
    case VT_BOOL:
      return visit(bool{}, &Variant::ToBool);
    case VT_I4:
      return visit(int32_t{}, &Variant::ToInt32);
    case VT_R8:
      return visit(double{}, &Variant::ToDouble);
    case VT_BSTR:
      return visit(std::wstring{}, &Variant::ToString);
    default:
      return visit(Variant{}, std::identity());
  }
}

// Arrays are tested first, since they count as empty by their length and not by comparison with
// zero.
bool HoldsNothing(const Variant& value) {
  if (const auto texts = As<StringArray>(value.GetObject())) return texts->empty();
  if (const auto numbers = As<LongArray>(value.GetObject())) return numbers->empty();
  return value.IsText() ? value.Text().empty() : value == Variant(0);
}

}  // namespace

Setting::Setting(std::wstring_view name, VarType type, Getter get, Setter set)
    : name_(name), type_(type), get_(std::move(get)), set_(std::move(set)) {}

Setting::Setting(std::wstring_view name, bool& member) : Setting(Plain(name, VT_BOOL, member, &Variant::ToBool)) {}

Setting::Setting(std::wstring_view name, int32_t& member) : Setting(Plain(name, VT_I4, member, &Variant::ToInt32)) {}

Setting::Setting(std::wstring_view name, double& member) : Setting(Plain(name, VT_R8, member, &Variant::ToDouble)) {}

Setting::Setting(std::wstring_view name, std::wstring& member)
    : Setting(Plain(name, VT_BSTR, member, &Variant::ToString)) {}

Setting Setting::Limit(std::wstring_view name, Variant& member, VarType type) {
  // Turning empty into null makes a missing limit explicit: the property set stores a null
  // property, while XML and JSON, which ask for a value, write nothing.
  const auto or_null = [](const Variant& value) { return value.HasValue() ? value : Variant::Null(); };
  return Setting(
             name, VT_VARIANT, [=, &member] { return or_null(member); },
             [=, &member](const Variant& value) { member = ToLimit(or_null(value), type); })
      .Optional();
}

// Works on a copy, so the modifiers can be chained and the setting they are called on does not
// change.
template <class Value>
Setting Setting::With(Value Setting::*member, Value value) const {
  Setting changed = *this;
  changed.*member = value;
  return changed;
}

Setting Setting::UnlessEmpty() const { return With(&Setting::unless_empty_, true); }
Setting Setting::Optional() const { return With(&Setting::optional_, true); }
Setting Setting::AsShort() const { return With(&Setting::as_short_, true); }
Setting Setting::Since(int16_t version) const { return With(&Setting::since_, version); }
Setting Setting::OfType(std::wstring_view type_name) const { return With(&Setting::type_name_, type_name); }

void Setting::ThrowUnknownName(std::wstring_view setting, std::wstring_view text) {
  throw HrException(E_UNEXPECTED, Format(L"\"{}\" is not a value of the solver setting {}.", text, setting));
}

// An empty Variant tells the writers by name to skip the setting.
Variant Setting::ValueToWrite() const {
  const Variant value = get_();
  return unless_empty_ && HoldsNothing(value) ? Variant() : value;
}

// FindBestSequence becomes findBestSequence. The name must not be empty, as its first character is
// read.
std::wstring Setting::JsonName() const { return ToLower(name_.front()) + std::wstring(name_.substr(1)); }

void Setting::Write(XMLSerializeData& data) const {
  const Variant value = ValueToWrite();
  if (value.HasValue()) WithTypeOf(type_, [&](auto, auto convert) { data.Add(name_, std::invoke(convert, value)); });
}

void Setting::Read(const XMLSerializeData& data) const {
  // Objects are read by their type name instead of by a C++ value type.
  if (type_ == VT_UNKNOWN) {
    if (Ref<IUnknown> object; data.Read(name_, object, type_name_)) set_(object);
    return;
  }
  WithTypeOf(type_, [&](auto value, auto) {
    if (data.Read(name_, value)) set_(value);
  });
}

void Setting::Write(Json& object) const {
  const Variant value = ValueToWrite();
  if (const auto reference = As<SpatialReference>(value.GetObject())) {
    object.Set(JsonName(), SpatialReferenceToJson(*reference));
  } else if (value.HasValue()) {
    object.Set(JsonName(), ToJson(value));
  }
}

void Setting::Read(const Json& object) const {
  const Json& member = object[JsonName()];
  if (member.IsNull()) return;
  // Must precede the general object branch, which would also catch a spatial reference, although
  // that is written in a JSON form of its own.
  if (type_name_ == SpatialReference::kClass.name) return set_(SpatialReferenceFromJson(member));
  if (type_ == VT_UNKNOWN) return set_(ObjectFromJson(member, type_name_));
  // JSON holds a date as milliseconds since 1970, as ToJson writes it.
  if (type_ == VT_DATE && member.IsNumber()) return set_(OleDate::FromUnixMilliseconds(member.AsInt64()));
  const Variant value = VariantFromJson(member);
  set_(type_ == VT_VARIANT ? value : value.ChangeType(type_));
}

void Setting::Write(PropertySet& properties) const {
  const Variant value = ValueToWrite();
  if (!value.IsEmpty()) properties.SetProperty(name_, as_short_ ? value.ChangeType(VT_I2) : value);
}

// A missing property is an error unless the setting is optional. An optional switch then turns
// off, while other optional settings keep their value. The type change also brings a switch stored
// as a 16-bit integer back to its own type.
void Setting::Read(const PropertySet& properties) const {
  const Variant value = properties.GetProperty(name_);
  if (!value.IsEmpty()) return set_(type_ == VT_VARIANT ? value : value.ChangeType(type_));
  if (!optional_) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  if (type_ == VT_BOOL) set_(false);
}

// Takes the getter's value directly, because skipping an empty one would shift the fields after
// it. A setting since version 3 is neither written to nor read from a version 2 stream, and its
// member then keeps its value.
void Setting::Write(ObjectStream& stream, int16_t version) const {
  if (version >= since_) WithTypeOf(type_, [&](auto, auto convert) { stream.Write(std::invoke(convert, get_())); });
}

void Setting::Read(ObjectStream& stream, int16_t version) const {
  if (version >= since_) WithTypeOf(type_, [&](auto value, auto) { set_(stream.Read<decltype(value)>()); });
}

Variant ToLimit(const Variant& value, VarType type) {
  if (!value.HasValue()) return value;
  Variant limit = value;
  if (Failed(limit.TryChangeType(type)))
    throw HrException(solver_error::kCannotConvertInput, Message::CannotConvertInput);
  // Written as a negation so that NaN is refused along with negative numbers; zero passes.
  if (!(limit.ToDouble() >= 0)) throw HrException(E_INVALIDARG, Message::InvalidArgument);
  return limit;
}

}  // namespace kovu
