#pragma once

#include <map>
#include <set>

#include "platform/network/network_dataset.h"
#include "travexor/directions/data/core_names.h"

namespace kovu::DirectionsX {

/// How abbreviations in names are spoken. The table is asked once for each language and country.
class NameDetailsReader {
 public:
  /// Binds `fields`, which must outlive it, if the network has such a table.
  NameDetailsReader(const NetworkDataset& network, name_details_schema& fields);

  /// Valid as long as the reader.
  const AbbreviationMap& GetNameDetails(const VoiceDictionaryKey& key);

 private:
  void LoadNameDetails(LanguageTag language, CountryRegion country);

  name_details_schema& fields_;
  Ref<Table> table_;
  std::set<std::pair<LanguageTag, CountryRegion>> loaded_;
  std::map<VoiceDictionaryKey, AbbreviationMap> cache_;
};

}  // namespace kovu::DirectionsX
