/*
 * Looks up the spoken forms of name parts in an optional table and caches them by language,
 * country, name class and component. The first request for a language and country loads its rows
 * for all classes and components at once.
 */
#include "travexor/directions/data/readers/name_details.h"

#include "platform/store/sql_query.h"
#include "travexor/directions/data/field_binding.h"

namespace kovu::DirectionsX {

NameDetailsReader::NameDetailsReader(const NetworkDataset& network, name_details_schema& fields) : fields_(fields) {
  const std::optional<NetworkDirections>& directions = network.schema().directions;
  if (!directions || directions->name_details_table.empty()) return;
  table_ = network.GetWorkspace()->OpenTable(directions->name_details_table);
  BindTable(*table_, fields_);
}

const AbbreviationMap& NameDetailsReader::GetNameDetails(const VoiceDictionaryKey& key) {
  if (table_ && !loaded_.contains({key.language, key.country_region})) {
    LoadNameDetails(key.language, key.country_region);
    // Noted only after the load, so one that throws is tried again at the next request.
    loaded_.emplace(key.language, key.country_region);
  }
  // Adds an empty map for a key without rows, which is also the answer when there is no table.
  return cache_[key];
}

void NameDetailsReader::LoadNameDetails(LanguageTag language, CountryRegion country) {
  constexpr uint32_t kLastNameClass = 1;
  constexpr auto kLastComponent = static_cast<uint32_t>(name_component::name);

  std::wstring where = L"Language=" + SqlText(FormatLanguageTag(language));
  // Without this column, the rows of a language are loaded again under each country that is asked
  // for.
  if (IsValidFieldIndex(fields_.country_region)) {
    where += L" AND CountryRegionCode=" + SqlText(FormatLanguageTagUpper(country));
  }
  const std::wstring columns = JoinFilteredFieldNames(*table_->GetFields(), fields_.Fields());
  for (const Row& row : table_->Search({.where = where, .fields = columns})) {
    // Null and negative values become large ones.
    const auto name_class = static_cast<uint32_t>(ReadRowInt32(row, fields_.name_class).value_or(-1));
    const auto component = static_cast<uint32_t>(ReadRowInt32(row, fields_.name_component).value_or(-1));
    // One comparison covers both ends: -1 has become 4294967295 and fails like a class of 2.
    if (name_class > kLastNameClass || component > kLastComponent) continue;
    cache_[{language, country, name_class, name_component(component)}].emplace(
        ReadRowText(row, fields_.abbreviation_text), ReadRowText(row, fields_.voice_text));
  }
}

}  // namespace kovu::DirectionsX
