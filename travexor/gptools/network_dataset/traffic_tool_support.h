#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/geoprocessing/tool.h"
#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/traffic.h"
#include "travexor/traffic/providers/provider_description.h"
#include "travexor/traffic/providers/traffic_download.h"

// What the traffic update tools share: the provider and regions that the user chose, the sign-in, and how a failed
// update is reported.
namespace kovu {

/// The base of the traffic update tools: the parameters they share, and the traffic updater, which is created on first
/// use and kept for the life of the tool. The updater reads the provider description file once.
class GPRZTrafficUpdateTool : public GPRZFunctionBase {
 protected:
  static constexpr std::wstring_view kProvider = L"provider";
  static constexpr std::wstring_view kUserName = L"user_name";
  static constexpr std::wstring_view kPassword = L"password";
  static constexpr std::wstring_view kRegions = L"regions";
  static constexpr std::wstring_view kUpdateSucceeded = L"update_succeeded";
  static constexpr std::wstring_view kCertificate = L"cert_file";

  ITrafficUpdater2& Updater() const;
  /// The updater's lists of providers.
  const TrafficProviders& ProvidersFile() const;

 private:
  mutable Ref<ITrafficUpdater2> updater_;
  mutable std::optional<TrafficProviders> providers_;
};

/// Without regard to case; null when no provider has the name.
const TrafficProviderEntry* FindTrafficProvider(const std::vector<TrafficProviderEntry>& providers,
                                                std::wstring_view name);

/// The provider of the name, or the tool ends with `failed`, saying which providers the file has.
const TrafficProviderEntry& RequireTrafficProvider(const std::vector<TrafficProviderEntry>& providers,
                                                   std::wstring_view name, gp::Execution& run, int32_t failed);

/// The names of the provider's regions in alphabetical order.
std::vector<std::wstring> TrafficRegionNames(const TrafficProviderEntry& provider);

/// The regions of the provider that the user chose, in the order chosen. Throws for no region, an empty name and
/// names that the provider does not have.
TrafficRegions SelectTrafficRegions(const TrafficProviderEntry& provider, const std::vector<std::wstring>& names);

/// The user name, the password as typed (its text is only stars) and the certificate file.
TrafficCredentialTexts TrafficCredentialsOf(const gp::Parameter& user_name, const gp::Parameter& password,
                                            const gp::Parameter& certificate);

/// Fills the provider parameter's choices with the providers that have regions, the first chosen.
void OfferTrafficProviders(gp::Parameter& provider, const std::vector<TrafficProviderEntry>& providers);

/// When the provider was changed, or its regions are not offered yet: offers its regions, choosing all when none is
/// chosen, and sets the user name its sign-in needs. Returns whether it did.
bool FollowTrafficProvider(const TrafficProviderEntry& provider, gp::Parameter& provider_parameter,
                           gp::Parameter& user_name, gp::Parameter& regions);

/// Runs an update and reports its failure in the tool's words: a refused sign-in and a refused file end the tool with
/// their own error and no failure; anything else adds `failed` and fails the tool.
void RunTrafficUpdate(gp::Execution& run, int32_t failed, const std::function<void()>& update);

}  // namespace kovu
