/*
 * Pairs keywords with their values in two tables, one for U-turn policies and one for restriction
 * usage factors.
 */
#pragma once

#include "platform/framework/keywords.h"
#include "platform/network/network_types.h"

namespace kovu {

inline constexpr Keyword<UTurnPolicy> kUTurnPolicyNames[] = {
    {L"kovuNFSBNoBacktrack", UTurnPolicy::kNever},
    {L"kovuNFSBAllowBacktrack", UTurnPolicy::kAlways},
    {L"kovuNFSBAtDeadEndsOnly", UTurnPolicy::kAtDeadEnds},
    {L"kovuNFSBAtDeadEndsAndIntersections", UTurnPolicy::kAtDeadEndsAndIntersections},
};

// AttributeParameter::Convert searches these before it tries a type change, so the text
// "PREFER_LOW" becomes the double 0.8.
inline constexpr Keyword<double> kRestrictionUsageKeywords[] = {
    {L"PROHIBITED", kProhibited}, {L"AVOID_HIGH", 5.0},    {L"AVOID_MEDIUM", 2.0}, {L"AVOID_LOW", 1.3},
    {L"PREFER_LOW", 0.8},         {L"PREFER_MEDIUM", 0.5}, {L"PREFER_HIGH", 0.2},
};

}  // namespace kovu
