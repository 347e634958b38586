#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/keywords.h"
#include "platform/framework/xml_document.h"
#include "platform/network/template/network_template.h"

namespace kovu::network_template {

/// One element of a template. It remembers what was asked of it, so that anything else in it is reported together with
/// what was expected.
class Element {
 public:
  using Visitor = std::function<void(Element&)>;

  /// Calls `visit`, then fails if the element has an attribute or a child that `visit` did not ask for.
  static void Read(XmlNode node, const Visitor& visit);

  const std::wstring& name() const { return name_; }
  int line() const { return node_.Line(); }
  [[noreturn]] void Fail(std::wstring_view reason) const { throw TemplateError(line(), reason); }

  /// Visits the children with these names, in document order.
  void ForEach(const std::vector<std::wstring_view>& names, const Visitor& visit);
  /// Visits a child that may occur at most once.
  void Optional(std::wstring_view child_name, const Visitor& visit);

  /// The text inside, trimmed.
  std::wstring Content() const { return std::wstring(Trim(node_.Text())); }

  /// The attributes. A missing one gives the fallback; where there is none, it is an error.
  std::optional<std::wstring> Find(std::wstring_view attribute);
  std::wstring Text(std::wstring_view attribute);
  std::wstring Text(std::wstring_view attribute, std::wstring_view fallback);
  double Number(std::wstring_view attribute, std::optional<double> fallback = {});
  int32_t PositiveInteger(std::wstring_view attribute, std::optional<int32_t> fallback = {});
  std::vector<int32_t> PositiveIntegers(std::wstring_view attribute, std::vector<int32_t> fallback);

  template <typename T, size_t N>
  T Word(std::wstring_view attribute, const Keyword<T> (&words)[N],
         std::type_identity_t<std::optional<T>> fallback = {}) {
    if (fallback && !Find(attribute)) return *fallback;
    const std::wstring word = Text(attribute);
    if (const std::optional<T> value = FindKeywordValue(words, word)) return *value;
    Fail(Format(L"{}=\"{}\" is unknown; expected one of: {}.", attribute, word, Join(WordsOf(words), L", ")));
  }

  template <typename T, size_t N>
  static std::vector<std::wstring_view> WordsOf(const Keyword<T> (&words)[N]) {
    std::vector<std::wstring_view> list;
    for (const Keyword<T>& keyword : words) list.push_back(keyword.word);
    return list;
  }

 private:
  explicit Element(XmlNode node) : node_(node), name_(node.Name()) {}

  void RequireKnown(XmlNode where, std::wstring_view kind, const std::wstring& found,
                    const std::vector<std::wstring>& known) const;

  XmlNode node_;
  std::wstring name_;
  std::vector<std::wstring> known_attributes_;
  std::vector<std::wstring> known_children_;
};

/// Checks that the tables and fields which a template names exist. Without a catalog everything passes.
class NameChecker {
 public:
  explicit NameChecker(const FieldCatalog& catalog) : catalog_(catalog) {}

  /// Each returns the name it was given; an empty name passes.
  std::wstring Table(const Element& where, std::wstring table) const;
  std::wstring Field(const Element& where, std::wstring_view table, std::wstring field) const;

 private:
  const FieldCatalog& catalog_;
};

/// Reads the attribute `attribute` as the name of a network attribute, and gives it in the network's spelling.
std::wstring ReadAttributeName(Element& element, std::wstring_view attribute, const NetworkSchema& schema,
                               bool required);

/// Reads the attribute `attribute` as the name of a source.
const NetworkSource& ReadSourceName(Element& element, std::wstring_view attribute, const NetworkSchema& schema);

/// The value of a parameter from its text; null without one.
Variant ReadParameterValue(const Element& where, const AttributeParameter& parameter,
                           const std::optional<std::wstring>& text);

/// The two large sections. Both need the sources, and the directions need the attributes.
void ReadAttributes(Element& section, NetworkSchema& schema, const NameChecker& names);
void ReadDirections(Element& section, NetworkSchema& schema, const NameChecker& names);

}  // namespace kovu::network_template
