/*
 * Expands a compact list of text types into each variant that may be asked for. Named values and
 * choices are collected first, then every word of a use multiplies the variants built so far.
 * Entries are handled as they are read, and names are looked up among those already known, so
 * values must precede the choices made from them, and both must precede the types that use them.
 */
#include "travexor/directions/compiler/variants.h"

#include <algorithm>

#include "platform/framework/text.h"

namespace kovu::travexor::directions::compiler {
namespace {

using Variants = std::vector<SentenceVariant>;

// Some values of one field, with their numbers in the key; 0 stands for "none".
struct Choice {
  std::wstring field;
  std::map<std::wstring, uint8_t> values;
};

size_t FieldIndex(std::wstring_view name, const SourceLine& line) {
  const std::span<const key_field> fields = TemplateKeyFields();
  const auto found = std::ranges::find(fields, name, &key_field::name);
  if (found == fields.end()) line.Fail(Format(L"unknown field {}", name));
  return found - fields.begin();
}

/// `word` is "field!Name", "field?Name" or "!Name".
Variants WithArgument(const Variants& variants, const std::wstring& word, size_t mark, const SourceLine& line) {
  const std::optional<placeholder> id = FindPlaceholder(word.substr(mark + 1));
  if (!id) line.Fail(Format(L"unknown argument in {}", word));
  Variants result;
  for (SentenceVariant variant : variants) {
    const auto add = [&](presence status) {
      // In the form "!Name" the mark is at 0: there is no field, and the key does not show the
      // argument.
      if (mark > 0) variant.key[FieldIndex(word.substr(0, mark), line)] = static_cast<uint8_t>(status);
      result.push_back(variant);
    };
    // Must come before the insertion below, because add copies the variant as it stands.
    if (word[mark] == L'?') add(presence::absent);
    variant.arguments.insert(*id);
    add(presence::present);
  }
  return result;
}

// Multiplies the variants by the values: 2 variants and 3 values give 6. Key and name are set
// together, since the key goes into the file and the name selects the wording of a phrase.
Variants WithChoice(const Variants& variants, const Choice& choice, const SourceLine& line) {
  const size_t field = FieldIndex(choice.field, line);
  Variants result;
  for (SentenceVariant variant : variants) {
    for (const auto& [name, number] : choice.values) {
      variant.key[field] = number;
      variant.values[choice.field] = name;
      result.push_back(variant);
    }
  }
  return result;
}

class VariantLister {
 public:
  void AddValues(const SourceLine& line) {
    // A field of 2 bits has a limit of 4, which leaves the numbers 1 to 3 for names because 0 is
    // "none".
    const size_t limit = size_t{1} << TemplateKeyFields()[FieldIndex(line.name, line)].bits;
    // Stored under the field's own name, so a type can use the field directly as a choice of all
    // its values.
    Choice& choice = choices_[line.name] = {line.name, {}};
    // Numbers follow the order in the line, so moving a name changes the keys. A repeated name is
    // ignored and uses up no number.
    for (const std::wstring& name : Words(line.text)) choice.values.emplace(name, choice.values.size() + 1);
    if (choice.values.size() >= limit) line.Fail(L"more values than the field can hold");
  }

  void AddChoice(const SourceLine& line) {
    const size_t colon = line.text.find(L':');
    const Choice& all = Find(line.text.substr(0, colon), line);
    // Keeps the field and the numbers of the source but fewer names: "side: left none" allows left
    // and none only. The source may itself be a choice.
    Choice chosen{all.field, {}};
    for (const std::wstring& name : Words(line.text.substr(colon + 1))) {
      if (name != L"none" && !all.values.contains(name)) line.Fail(Format(L"{} has no value {}", all.field, name));
      chosen.values[name] = name == L"none" ? 0 : all.values.at(name);
    }
    choices_[line.name] = std::move(chosen);
  }

  void AddType(const SourceLine& line) {
    const std::optional<text_type> type = FindTextType(line.name);
    if (!type) line.Fail(Format(L"unknown text type {}", line.name));
    // Each part between bars is a use of its own, expanded separately and added to the same type.
    // A use without words gives one variant with nothing but the type in its key.
    for (const std::wstring& use : Split(line.text + L' ', L'|')) {
      Variants variants{{.key = {static_cast<uint8_t>(*type)}}};
      for (const std::wstring& word : Words(use)) {
        const size_t mark = word.find_first_of(L"!?");
        variants = mark == std::wstring::npos ? WithChoice(variants, Find(word, line), line)
                                              : WithArgument(variants, word, mark, line);
      }
      std::ranges::move(variants, std::back_inserter(table[*type]));
    }
  }

  VariantTable table;

 private:
  const Choice& Find(const std::wstring& name, const SourceLine& line) const {
    const auto found = choices_.find(name);
    if (found == choices_.end()) line.Fail(Format(L"unknown field or choice {}", name));
    return found->second;
  }

  std::map<std::wstring, Choice> choices_;
};

}  // namespace

VariantTable ListVariants(const SourceFile& text_types) {
  const std::map<std::wstring_view, void (VariantLister::*)(const SourceLine&)> readers{
      {L"values", &VariantLister::AddValues},
      {L"choices", &VariantLister::AddChoice},
      {L"types", &VariantLister::AddType}};
  VariantLister lister;
  for (const SourceSection& section : text_types) {
    // The heading selects the method that reads every line of the section.
    const auto reader = readers.find(section.heading.name);
    if (reader == readers.end()) section.heading.Fail(L"expected [values], [choices] or [types]");
    for (const SourceLine& line : section.lines) (lister.*reader->second)(line);
  }
  return std::move(lister.table);
}

}  // namespace kovu::travexor::directions::compiler
