#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/network/network_dataset.h"
#include "platform/store/field.h"

namespace kovu::snap {

/// A unit of a road property's values: a length unit by its platform code, or a speed unit of our own (100 to 104).
struct RoadPropertyUnits {
  enum class Kind : uint8_t { kLength = 0, kSpeed = 1 };
  int32_t code = 0;
  Kind kind = Kind::kLength;

  bool operator==(const RoadPropertyUnits&) const = default;
};

/// Which fields of one source feature class hold a road property, per direction of travel.
struct RoadPropertySource {
  std::wstring source_name;
  std::wstring from_to;
  std::wstring to_from;
  std::optional<RoadPropertyUnits> field_units;
  std::optional<RoadPropertyUnits> output_units;
};

struct RoadPropertyDefinition {
  std::wstring name;
  std::vector<RoadPropertySource> sources;
};

/// A requested road property bound to the network: its output field, and per source the field positions and the
/// factor that converts the field's units into the output's.
struct ResolvedRoadProperty {
  struct SourceFields {
    int32_t from_to = -1;
    int32_t to_from = -1;
    std::wstring from_to_name;
    std::wstring to_from_name;
    std::optional<double> factor;
  };
  Field output_field;
  std::unordered_map<int32_t, SourceFields> sources;
};

/// A unit by its name ("kovuMeters", "kovuKilometersPerHour", ...); an empty text is code 0.
RoadPropertyUnits ParseUnits(std::wstring_view text);
std::wstring UnitsName(const RoadPropertyUnits& units);

/// The definitions of a road properties text, in text order; an empty text has none.
std::vector<RoadPropertyDefinition> ParseRoadProperties(std::wstring_view text);
/// Checks the sources and fields that a definition names against the network.
void ValidateRoadProperties(const std::vector<RoadPropertyDefinition>& definitions, const NetworkDataset& network);
/// An empty list writes an empty text.
std::wstring WriteRoadProperties(const std::vector<RoadPropertyDefinition>& definitions);

/// The source of a name, which may lack the database and owner qualifiers that the network's source names carry.
int32_t FindSourceId(const NetworkDataset& network, std::wstring_view name);

/// The definitions of the names asked for, in their order.
std::vector<ResolvedRoadProperty> ResolveRoadProperties(const std::vector<std::wstring>& names,
                                                        const std::vector<RoadPropertyDefinition>& definitions,
                                                        const NetworkDataset& network);

/// The values of the properties on a source row, read in the direction of travel and converted.
std::vector<Variant> ReadRowValues(const Row& row, const std::vector<ResolvedRoadProperty>& properties,
                                   int32_t source_id, bool along);

}  // namespace kovu::snap
