#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/framework/keywords.h"

namespace kovu {

class Json;
class ObjectStream;
class PropertySet;
class XMLSerializeData;

/// Ties a member of a solver to the name under which it is stored. A solver lists its settings, and the functions below
/// write and read such a list in each form:
///
///     return {{L"FindBestSequence", find_best_sequence_},
///             {L"OutputLines", output_lines_, kOutputLineEnumNames},
///             Setting::Limit(L"DefaultCutoff", default_cutoff_, VT_R8)};
///
/// The name is that of the XML element and of the property; in JSON it begins with a small letter. A setting that is
/// absent from XML or JSON keeps its value.
class Setting {
 public:
  /// An empty Variant leaves the setting out.
  using Getter = std::function<Variant()>;
  using Setter = std::function<void(const Variant&)>;

  /// The setter receives values of `type`, or of any type for VT_VARIANT.
  Setting(std::wstring_view name, VarType type, Getter get, Setter set);

  Setting(std::wstring_view name, bool& member);
  Setting(std::wstring_view name, int32_t& member);
  Setting(std::wstring_view name, double& member);
  Setting(std::wstring_view name, std::wstring& member);

  /// An enumeration as its exact name. The empty name keeps the value, and any other unknown one fails the load. An
  /// optional member is left out while it is not set.
  template <class Member, class Enum, size_t N>
  Setting(std::wstring_view name, Member& member, const Keyword<Enum> (&names)[N])
      : Setting(
            name, VT_BSTR,
            [&member, &names] {
              const std::optional<Enum> value = member;
              return value ? Variant(KeywordOf(names, *value)) : Variant();
            },
            [name, &member, &names](const Variant& text) {
              if (!text.Text().empty()) member = ValueOfName<Enum>(name, names, text.Text());
            }) {}

  /// An enumeration as its number.
  template <class Enum>
  static Setting Code(std::wstring_view name, Enum& member) {
    return {name, VT_I4, [&member] { return Variant(static_cast<int32_t>(member)); },
            [&member](const Variant& code) { member = static_cast<Enum>(code.ToInt32()); }};
  }

  /// An object that is left out while it is null.
  template <class T>
  static Setting Object(std::wstring_view name, Ref<T>& member, std::wstring_view type_name) {
    return Setting(
               name, VT_UNKNOWN, [&member] { return member ? Variant(member) : Variant(); },
               [&member](const Variant& object) { member = As<T>(object.GetObject()); })
        .OfType(type_name);
  }

  /// A number that is not negative, or null for none, which XML and JSON leave out. See ToLimit.
  static Setting Limit(std::wstring_view name, Variant& member, VarType type);

  /// Leaves out an empty text, a zero or an empty array.
  Setting UnlessEmpty() const;
  /// A property that a stream may lack; a switch is then off.
  Setting Optional() const;
  /// A switch whose property is a 16-bit integer.
  Setting AsShort() const;
  /// The first version of the solver's stream that has the setting among its fields.
  Setting Since(int16_t version) const;
  Setting OfType(std::wstring_view type_name) const;

  void Write(XMLSerializeData& data) const;
  void Read(const XMLSerializeData& data) const;
  void Write(Json& object) const;
  void Read(const Json& object) const;
  void Write(PropertySet& properties) const;
  void Read(const PropertySet& properties) const;
  /// The bare value of a switch, a number or a text.
  void Write(ObjectStream& stream, int16_t version) const;
  void Read(ObjectStream& stream, int16_t version) const;

 private:
  template <class Enum>
  static Enum ValueOfName(std::wstring_view setting, std::span<const Keyword<Enum>> names, std::wstring_view text) {
    for (const Keyword<Enum>& name : names) {
      if (name.word == text) return name.value;
    }
    ThrowUnknownName(setting, text);
  }
  [[noreturn]] static void ThrowUnknownName(std::wstring_view setting, std::wstring_view text);

  template <class Value>
  Setting With(Value Setting::*member, Value value) const;
  Variant ValueToWrite() const;
  std::wstring JsonName() const;

  std::wstring_view name_;
  VarType type_;
  Getter get_;
  Setter set_;
  std::wstring_view type_name_;
  int16_t since_ = 0;
  bool unless_empty_ = false;
  bool optional_ = false;
  bool as_short_ = false;
};

using Settings = std::vector<Setting>;

template <class... Form>
void WriteSettings(const Settings& settings, Form&... form) {
  for (const Setting& setting : settings) setting.Write(form...);
}

template <class... Form>
void ReadSettings(const Settings& settings, Form&... form) {
  for (const Setting& setting : settings) setting.Read(form...);
}

/// A cutoff, a count or a tolerance in its own type; empty and null stay as they are. Throws when the value does not
/// convert or is negative.
Variant ToLimit(const Variant& value, VarType type);

}  // namespace kovu
