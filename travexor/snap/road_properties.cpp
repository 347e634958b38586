/*
 * Reads road property definitions from JSON, checks them against a network, writes them back, and
 * uses them to read values from source rows. ParseRoadProperties flattens the text into tokens,
 * from which DefinitionReader builds the definitions. ValidateRoadProperties reports names that
 * the network does not know, while ResolveRoadProperties turns requested property names into field
 * positions, an output field and a conversion factor per source. ReadRowValues applies these to
 * one row at a time. Property, source and unit names are compared without regard to case.
 */
#include "travexor/snap/road_properties.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/com/utf8.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "travexor/snap/messages.h"

namespace kovu::snap {
namespace {

using Kind = RoadPropertyUnits::Kind;

// Code and kind together identify a unit. Only speeds carry a factor here; lengths are converted
// by ConvertUnits and leave it at 0.
struct NamedUnit {
  std::wstring_view name;
  int32_t code;
  Kind kind;
  double meters_per_second = 0;  ///< Of a speed unit.
};

// The length codes are cast to Units in ConversionFactor, so they have to agree with the values of
// that enumeration.
constexpr NamedUnit kUnits[] = {
    {L"kovuInches", 1, Kind::kLength},
    {L"kovuPoints", 2, Kind::kLength},
    {L"kovuFeet", 3, Kind::kLength},
    {L"kovuYards", 4, Kind::kLength},
    {L"kovuMiles", 5, Kind::kLength},
    {L"kovuNauticalMiles", 6, Kind::kLength},
    {L"kovuMillimeters", 7, Kind::kLength},
    {L"kovuCentimeters", 8, Kind::kLength},
    {L"kovuMeters", 9, Kind::kLength},
    {L"kovuKilometers", 10, Kind::kLength},
    {L"kovuDecimalDegrees", 11, Kind::kLength},
    {L"kovuDecimeters", 12, Kind::kLength},
    {L"kovuIntInches", 13, Kind::kLength},
    {L"kovuIntFeet", 14, Kind::kLength},
    {L"kovuIntYards", 15, Kind::kLength},
    {L"kovuIntMiles", 16, Kind::kLength},
    {L"kovuIntNauticalMiles", 17, Kind::kLength},
    {L"kovuMetersPerSecond", 100, Kind::kSpeed, 1.0},
    // The decimal constant, which is what stored definitions were converted with.
    {L"kovuKilometersPerHour", 101, Kind::kSpeed, 0.277778},
    {L"kovuKnots", 102, Kind::kSpeed, 0.514444},
    {L"kovuFeetPerSecond", 103, Kind::kSpeed, 0.3048},
    {L"kovuMilesPerHour", 104, Kind::kSpeed, 0.44704},
};

bool SameName(std::wstring_view a, std::wstring_view b) { return a.size() == b.size() && EqualsNoCase(a, b); }

[[noreturn]] void Invalid() { throw HrException(E_FAIL, Message::InvalidRoadProperties()); }

/// The JSON text as a flat list of tokens, duplicates kept, for a reader that must see every member.
struct Token {
  // kOther stands for numbers, booleans, nulls and binary values. Their content is not kept,
  // because the reader either skips or rejects them.
  enum class Type { kOpenObject, kCloseObject, kOpenArray, kCloseArray, kKey, kString, kOther };
  Type type;
  std::wstring text;
};

class TokenCollector : public nlohmann::json::json_sax_t {
 public:
  std::vector<Token> tokens;

  bool null() override { return Add(Token::Type::kOther); }
  bool boolean(bool) override { return Add(Token::Type::kOther); }
  bool number_integer(number_integer_t) override { return Add(Token::Type::kOther); }
  bool number_unsigned(number_unsigned_t) override { return Add(Token::Type::kOther); }
  bool number_float(number_float_t, const string_t&) override { return Add(Token::Type::kOther); }
  bool string(string_t& text) override { return Add(Token::Type::kString, text); }
  bool binary(binary_t&) override { return Add(Token::Type::kOther); }
  bool start_object(std::size_t) override { return Add(Token::Type::kOpenObject); }
  bool key(string_t& name) override { return Add(Token::Type::kKey, name); }
  bool end_object() override { return Add(Token::Type::kCloseObject); }
  bool start_array(std::size_t) override { return Add(Token::Type::kOpenArray); }
  bool end_array() override { return Add(Token::Type::kCloseArray); }
  // Returning false makes sax_parse fail, which ParseRoadProperties reports as invalid properties;
  // the other callbacks return true to go on.
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

