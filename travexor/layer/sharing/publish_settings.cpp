/*
 * Turns a sharing target's category and an optional property set into plain flags and texts, once,
 * at construction. The target is matched first, and the properties are read only for a known
 * target, so a PublishSettings for an unknown one holds nothing but defaults.
 */
#include "travexor/layer/sharing/publish_settings.h"

#include <algorithm>

#include "platform/framework/arrays.h"
#include "platform/framework/text.h"

namespace kovu::sharing {
namespace {

/// The one sharing operation that never copies a basemap's data by default.
constexpr int32_t kSharingByReference = 19;
constexpr int32_t kRestrictedOperations[] = {kSharingByReference, 28, 33, 34};

}  // namespace

// The position of the match becomes the enum value, so kTargetCategories and TargetKind must keep
// the same order. A category that isn't found gives the array's size, 6, which is kUnknown.
PublishSettings::PublishSettings(const Guid& target, const PropertySet* properties)
    : target_kind(static_cast<TargetKind>(std::ranges::find(kTargetCategories, target) - kTargetCategories.begin())) {
  if (target_kind == TargetKind::kUnknown || !properties) return;
  const auto text = [&](std::wstring_view name) { return properties->GetProperty(name).TryString().value_or(L""); };
  const auto flag = [&](std::wstring_view name) { return properties->GetProperty(name).TryBool().value_or(false); };

  const int32_t operation = properties->GetProperty(L"SharingOperation").TryInt32().value_or(-1);
  is_restricted_sharing_operation = std::ranges::count(kRestrictedOperations, operation) > 0;
  is_basemap = flag(L"IsBasemap");
  is_package = flag(L"Package");
  is_layer_package = flag(L"IsLayerPackage");
  // An explicit property wins, even when it is false. Without it, a basemap shared to
  // kRuntimeContent gives true for a missing operation (-1) and false for operation 19.
  is_runtime_by_value = properties->Has(L"IsRuntimeByValue") ? flag(L"IsRuntimeByValue")
                                                             : operation != kSharingByReference && is_basemap &&
                                                                   target_kind == TargetKind::kRuntimeContent;
  service_group = text(L"ServiceGroup");
  current_portal_url = text(L"CurrentPortalUrl");
  const std::wstring platform = ToLower(text(L"DiscoveryServerPlatform"));
  // An empty platform counts as unknown, not as other. The text is lowercased first, so "Windows
  // Server" gives false and "Linux" true.
  discovery_server_is_other = !platform.empty() && platform.find(L"windows") == platform.npos;
  if (const auto manifest = As<StringArray>(properties->GetProperty(L"Manifest").GetObject())) {
    manifest_extensions.insert(manifest->begin(), manifest->end());
  }
}

}  // namespace kovu::sharing
