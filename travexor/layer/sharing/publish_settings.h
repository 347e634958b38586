#pragma once

#include <array>
#include <set>
#include <string>

#include "platform/framework/property_set.h"
#include "travexor/interfaces/class_ids/categories.h"

namespace kovu::sharing {

/// Where content is being shared to, as a position in kTargetCategories.
enum class TargetKind { kService, kRuntimeContent, kTask, kPackage, kNotAnalyzed, kAnyCoordinateSystem, kUnknown };

inline constexpr std::array kTargetCategories{Guid("{0C6E0F6F-2988-4ACF-B23C-EA06E43CF77B}"),
                                              Guid("{136B9CF9-363E-43E3-87E7-10D5A5121470}"),
                                              CATID_AnalyzeTask,
                                              Guid("{BD9C2D01-443C-4E7E-9AAC-9EC4BA1EA91C}"),
                                              Guid("{0C6DEAFE-61BB-4A29-9DD9-845B2B94C763}"),
                                              Guid("{89796D7F-E535-4425-8975-8F26BF29E1A7}")};

constexpr Guid CategoryOf(TargetKind kind) { return kTargetCategories.at(static_cast<size_t>(kind)); }

/// What kind of sharing is going on, which decides the checks that apply.
struct PublishSettings {
  /// `properties` may be null; a property that is missing or of no use keeps its default.
  PublishSettings(const Guid& target, const PropertySet* properties);

  TargetKind target_kind = TargetKind::kUnknown;
  bool is_basemap = false;
  bool is_package = false;
  bool is_restricted_sharing_operation = false;
  bool is_runtime_by_value = false;
  bool is_layer_package = false;
  std::wstring service_group;
  std::wstring current_portal_url;
  std::set<std::wstring> manifest_extensions;
  /// The server is known to run on something else than Windows.
  bool discovery_server_is_other = false;
};

}  // namespace kovu::sharing
