/*
 * Defines the failure codes and the numbered message texts of a traffic update. The codes are
 * compared by programs, while the texts are shown to users with %1 and %2 filled in.
 */
#pragma once

#include "platform/com/hresult.h"
#include "travexor/base/resource_string.h"

namespace kovu {

/// How a traffic download fails; the update tools tell these apart.
inline constexpr HRESULT kTrafficSignInRefused = MakeHResult(0x80045001);
// The end of a code does not give the number of its message: the code for a forbidden file ends in
// 5003, while the message of the same name is 3005.
inline constexpr HRESULT kTrafficStorageUnusable = MakeHResult(0x80045002);
inline constexpr HRESULT kTrafficFileForbidden = MakeHResult(0x80045003);
inline constexpr HRESULT kTrafficDataStale = MakeHResult(0x80045004);
/// What the transfer itself reports: the server refused the credentials, or the file.
inline constexpr HRESULT kDownloadUnauthorized = MakeHResult(0x80045302);
// Kept apart from `kTrafficFileForbidden` although both concern a refused file, so a test for one
// value does not match the other.
inline constexpr HRESULT kDownloadForbidden = MakeHResult(0x80045303);
inline constexpr HRESULT kDownloadBadUrl = MakeHResult(0x8004530D);

namespace Message {

TRAVEXOR_MESSAGE(3001, TrafficSignInRefused, L"Authentication failed due to incorrect Username and/or Password.");
TRAVEXOR_MESSAGE(3002, TrafficStorageUnusable, L"Invalid URL to the traffic data storage.");
// In the region messages %1 is the region and %2 the detail, so arguments must be given in that
// order. Speed data and incidents have separate texts for each outcome: failed, aborted, warning
// and information.
TRAVEXOR_MESSAGE(3003, TrafficDataRegionFailed, L"Traffic data update failed for %1 region. %2");
TRAVEXOR_MESSAGE(3004, TrafficIncidentsRegionFailed, L"Traffic incidents update failed for %1 region. %2");
TRAVEXOR_MESSAGE(3005, TrafficFileForbidden,
                 L"The username and password supplied are valid, but you do not have rights to the file requested.");
// This text and the next two join parts of a location. The address and direction forms hold
// nothing but the two parts and their separator.
TRAVEXOR_MESSAGE(3007, TrafficIntersection, L"Intersection of %1 and %2");
TRAVEXOR_MESSAGE(3008, TrafficAddress, L"%1, %2");
TRAVEXOR_MESSAGE(3009, TrafficLocationWithDirection, L"%1 %2");
TRAVEXOR_MESSAGE(3010, TrafficIncidentStorageUnusable, L"Invalid URL to the traffic incidents storage.");
TRAVEXOR_MESSAGE(3011, TrafficDataRegionAborted, L"Traffic data update aborted for %1 region. %2");
TRAVEXOR_MESSAGE(3012, TrafficIncidentsRegionAborted, L"Traffic incidents update aborted for %1 region. %2");
TRAVEXOR_MESSAGE(3013, TrafficDataRegionWarning, L"Traffic data update warning for %1 region. %2");
TRAVEXOR_MESSAGE(3014, TrafficIncidentsRegionWarning, L"Traffic incidents update warning for %1 region. %2");
TRAVEXOR_MESSAGE(3015, TrafficDataRegionInformation, L"Traffic data update information for %1 region. %2");
TRAVEXOR_MESSAGE(3016, TrafficIncidentsRegionInformation, L"Traffic incidents update information for %1 region. %2");
TRAVEXOR_MESSAGE(3017, TrafficDataStale, L"The traffic data was %1 minutes old.");
TRAVEXOR_MESSAGE(4534, TrafficRegionsEmpty, L"Specified regions contain empty records.");
TRAVEXOR_MESSAGE(4535, TrafficRegionsUnknown, L"Invalid regions: %1.");

}  // namespace Message
}  // namespace kovu
