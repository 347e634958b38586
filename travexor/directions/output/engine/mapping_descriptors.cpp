#include "travexor/directions/output/engine/mapping_descriptors.h"

#include "platform/store/field_type.h"
#include "travexor/base/unknown.h"
#include "travexor/directions/data/messages.h"

namespace kovu::DirectionsX {
namespace {

/// Every attribute that directions map is an integer descriptor.
class RZDirectionsAttributeMappingDescriptor final : public Implements<Unknown, IDirectionsAttributeMappingDescriptor> {
 public:
  static constexpr ClassInfo kClass{Guid(), L"RZDirectionsAttributeMappingDescriptor", ErrorSource::kNone};

  RZDirectionsAttributeMappingDescriptor(std::wstring_view name, std::wstring_view label)
      : name_(name), label_(label) {}

  HRESULT get_Name(std::wstring* name) override { return Give(name, name_); }
  HRESULT get_DisplayName(std::wstring* name) override { return Give(name, label_); }
  HRESULT get_AttributeDataType(AttributeDataType* type) override { return Give(type, AttributeDataType::kInteger); }
  HRESULT get_AttributeUsageType(AttributeUsage* usage) override { return Give(usage, AttributeUsage::kDescriptor); }

 private:
  std::wstring_view name_;
  std::wstring_view label_;
};

struct FieldMapping {
  std::wstring_view name;
  FieldType type;
  std::wstring_view from_label;
  std::wstring_view to_label = from_label;
};

constexpr FieldMapping kFieldMappings[] = {
    {L"Level", FieldType::kInteger, Message::FromLevelMapping, Message::ToLevelMapping},
    {L"FloorName", FieldType::kString, Message::FromFloorNameMapping, Message::ToFloorNameMapping},
    {L"CountryRegion", FieldType::kString, Message::CountryRegionMapping},
};

class RZDirectionsFieldMappingDescriptor final : public Implements<Unknown, IDirectionsFieldMappingDescriptor> {
 public:
  static constexpr ClassInfo kClass{Guid(), L"RZDirectionsFieldMappingDescriptor", ErrorSource::kNone};

  explicit RZDirectionsFieldMappingDescriptor(const FieldMapping& mapping) : mapping_(mapping) {}

  HRESULT get_Name(std::wstring* name) override { return Give(name, mapping_.name); }
  HRESULT get_DisplayName(EdgeDirection end, std::wstring* name) override {
    return Give(name, end == EdgeDirection::kAlong ? mapping_.from_label : mapping_.to_label);
  }
  HRESULT get_IsFromToPair(bool* is_pair) override { return Give(is_pair, mapping_.from_label != mapping_.to_label); }
  HRESULT get_FieldTypes(Ref<LongArray>* types) override {
    return Give(types, Make<LongArray>(std::vector{static_cast<int32_t>(mapping_.type)}));
  }
  HRESULT get_SecondFieldTypes(Ref<LongArray>* types) override { return Give(types, Make<LongArray>()); }

 private:
  FieldMapping mapping_;
};

}  // namespace

Ref<ObjectArray> AttributeMappingDescriptors() {
  const auto descriptors = Make<ObjectArray>();
  descriptors->push_back(Make<RZDirectionsAttributeMappingDescriptor>(L"ManeuverClass", Message::ManeuverClassMapping));
  descriptors->push_back(Make<RZDirectionsAttributeMappingDescriptor>(L"DrivingSide", Message::DrivingSideMapping));
  return descriptors;
}

Ref<ObjectArray> FieldMappingDescriptors() {
  const auto descriptors = Make<ObjectArray>();
  for (const FieldMapping& mapping : kFieldMappings) {
    descriptors->push_back(Make<RZDirectionsFieldMappingDescriptor>(mapping));
  }
  return descriptors;
}

Ref<IDirectionsAttributeMappingDescriptor> RoadClassDescriptor() {
  return Make<RZDirectionsAttributeMappingDescriptor>(L"Builtin_RoadClass", Message::RoadClassMapping);
}

Ref<IDirectionsFieldMappingDescriptor> AdministrativeAreaDescriptor() {
  return Make<RZDirectionsFieldMappingDescriptor>(
      FieldMapping{L"Builtin_AdministrativeArea", FieldType::kString, Message::AdministrativeAreaMapping});
}

}  // namespace kovu::DirectionsX
