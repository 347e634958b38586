/*
 * Walks a template's XML strictly: each question that a visitor puts to an Element reads the node
 * and also records the name asked for, and whatever was not asked for is an error once the visitor
 * returns. ForEach runs the same cycle on the children it visits, so the check goes as deep as the
 * visitors do. The helpers at the end look up the names of tables, fields, attributes and sources
 * in the catalog or the schema. Faults are thrown as TemplateError with a line of the template.
 */
#include "platform/network/template/element_reader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/framework/number_text.h"

namespace kovu::network_template {
namespace {

// Compares exactly, so a name in a template that differs only in case is unknown.
bool Contains(const auto& names, std::wstring_view name) { return std::ranges::find(names, name) != names.end(); }

}  // namespace

void Element::Read(XmlNode node, const Visitor& visit) {
  Element element(node);
  // Has to come first, as it fills the lists of known names that the loops below compare with.
  // Children visited on the way are checked in full, so their faults are reported before those of
  // this element.
  visit(element);
  for (const auto& [attribute, value] : node.Attributes()) {
    element.RequireKnown(node, L"attribute", attribute, element.known_attributes_);
  }
  for (const XmlNode child : node.Children())
    element.RequireKnown(child, L"element", child.Name(), element.known_children_);
}

void Element::RequireKnown(XmlNode where, std::wstring_view kind, const std::wstring& found,
                           const std::vector<std::wstring>& known) const {
  if (Contains(known, found)) return;
  const std::wstring expected = known.empty() ? L"none" : L"one of: " + Join(known, L", ");
  throw TemplateError(where.Line(),
                      Format(L"The {} \"{}\" is unknown in <{}>; expected {}.", kind, found, name_, expected));
}

void Element::ForEach(const std::vector<std::wstring_view>& names, const Visitor& visit) {
  // Recorded before the search, so that a name is among the expected ones even where no such child
  // occurs.
  known_children_.insert(known_children_.end(), names.begin(), names.end());
  for (const XmlNode child : node_.Children()) {
    if (Contains(names, child.Name())) Read(child, visit);
  }
}

void Element::Optional(std::wstring_view child_name, const Visitor& visit) {
  bool seen = false;
  ForEach({child_name}, [&](Element& child) {
    // The exchange yields false for the first child and true for the second, which then fails at
    // its own line.
    if (std::exchange(seen, true)) child.Fail(Format(L"<{}> may occur only once.", child_name));
    visit(child);
  });
}

std::optional<std::wstring> Element::Find(std::wstring_view attribute) {
  // Callers often ask twice, with Find and then Text; the test keeps the name from being listed
  // twice among the expected ones.
  if (!Contains(known_attributes_, attribute)) known_attributes_.emplace_back(attribute);
  return node_.Attribute(attribute);
}

std::wstring Element::Text(std::wstring_view attribute) {
  // An attribute that is present but empty counts as missing here, whereas the overload with a
  // fallback returns the empty text.
  std::wstring text = Text(attribute, {});
  if (text.empty()) Fail(Format(L"<{}> needs the attribute \"{}\".", name_, attribute));
  return text;
}

std::wstring Element::Text(std::wstring_view attribute, std::wstring_view fallback) {
  return Find(attribute).value_or(std::wstring(fallback));
}

double Element::Number(std::wstring_view attribute, std::optional<double> fallback) {
  if (fallback && !Find(attribute)) return *fallback;
  const std::optional<double> number = ParseDouble(Text(attribute));
  if (!number || !std::isfinite(*number)) Fail(Format(L"{}=\"{}\": expected a number.", attribute, Text(attribute)));
  return *number;
}

int32_t Element::PositiveInteger(std::wstring_view attribute, std::optional<int32_t> fallback) {
  if (fallback && !Find(attribute)) return *fallback;
  // "3 4" gives two numbers and fails below. A missing attribute gives none, and then Text, called
  // for the message, throws its own error first.
  const std::vector<int32_t> numbers = PositiveIntegers(attribute, {});
  if (numbers.size() != 1) Fail(Format(L"{}=\"{}\": expected one whole number.", attribute, Text(attribute)));
  return numbers.front();
}

std::vector<int32_t> Element::PositiveIntegers(std::wstring_view attribute, std::vector<int32_t> fallback) {
  const std::optional<std::wstring> text = Find(attribute);
  if (!text) return fallback;
  std::vector<int32_t> numbers;
  for (const std::wstring& word : Split(*text, L' ')) {
    if (word.empty()) continue;
    // 0 stands for a word that is no integer, so the one test below refuses it along with 0,
    // negative numbers and those above 2147483647.
    const int64_t number = ParseInteger(word).value_or(0);
    if (number < 1 || !std::in_range<int32_t>(number))
      Fail(Format(L"{}=\"{}\": expected whole numbers from 1.", attribute, *text));
    numbers.push_back(static_cast<int32_t>(number));
  }
  return numbers;
}

std::wstring NameChecker::Table(const Element& where, std::wstring table) const {
  if (catalog_ && !table.empty() && !catalog_(table)) where.Fail(Format(L"The database has no table \"{}\".", table));
  return table;
}

std::wstring NameChecker::Field(const Element& where, std::wstring_view table, std::wstring field) const {
  if (!catalog_ || field.empty()) return field;
  // An unknown table counts as one without fields, so any field of it is refused.
  const std::vector<std::wstring> fields = catalog_(table).value_or(std::vector<std::wstring>());
  if (std::ranges::none_of(fields, [&](const std::wstring& each) { return EqualsNoCase(each, field); })) {
    where.Fail(Format(L"\"{}\" has no field \"{}\"; expected one of: {}.", table, field, Join(fields, L", ")));
  }
  return field;
}

std::wstring ReadAttributeName(Element& element, std::wstring_view attribute, const NetworkSchema& schema,
                               bool required) {
  const std::wstring name = required ? element.Text(attribute) : element.Text(attribute, {});
  if (name.empty()) return name;
  const NetworkAttribute* found = schema.FindAttribute(name);
  if (!found) element.Fail(Format(L"The network has no attribute \"{}\".", name));
  return found->name;
}

const NetworkSource& ReadSourceName(Element& element, std::wstring_view attribute, const NetworkSchema& schema) {
  const NetworkSource* source = schema.FindSource(element.Text(attribute));
  if (!source) element.Fail(Format(L"The network has no source \"{}\".", element.Text(attribute)));
  return *source;
}

Variant ReadParameterValue(const Element& where, const AttributeParameter& parameter,
                           const std::optional<std::wstring>& text) {
  if (!text) return Variant::Null();
  const std::optional<Variant> value = parameter.Convert(*text);
  if (!value) where.Fail(Format(L"\"{}\" is no value for the parameter \"{}\".", *text, parameter.name));
  return *value;
}

}  // namespace kovu::network_template
