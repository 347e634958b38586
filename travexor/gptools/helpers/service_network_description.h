#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/framework/gp_messages.h"
#include "platform/framework/json.h"
#include "platform/network/network_description.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"

namespace kovu {

/// The description of the network behind a routing service: its travel modes, attributes and sources as the service
/// reports them, the portal that serves it, the caps on the size of a request and the service's own description of
/// each task parameter. It stands wherever a network dataset's description does, but no graph lies behind it.
///
/// An older document keeps it without its sources (save version 100); from save version 101 on they are kept too. Its
/// XML form is the template with the service's own members after it.
class ServiceNetworkDescription final : public NetworkDescription {
 public:
  static constexpr ClassInfo kClass{CLSID_DEServicesNetworkDataset, L"DEServicesNetworkDataset"};

  /// Complete from the start, as a description read back from a document is.
  ServiceNetworkDescription() { schema().Complete(); }

  bool IsService() const override { return true; }

  /// Takes over all that a description holds; a service's own members too when it is one.
  void CopyFromNetworkDataset(const NetworkDescription& source);

  /// The name stored, or else the first travel mode's, which is then kept; empty without travel modes.
  const std::wstring& DefaultTravelModeName();

  /// A cap by its key ("maximumStops", ...); none unless it is a whole number above 0.
  std::optional<int32_t> ServiceLimit(std::wstring_view key) const;
  /// Whether the service caps any size at all.
  bool HasServiceLimits() const;

  /// The description of a task parameter by its name in any letters, since the fleet tasks write theirs in lower case;
  /// a name written as asked comes first. Null when the service has none.
  const Json* ToolParameter(std::wstring_view name) const;
  bool HasToolParameter(std::wstring_view name) const { return ToolParameter(name) != nullptr; }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

  std::wstring portal_url;
  /// The address of the helper service that solves on this network, when one is known.
  std::wstring service_url;
  /// One text for each travel mode, as the service describes it.
  std::vector<std::wstring> travel_mode_texts;
  std::vector<std::wstring> other_texts;
  /// The caps by key, as the service gives them.
  Json service_limits = Json::Object();
  /// Task parameter descriptions by name, as JSON objects.
  Json tool_parameters = Json::Object();
  /// Leaves out of the travel modes the restrictions and parameter values that the description does not describe, or
  /// that its parameters cannot take: a document keeps the modes only with what its attributes describe. A
  /// restriction's usage is kept as its factor, as a document reads it back.
  void KeepDescribedTravelModeSettings();

  /// A warning of each setting that the travel modes left out, once each, so that a new layer can say so. Not kept in
  /// a document.
  std::vector<GPMessage> left_out_settings;

 protected:
  /// A document saved before the travel modes kept only what the description describes opens with the same settings
  /// left out.
  NetworkSchema ReadStoredTemplate(std::string_view xml) override;

 private:
  /// Its mode may have been left out as of no use here.
  void ForgetUnlistedDefaultTravelMode();
};

}  // namespace kovu
