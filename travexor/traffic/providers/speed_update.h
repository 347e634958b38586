#pragma once

#include <filesystem>

#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"
#include "travexor/interfaces/traffic.h"
#include "travexor/traffic/providers/traffic_provider.h"
#include "travexor/traffic/speed_table_editor.h"

namespace kovu {

/// What one speed update asks for.
struct SpeedUpdateRequest {
  std::filesystem::path output_folder;
  int32_t prediction_cutoff_minutes = 0;
  TrafficFolderSettings folder;
  SpeedUnit unit = SpeedUnit::kMilesPerHour;
};

/// Downloads the speeds of the regions from the provider, lays them onto one grid and writes them into the traffic
/// tables of the output folder (and the CSV copy, when the environment asks for it). What the regions report goes to
/// `messages` as warnings and information. When every region failed for one reason, such as a refused sign-in, that
/// reason is thrown and nothing is written; when nothing was read for other reasons, E_FAIL.
void UpdateTrafficSpeedData(ITrafficProvider2& provider, ITrafficProviderCredentials* credentials,
                            const ObjectArray* regions, const SpeedUpdateRequest& request, Messages* messages,
                            TrackCancel* cancel);

}  // namespace kovu