 private:
  bool Add(Token::Type type, const std::string& text = {}) {
    tokens.push_back({type, FromUtf8(text)});
    return true;
  }
};

// Walks the tokens once, with one method per level of nesting: properties, their sources, then the
// keys of a source. In {"Speed": {"Streets": {"fromTo": "A"}}} Read takes "Speed", ReadSources
// takes "Streets" and ReadKeys takes "fromTo" with its value. Anything else in these places is
// invalid.
class DefinitionReader {
 public:
  explicit DefinitionReader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::vector<RoadPropertyDefinition> Read() {
    Expect(Token::Type::kOpenObject);
    std::vector<RoadPropertyDefinition> definitions;
    while (Peek().type == Token::Type::kKey) {
      RoadPropertyDefinition definition{.name = Next().text};
      for (const RoadPropertyDefinition& earlier : definitions) {
        if (SameName(earlier.name, definition.name)) {
          throw HrException(E_FAIL, Message::DuplicateRoadPropertyNames());
        }
      }
      ReadSources(definition);
      definitions.push_back(std::move(definition));
    }
    Expect(Token::Type::kCloseObject);
    return definitions;
  }

 private:
  void ReadSources(RoadPropertyDefinition& definition) {
    Expect(Token::Type::kOpenObject);
    while (Peek().type == Token::Type::kKey) {
      RoadPropertySource source{.source_name = Next().text};
      // Whole source names are compared here, whereas FindSourceId looks only at the part after
      // the last dot. Two different names can therefore pass and still lead to one source.
      for (const RoadPropertySource& earlier : definition.sources) {
        if (SameName(earlier.source_name, source.source_name)) {
          throw HrException(E_FAIL, Message::DuplicateRoadPropertySources(definition.name));
        }
      }
      ReadKeys(definition.name, source);
      definition.sources.push_back(std::move(source));
    }
    Expect(Token::Type::kCloseObject);
  }

  void ReadKeys(const std::wstring& property, RoadPropertySource& source) {
    Expect(Token::Type::kOpenObject);
    while (Peek().type == Token::Type::kKey) {
      const std::wstring key = Next().text;
      std::wstring* field = SameName(key, L"fromTo")   ? &source.from_to
                            : SameName(key, L"toFrom") ? &source.to_from
                                                       : nullptr;
      std::optional<RoadPropertyUnits>* units = SameName(key, L"fieldUnits")    ? &source.field_units
                                                : SameName(key, L"outputUnits") ? &source.output_units
                                                                                : nullptr;
      // Unknown keys are passed over with their whole value, so definitions with additional keys
      // can still be read.
      if (!field && !units) {
        SkipValue();
        continue;
      }
      // A unit counts as given once it is set, even by an empty text, since ParseUnits returns a
      // value for that too.
      if ((field && !field->empty()) || (units && units->has_value())) {
        throw HrException(E_FAIL, Message::DuplicateRoadPropertyKeys(property));
      }
      if (Peek().type != Token::Type::kString) Invalid();
      const std::wstring value = Next().text;
      if (field) {
        *field = value;
      } else {
        *units = ParseUnits(value);
      }
    }
    Expect(Token::Type::kCloseObject);
  }

  // Passes over one value of any depth. A plain value is one token and leaves the depth at 0. For
  // [1, [2]] the depth goes 1, 1, 2, 2, 1, 0 and the loop stops after the last bracket. The body
  // must run before the test, as the depth starts at 0.
  void SkipValue() {
    int depth = 0;
    do {
      const Token::Type type = Next().type;
      if (type == Token::Type::kOpenObject || type == Token::Type::kOpenArray) ++depth;
      if (type == Token::Type::kCloseObject || type == Token::Type::kCloseArray) --depth;
    } while (depth > 0);
  }

  const Token& Peek() const {
    // Running out of tokens is reported as invalid input instead of reading past the end.
    if (next_ >= tokens_.size()) Invalid();
    return tokens_[next_];
  }
  const Token& Next() {
    const Token& token = Peek();
    ++next_;
    return token;
  }
  void Expect(Token::Type type) {
    if (Next().type != type) Invalid();
  }

