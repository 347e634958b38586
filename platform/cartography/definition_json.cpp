/*
 * Turns layer definitions, text symbols, symbols and renderers into JSON and back through one
 * Codec, whose Write and Read overloads call one another according to the type of each value.
 * Types with a kForm table are walked by it: enums become names, structs become objects with a
 * member for each entry. Types without one are left to Json itself, unless an overload handles
 * them. Members equal to their defaults are not written, so reading must start from
 * default-constructed values. The Codec carries the folders that data connections deep inside a
 * definition need.
 */
#include "platform/cartography/definition_json.h"

#include <algorithm>

#include "platform/cartography/json_members.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry_json.h"

namespace kovu::carto {
namespace {

using form::kForm;

// Tells types with a table from those for which kForm is just a null pointer.
template <class T>
concept HasForm = !std::is_null_pointer_v<decltype(kForm<T>)>;

[[noreturn]] void ThrowInvalid(const Json& json, std::wstring_view expected) {
  throw HrException(E_INVALIDARG, Format(L"{} is not {}.", json.ToString(), expected));
}

template <class T>
size_t IndexOfName(const Json& name) {
  // The position in the table is the result, so names must stand in the order of the enumerators,
  // counted from 0, or of the variant's alternatives. Anything but a string is refused like an
  // unknown name.
  const auto found = name.IsString() ? std::ranges::find(kForm<T>, name.AsString()) : kForm<T>.end();
  if (found == kForm<T>.end()) ThrowInvalid(name, L"one of " + Join(kForm<T>, L", "));
  return found - kForm<T>.begin();
}

std::vector<double> FourNumbers(const Json& json) {
  // Callers index all four numbers without checking again.
  if (json.size() != 4) ThrowInvalid(json, L"a list of four numbers");
  return json.As<std::vector<double>>();
}

/// Writes and reads every kind of value, by walking the tables of json_members.h.
class Codec {
 public:
  explicit Codec(std::filesystem::path base = {}, std::filesystem::path home = {})
      : base_(std::move(base)), home_(std::move(home)) {}

  template <class T>
  Json Write(const T& value) const {
    if constexpr (!HasForm<T>) {
      return value;
    } else if constexpr (std::is_enum_v<T>) {
      // `at` throws for an enumerator that has no name in the table.
      return kForm<T>.at(static_cast<size_t>(value));
    } else {
      Json json = Json::Object();
      std::apply([&](const auto&... members) { (WriteMember(value, members, json), ...); }, kForm<T>);
      return json;
    }
  }

  template <class T>
  void Read(const Json& json, T& value) const {
    if constexpr (!HasForm<T>) {
      value = json.As<T>();
    } else if constexpr (std::is_enum_v<T>) {
      value = static_cast<T>(IndexOfName<T>(json));
    } else {
      if (!json.IsObject()) ThrowInvalid(json, L"an object");
      // Walks the table rather than the JSON, so members that the table does not name are ignored,
      // and members missing from the JSON leave `value` as it was.
      std::apply([&](const auto&... members) { (ReadMember(json, members, value), ...); }, kForm<T>);
    }
  }

  template <class T>
  Json Write(const std::vector<T>& values) const {
    Json json = Json::Array();
    for (const T& value : values) json.Add(Write(value));
    return json;
  }
  template <class T>
  void Read(const Json& json, std::vector<T>& values) const {
    // Appends to what `values` already holds; each new item starts from its defaults.
    for (const Json& item : json.items()) Read(item, values.emplace_back());
  }

  template <class T>
  Json Write(const std::map<std::wstring, T>& values) const {
    Json json = Json::Object();
    for (const auto& [name, value] : values) json.Set(name, Write(value));
    return json;
  }
  template <class T>
  void Read(const Json& json, std::map<std::wstring, T>& values) const {
    for (const auto& [name, member] : json.members()) Read(member, values[name]);
  }

  template <class T>
  Json Write(const std::optional<T>& value) const {
    return value ? Write(*value) : Json();
  }
  template <class T>
  void Read(const Json& json, std::optional<T>& value) const {
    // `emplace` puts a default value in place first, so nothing of an earlier one shows through
    // where the JSON is silent.
    Read(json, value.emplace());
  }

  template <class... Kinds>
  Json Write(const std::variant<Kinds...>& value) const {
    Json json = std::visit([&](const auto& kind) { return Write(kind); }, value);
    // Added once the alternative has written its own members, which is why each alternative has to
    // be written as an object.
    json.Set(L"type", kForm<std::variant<Kinds...>>[value.index()]);
    return json;
  }
  template <class... Kinds>
  void Read(const Json& json, std::variant<Kinds...>& value) const {
    if (!json.IsObject()) ThrowInvalid(json, L"an object");
    // The alternative is known only at run time, while constructing one by index needs a constant.
    // Copying from an array with a blank of each kind solves this, and also resets the value to
    // defaults before its members are read from the same object.
    const std::variant<Kinds...> blanks[] = {Kinds()...};
    value = blanks[IndexOfName<std::variant<Kinds...>>(json[L"type"])];
    std::visit([&](auto& kind) { Read(json, kind); }, value);
  }

