#include "travexor/directions/core/text/voice_names.h"

#include "travexor/directions/core/access/street_names.h"
#include "travexor/directions/core/text/spoken_text.h"

namespace kovu::travexor::directions {
namespace {

/// The dictionaries of this name class also serve the names of the other.
constexpr uint32_t kGeneralClass = 0;
constexpr uint32_t kSpecialClass = 1;

class VoiceNamer {
 public:
  VoiceNamer(data_access& data, LanguageTag language, directions_route& route)
      : data_(data), language_(language), route_(route) {}

  void LandmarkVoiceName(name_record& record) const {
    SetFromText(record, record.phrase.empty() ? record.name : record.phrase);
  }

  void StreetVoiceName(name_record& record, CountryRegion country) const {
    if (record.language.language == 0) return SetFromText(record, record.display);
    const auto say = [&](std::wstring_view text, name_component component) {
      std::wstring spoken = VoiceNamePart(record, country, record.name_class, component, text);
      if (record.name_class != kSpecialClass || country.language == 0) return spoken;
      return VoiceNamePart(record, country, kGeneralClass, component, spoken);
    };
    using enum name_component;
    SetFromParts(record, JoinWithSpaces({say(record.prefix, direction), say(record.prefix_type, street_type),
                                         say(record.name, name), say(record.suffix_type, street_type),
                                         say(record.suffix, direction)}));
  }

  /// A sign holds the street type within the name.
  void SignpostVoiceName(name_record& record, CountryRegion country) const {
    if (record.language.language == 0) return SetFromText(record, record.display);
    std::wstring name = VoiceNamePart(record, country, record.name_class, name_component::name, record.name);
    std::wstring suffix = VoiceNamePart(record, country, record.name_class, name_component::direction, record.suffix);
    if (record.name_class) name = VoiceNamePart(record, country, kGeneralClass, name_component::street_type, name);
    if (record.name_class == kSpecialClass)
      suffix = VoiceNamePart(record, country, kGeneralClass, name_component::direction, suffix);
    SetFromParts(record, JoinWithSpaces({name, suffix}));
  }

 private:
  /// Goes through the dictionaries of the subdivision, of the country and of all countries, in turn.
  std::wstring VoiceNamePart(const name_record& record, CountryRegion country, std::optional<uint32_t> name_class,
                             name_component component, std::wstring_view text) const {
    if (text.empty() || !name_class) return ReplaceSeparatorsWithSpaces(text);
    std::wstring spoken(text);
    const auto apply = [&](CountryRegion where) {
      spoken = ApplyVoiceDictionary(data_.voice_dictionary({record.language, where, *name_class, component}), spoken);
    };
    if (country.language != 0) apply(country);
    if (country.language != 0 && country.region != 0) apply({country.language});
    apply(kAnyCountry);
    return spoken;
  }

  void SetFromText(name_record& record, std::wstring_view text) const { Set(record, VoiceFromText(language_, text)); }

  void SetFromParts(name_record& record, std::wstring_view joined) const {
    Set(record, SpellNumbersForEnglish(language_, joined.empty() ? record.display : joined));
  }

  void Set(name_record& record, std::wstring_view voice) const {
    if (!IsNameEmpty(record) || !record.phrase.empty()) record.voice = route_.InternTrimmedName(voice);
  }

  data_access& data_;
  LanguageTag language_;
  directions_route& route_;
};

CountryRegion SignpostCountryRegion(position at) {
  for (position edge : {at, at.next_edge(), at.route().first_edge()}) {
    if (edge.is_edge()) return edge.edge().properties.country_region.value_or(CountryRegion{});
  }
  return {};
}

}  // namespace

void FillVoiceNames(data_access& data, LanguageTag language, DirectionItem& item) {
  const VoiceNamer namer(data, language, item.position.route());
  const auto say_streets = [&](name_list& names, const std::vector<CountryRegion>& countries) {
    for (size_t i = 0; i < names.size(); ++i)
      namer.StreetVoiceName(names[i], i < countries.size() ? countries[i] : CountryRegion{});
  };
  item.name_locales.resize(item.names.size());
  item.intersecting_name_locales.resize(item.intersecting_names.size());

  if (item.point_type == maneuver_code::landmark || item.side) {
    for (name_record& name : item.names) namer.LandmarkVoiceName(name);
  } else {
    say_streets(item.names, item.name_locales);
  }
  if (item.landmark) namer.LandmarkVoiceName(item.landmark->name);
  say_streets(item.alternate_names, item.name_locales);
  say_streets(item.intersecting_names, item.intersecting_name_locales);

  const CountryRegion country = SignpostCountryRegion(item.position);
  namer.SignpostVoiceName(item.exit_name, country);
  for (name_list* names : {&item.branch_names, &item.toward_names}) {
    for (name_record& name : *names) namer.SignpostVoiceName(name, country);
  }
}

}  // namespace kovu::travexor::directions