  std::vector<Token> tokens_;
  size_t next_ = 0;
};

/// Each name once, in the order of their UTF-16 code units, joined by ", ".
std::wstring JoinSorted(const std::vector<std::wstring>& names) {
  // Where wchar_t has 32 bits, comparing wide strings would order characters beyond U+FFFF after
  // all others, while their UTF-16 surrogates sort before U+E000. The set also drops repeats, but
  // names that differ in case both stay.
  const std::set<std::u16string> sorted = [&] {
    std::set<std::u16string> set;
    for (const std::wstring& name : names) set.insert(std::u16string(ToUtf16(name)));
    return set;
  }();
  std::wstring joined;
  for (const std::u16string& name : sorted) {
    if (!joined.empty()) joined += L", ";
    joined += FromUtf16(name);
  }
  return joined;
}

// Drops database and owner qualifiers: "db.owner.Streets" gives "Streets", and a name without a
// dot is returned whole. The result views the caller's text and must not outlive it.
std::wstring_view TablePart(std::wstring_view name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring_view::npos ? name : name.substr(dot + 1);
}

const NamedUnit& UnitOf(const RoadPropertyUnits& units) {
  for (const NamedUnit& unit : kUnits) {
    if (unit.code == units.code && unit.kind == units.kind) return unit;
  }
  throw HrException(E_UNEXPECTED);
}

/// A unit as the definition names it, with what it measures; an empty unit is a length of no name.
std::wstring UnitText(const RoadPropertyUnits& units) {
  return Format(L"\"{}\", {}", UnitsName(units), units.kind == Kind::kLength ? L"a length" : L"a speed");
}

// The number to multiply a field value by. None means that a unit is missing and values pass
// unchanged; a length paired with a speed throws.
std::optional<double> ConversionFactor(std::wstring_view property, const RoadPropertySource& source) {
  if (!source.field_units || !source.output_units) return {};
  const RoadPropertyUnits& from = *source.field_units;
  const RoadPropertyUnits& to = *source.output_units;
  if (from.kind != to.kind) {
    throw HrException(E_UNEXPECTED, Format(L"The road property \"{}\" of the source \"{}\" cannot turn {}, into {}.",
                                           property, source.source_name, UnitText(from), UnitText(to)));
  }
  if (from.kind == Kind::kLength) {
    return ConvertUnits(1.0, static_cast<Units>(from.code), static_cast<Units>(to.code));
  }
  // This is a factor of 1, not none, so ReadRowValues still turns whole numbers into doubles, in
  // line with the output type chosen in ResolveRoadProperties.
  if (from.code == to.code) return 1.0;
  // Both speeds go by way of meters per second: kilometers to miles per hour is 0.277778 /
  // 0.44704, about 0.62137, so 50 becomes about 31.07.
  return UnitOf(from).meters_per_second / UnitOf(to).meters_per_second;
}

}  // namespace

// An empty text gives the default units rather than an error, while an unknown name throws.
// UnitsName is the inverse, but returns the table's spelling, not the one that was read.
RoadPropertyUnits ParseUnits(std::wstring_view text) {
  if (text.empty()) return {};
  for (const NamedUnit& unit : kUnits) {
    if (SameName(unit.name, text)) return {unit.code, unit.kind};
  }
  Invalid();
}

std::wstring UnitsName(const RoadPropertyUnits& units) {
  // An empty unit text is accepted as a unit, so it is written back as it came.
  if (units == RoadPropertyUnits{}) return {};
  return std::wstring(UnitOf(units).name);
}

// An empty text means no properties, but a text of only spaces is no JSON and is rejected.
std::vector<RoadPropertyDefinition> ParseRoadProperties(std::wstring_view text) {
  if (text.empty()) return {};
  TokenCollector collector;
  if (!nlohmann::json::sax_parse(ToUtf8(text), &collector)) Invalid();
  return DefinitionReader(std::move(collector.tokens)).Read();
}

// Gives -1 if no source matches. Only table names are compared, so a definition made with other
// qualifiers still finds its source; the first match in the schema wins.
int32_t FindSourceId(const NetworkDataset& network, std::wstring_view name) {
  const std::wstring_view table = TablePart(name);
  for (const NetworkSource& source : network.schema().sources) {
    if (SameName(TablePart(source.name), table)) return source.id;
  }
  return -1;
}

void ValidateRoadProperties(const std::vector<RoadPropertyDefinition>& definitions, const NetworkDataset& network) {
  std::vector<std::wstring> invalid_sources;
  std::vector<std::wstring> invalid_fields;
  for (const RoadPropertyDefinition& definition : definitions) {
    for (const RoadPropertySource& source : definition.sources) {
      const int32_t id = FindSourceId(network, source.source_name);
      if (id < 0) {
        invalid_sources.push_back(source.source_name);
        continue;
      }
      // Unknown sources are reported ahead of unknown fields, so after the first one only source
      // names are still checked. The loop goes on to gather all of them for one message.
      if (!invalid_sources.empty()) continue;
      if (source.from_to.empty() || source.to_from.empty()) {
        throw HrException(E_FAIL, Message::MissingRoadPropertyKeys());
      }
      const Ref<Table> table = network.SourceTable(id);
      // A field missing from the table and named for both directions is added twice; JoinSorted
      // lists it once.
      for (const std::wstring* field : {&source.from_to, &source.to_from}) {
        if (table->FindField(*field) < 0) invalid_fields.push_back(*field);
      }
    }
  }
  if (!invalid_sources.empty()) throw HrException(E_FAIL, Message::SourceNamesNotValid(JoinSorted(invalid_sources)));
  if (!invalid_fields.empty()) throw HrException(E_FAIL, Message::SourceFieldNamesNotValid(JoinSorted(invalid_fields)));
}

std::wstring WriteRoadProperties(const std::vector<RoadPropertyDefinition>& definitions) {
  // An empty list becomes an empty text, which ParseRoadProperties reads back as no properties.
  if (definitions.empty()) return {};
  Json root = Json::Object();
  for (const RoadPropertyDefinition& definition : definitions) {
    Json sources = Json::Object();
    for (const RoadPropertySource& source : definition.sources) {
      Json keys = Json::Object();
      keys.Set(L"fromTo", source.from_to);
      keys.Set(L"toFrom", source.to_from);
      if (source.field_units) keys.Set(L"fieldUnits", UnitsName(*source.field_units));
      if (source.output_units) keys.Set(L"outputUnits", UnitsName(*source.output_units));
      sources.Set(source.source_name, std::move(keys));
    }
    root.Set(definition.name, std::move(sources));
  }
  return root.ToString();
}

// Results follow the order of the requested names, and ReadRowValues gives its values in that same
// order. Unknown names are gathered and thrown together after the loop, so the caller never gets a
// partial list.
std::vector<ResolvedRoadProperty> ResolveRoadProperties(const std::vector<std::wstring>& names,
                                                        const std::vector<RoadPropertyDefinition>& definitions,
                                                        const NetworkDataset& network) {
  std::vector<ResolvedRoadProperty> resolved;
  std::vector<std::wstring> invalid;
  for (const std::wstring& name : names) {
    const auto definition = std::ranges::find_if(
        definitions, [&](const RoadPropertyDefinition& candidate) { return SameName(candidate.name, name); });
    if (definition == definitions.end()) {
      invalid.push_back(name);
      continue;
    }
    if (!invalid.empty()) continue;
    ResolvedRoadProperty property;
    for (const RoadPropertySource& source : definition->sources) {
      const int32_t id = FindSourceId(network, source.source_name);
      if (id < 0) throw HrException(E_UNEXPECTED);
      const Ref<Table> table = network.SourceTable(id);
      if (!table) throw HrException(E_UNEXPECTED);
      const ResolvedRoadProperty::SourceFields fields{.from_to = table->FindField(source.from_to),
                                                      .to_from = table->FindField(source.to_from),
                                                      .from_to_name = source.from_to,
                                                      .to_from_name = source.to_from,
                                                      .factor = ConversionFactor(definition->name, source)};
      // The first source of a definition decides the type and other traits of the output field, so
      // it must have the from-to field. A field that is absent elsewhere keeps a negative
      // position, which ReadRowValues passes over.
      if (property.sources.empty()) {
        if (fields.from_to < 0) throw HrException(E_UNEXPECTED);
        property.output_field = (*table->GetFields())[fields.from_to];
        property.output_field.name = definition->name;
        property.output_field.alias = definition->name;
        property.output_field.required = false;
        const FieldType type = property.output_field.type;
        // Conversion yields fractions, so an integer field with units becomes a double: 50
        // converted to 31.07 would not fit the original type. Single and double fields keep
        // theirs.
        if (source.field_units && type != FieldType::kSingle && type != FieldType::kDouble) {
          property.output_field.type = FieldType::kDouble;
        }
      }
      // If two source names lead to the same ID, the first one's fields are kept.
      property.sources.try_emplace(id, fields);
    }
    resolved.push_back(std::move(property));
  }
  if (!invalid.empty()) throw HrException(E_FAIL, Message::RoadPropertyNamesNotValid(JoinSorted(invalid)));
  return resolved;
}

std::vector<Variant> ReadRowValues(const Row& row, const std::vector<ResolvedRoadProperty>& properties,
                                   int32_t source_id, bool along) {
  std::vector<Variant> values;
  for (const ResolvedRoadProperty& property : properties) {
    // Every property yields a value, even when it has no entry for this source, so positions in
    // the result match those in properties. The fallback is null, or the field's default where
    // null is not allowed.
    Variant value = property.output_field.nullable ? Variant::Null() : property.output_field.default_value;
    const auto entry = property.sources.find(source_id);
    if (entry != property.sources.end()) {
      const int32_t position = along ? entry->second.from_to : entry->second.to_from;
      if (position >= 0) value = row.Value(position);
      // Nulls stay null, and values of other types, such as text, pass through unconverted even
      // when a factor is set.
      if (entry->second.factor && value.HasValue()) {
        switch (value.Type()) {
          case VT_I2:
          case VT_I4:
          case VT_R4:
          case VT_R8:
          case VT_I8:
            value = Variant(value.ToDouble() * *entry->second.factor);
            break;
          default:
            break;
        }
      }
    }
    values.push_back(std::move(value));
  }
  return values;
}

}  // namespace kovu::snap