  // Written by content, not by identity: a definition referred to twice is read back as two
  // separate ones. Being no template, this overload is preferred to the general one for the same
  // argument.
  Json Write(const DefinitionPtr& definition) const { return Write(*definition); }
  void Read(const Json& json, DefinitionPtr& definition) const {
    definition = std::make_shared<LayerDefinition>();
    Read(json, *definition);
  }

  // The one place where the two folders are used; reading needs only the base.
  Json Write(const DataConnection& connection) const { return DataConnectionToJson(connection, base_, home_); }
  void Read(const Json& json, DataConnection& connection) const { connection = DataConnectionFromJson(json, base_); }

  Json Write(const Guid& guid) const { return guid.ToString(); }
  void Read(const Json& json, Guid& guid) const {
    const std::optional<Guid> parsed = Guid::Parse(json.AsString());
    if (!parsed) ThrowInvalid(json, L"a class ID");
    guid = *parsed;
  }

  Json Write(const Color& color) const { return std::vector{color.red, color.green, color.blue, color.alpha}; }
  void Read(const Json& json, Color& color) const {
    const std::vector<double> numbers = FourNumbers(json);
    color = {numbers[0], numbers[1], numbers[2], numbers[3]};
  }

  Json Write(const Envelope& box) const { return std::vector{box.xmin, box.ymin, box.xmax, box.ymax}; }
  void Read(const Json& json, Envelope& box) const {
    const std::vector<double> numbers = FourNumbers(json);
    box = {numbers[0], numbers[1], numbers[2], numbers[3]};
  }

  /// Most markers are circles, whose hundred corners would be the bulk of a map.
  Json Write(const Ref<const Geometry>& shape) const {
    // For a circle about the origin the top of its bounds is the radius. For other shapes that is
    // just a guess, which Equals rejects: a square with corners at 5 and -5 gives 5, differs from
    // that circle, and is written in full.
    const double radius = shape->Bounds().ymax;
    if (radius > 0 && shape->Equals(*MakeCircle({0, 0}, radius))) return Json().Set(L"radius", radius);
    return GeometryToJson(*shape, {.with_spatial_reference = false});
  }
  void Read(const Json& json, Ref<const Geometry>& shape) const {
    shape = json.Has(L"radius") ? MakeCircle({0, 0}, json[L"radius"].AsDouble()) : GeometryFromJson(json);
  }

 private:
  template <class Owner, class Value>
  void WriteMember(const Owner& owner, const form::Member<Owner, Value>& member, Json& json) const {
    // An absent member stands for the default in force when the JSON is read. Changing a default
    // in a struct therefore changes the meaning of JSON written before.
    static const Owner defaults{};
    const Value& value = owner.*member.pointer;
    if (!(value == defaults.*member.pointer)) json.Set(member.name, Write(value));
  }

  template <class Owner, class Value>
  void ReadMember(const Json& json, const form::Member<Owner, Value>& member, Owner& owner) const {
    // A null counts as absent, so the owner keeps its default.
    if (const Json& value = json[member.name]; !value.IsNull()) Read(value, owner.*member.pointer);
  }

  std::filesystem::path base_;
  std::filesystem::path home_;
};

template <class T>
T ReadAs(const Json& json, const Codec& codec = Codec()) {
  // Default construction supplies the values that WriteMember left out. A DefinitionPtr starts as
  // null here, and Read makes the object it points to.
  T value;
  codec.Read(json, value);
  return value;
}

}  // namespace

Json DefinitionToJson(const LayerDefinition& definition, const std::filesystem::path& base,
                      const std::filesystem::path& home) {
  return Codec(base, home).Write(definition);
}

DefinitionPtr DefinitionFromJson(const Json& json, const std::filesystem::path& base) {
  return ReadAs<DefinitionPtr>(json, Codec(base));
}

Json SymbolToJson(const Symbol& symbol) { return Codec().Write(symbol); }

Symbol SymbolFromJson(const Json& json) { return ReadAs<Symbol>(json); }

Json TextSymbolToJson(const TextSymbol& symbol) { return Codec().Write(symbol); }

TextSymbol TextSymbolFromJson(const Json& json) { return ReadAs<TextSymbol>(json); }

Json RendererToJson(const Renderer& renderer) { return Codec().Write(renderer); }

Renderer RendererFromJson(const Json& json) { return ReadAs<Renderer>(json); }

}  // namespace kovu::carto
