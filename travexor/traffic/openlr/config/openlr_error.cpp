/*
 * Turns the OpenLR failure numbers into texts, and gives the database failures an exception
 * without a number. The texts are found by position, so the table and the `ErrorCode` values have
 * to change together.
 */
#include "travexor/traffic/openlr/config/openlr_error.h"

#include <array>

namespace kovu::openlr {
namespace {

// The index is the code: entry 6 is the cancel text and entry 25 the last one. A text inserted in
// the middle would shift the ones after it to wrong codes. With a text too few, the array would
// still compile and end in an empty view.
constexpr std::array<std::wstring_view, 26> kMessages{
    L"Invalid arguments",
    L"Unexpected error",
    L"HRESULT failure",
    L"Lms failure",
    L"System failure",
    L"Scripting failure",
    L"Operation was canceled",
    L"OpenLR ssl validation failure",
    L"Config JSON file is invalid or missed",
    L"The path to config JSON file is invalid",
    L"Traffic feeds in config JSON file are invalid or missed",
    L"Traffic services in config JSON file are invalid or missed",
    L"Network dataset has invalid or missed configuration for OpenLR traffic",
    L"Traffic service or feeds cannot be found for current network dataset configuration",
    L"Failed to open OpenLR locations cache table",
    L"OpenLR locations cache table is invalid",
    L"Failed to download feed_info.tds file from service",
    L"Failed connecting to service using lqs file",
    L"Failed to connect to the active portal",
    L"Failed connecting to service using portal",
    L"OpenLR temporary cache has missed feed into database",
    L"Failed to get configuration for OpenLR traffic or it is missed",
    L"Failed to get data for build OpenLR locations cache",
    L"Invalid JSON config file, using service and feeds together is not supported",
    L"Failed to clear openlr cache table",
    L"Functionality is not implemented",
};

}  // namespace

std::wstring_view OpenLrErrorMessage(int code) {
  // Checked before the cast to `size_t`: -1 and 26 get the fallback, 25 is the last number looked
  // up.
  if (code < 0 || code >= static_cast<int>(kMessages.size())) return L"An unsupported error occurred";
  return kMessages[static_cast<size_t>(code)];
}

const char* Exception::what() const noexcept { return "Network dataset query error!"; }

void ThrowPlatformFailure() { throw std::exception(); }

}  // namespace kovu::openlr
