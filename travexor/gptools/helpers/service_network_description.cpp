#include "travexor/gptools/helpers/service_network_description.h"

#include "platform/framework/document_version.h"
#include "platform/framework/object_stream.h"

namespace kovu {
namespace {

constexpr int16_t kWithoutSources = 100;
constexpr int16_t kWithSources = 101;
/// A release that knew services, but kept their descriptions elsewhere: nothing is written.
constexpr int16_t kKeptElsewhere = 1;

int16_t SaveVersionFor(DocumentVersion document) {
  return GetSaveVersion(document, kWithSources, {-1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 100, 100, 100, 100, 100, 101}, {-1});
}

void CopyBase(const NetworkDescription& source, NetworkDescription& target) {
  target.schema() = source.schema();
  target.catalog_path = source.catalog_path;
  target.spatial_reference = source.spatial_reference;
  target.extent = source.extent;
  target.state = source.state;
  target.build_time = source.build_time;
  target.build_hash = source.build_hash;
}

}  // namespace

void ServiceNetworkDescription::CopyFromNetworkDataset(const NetworkDescription& source) {
  CopyBase(source, *this);
  if (const auto* service = dynamic_cast<const ServiceNetworkDescription*>(&source)) {
    portal_url = service->portal_url;
    service_url = service->service_url;
    travel_mode_texts = service->travel_mode_texts;
    other_texts = service->other_texts;
    service_limits = service->service_limits;
    tool_parameters = service->tool_parameters;
  }
}

const std::wstring& ServiceNetworkDescription::DefaultTravelModeName() {
  if (default_travel_mode.empty() && !travel_modes.empty()) default_travel_mode = travel_modes.front().name;
  return default_travel_mode;
}

std::optional<int32_t> ServiceNetworkDescription::ServiceLimit(std::wstring_view key) const {
  const Json* limit = service_limits.IsObject() ? service_limits.Find(key) : nullptr;
  if (!limit || !limit->IsInteger()) return std::nullopt;
  const int64_t value = limit->AsInt64();
  if (value <= 0 || !std::in_range<int32_t>(value)) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool ServiceNetworkDescription::HasServiceLimits() const {
  if (!service_limits.IsObject()) return false;
  return std::ranges::any_of(service_limits.members(), [](const auto& member) { return member.second.IsNumber(); });
}

const Json* ServiceNetworkDescription::ToolParameter(std::wstring_view name) const {
  return tool_parameters.IsObject() ? tool_parameters.Find(name) : nullptr;
}

void ServiceNetworkDescription::Save(ObjectStream& stream) const {
  const int16_t version = SaveVersionFor(stream.Version());
  if (version == kKeptElsewhere) {
    stream.WriteVersion(kNotSaved);
    return;
  }
  if (stream.WriteVersion(version) == kNotSaved) return;
  if (version == kWithoutSources) {
    const auto without_sources = Make<NetworkDescription>();
    CopyBase(*this, *without_sources);
    without_sources->sources.clear();
    without_sources->Save(stream);
  } else {
    NetworkDescription::Save(stream);
  }
  stream.Write(default_travel_mode, portal_url, service_url, travel_mode_texts, other_texts, service_limits.ToString(),
               tool_parameters.ToString());
}

void ServiceNetworkDescription::Load(ObjectStream& stream) {
  const size_t start = stream.Position();
  const auto version = stream.Read<int16_t>();
  if (version != kWithoutSources && version != kWithSources) {
    stream.Seek(start);
    throw HrException(E_FAIL, L"The stream holds no description of a routing service's network.");
  }
  NetworkDescription::Load(stream);
  if (version == kWithoutSources) sources.clear();
  stream.Read(default_travel_mode, portal_url, service_url, travel_mode_texts, other_texts);
  service_limits = Json::Parse(stream.Read<std::wstring>());
  tool_parameters = Json::Parse(stream.Read<std::wstring>());
}

}  // namespace kovu
