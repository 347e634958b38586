#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"
#include "platform/framework/json.h"

// The inputs of the REST operation "locate": its points and barriers as record sets, and the fields of the network
// sources that the located points take along.

namespace kovu {

class NetworkDataset;
class Table;
struct IRZContext;

/// The "inputLocations", "barriers", ... member as a record set: a coordinate text ("x,y;x,y,z", in WGS 84) or a
/// feature set. Null when the member is absent. Throws E_INVALIDARG for a member that cannot be read.
Ref<Table> ReadRestLocateRecordSet(const Json& request, std::wstring_view member);

/// Points of "x,y;x,y,z" as rows of "ObjectID" (from 1) and "Shape" in WGS 84. The first point decides whether the
/// shapes have Z values; a third number of a later point is then dropped. Throws E_INVALIDARG for a point of fewer
/// than 2 or more than 3 numbers.
Ref<Table> ParseRestLocateCoordinates(std::wstring_view text);

/// Which fields of each network source a located point takes along, and into which field of "Stops".
struct SourceFieldMappings {
  struct Mapping {
    std::wstring name;
    int32_t source_field = -1;
    int32_t class_field = -1;
  };
  struct Source {
    std::vector<Mapping> mappings;
    /// The mapped names, parted by commas, as the source table is read.
    std::wstring subfields;
  };
  /// By network source ID.
  std::map<int32_t, Source> sources;
};

/// Gives the class "BuildTime", the fields of the input features and the requested fields of the network sources,
/// and fills `mappings` with where the last come from. Throws 0x80045141 for a field that the class has with another
/// type, 0x80045016 for a network source that cannot be opened.
void PrepareRestLocateStops(IRZContext& context, std::wstring_view class_name, const Table* inputs,
                            const std::vector<std::wstring>& source_field_names, SourceFieldMappings& mappings);

/// Adds each field of `inputs` that `target` lacks; one that it has must agree in type.
void MergeInputFieldsIntoClass(Table& target, const Table& inputs);

/// Adds to `target` the requested fields that any network source has, and notes their places. A name that no source
/// has is passed over.
void BuildSourceFieldMappings(const std::vector<std::wstring>& names, const NetworkDataset& network, Table& target,
                              SourceFieldMappings& mappings);

/// Copies into each located row of `target` the mapped fields of the source feature it lies on.
void CopyMappedSourceFields(const SourceFieldMappings& mappings, const NetworkDataset& network, Table& target);

/// The fields that the answer writes of each class, parted by commas, each once.
std::wstring BuildLocateStopsSubFields(const Table* inputs, const SourceFieldMappings& mappings);
std::wstring BuildLocateBarrierSubFields();
std::wstring BuildLocateLineBarrierSubFields();

}  // namespace kovu
