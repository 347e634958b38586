/*
 * Translates maneuver types and string types to and from the names stored in XML, and fits
 * maneuver types to older documents. Each kind has one table that serves both directions, so
 * writing and reading cannot drift apart. A writer calls ManeuverTypeAt first and then StoredName;
 * a reader needs only the look-up by name, because every replacement type has a name of its own.
 */
#include "travexor/directions/output/objects/stored_names.h"

namespace kovu::DirectionsX {
namespace {

// These words are a storage format: documents already written hold them, and the match is exact,
// so changing a word or its case makes such documents read as an unknown type. A new type needs a
// row here, or it is written as an empty name.
constexpr Keyword<DirectionsManeuverType> kManeuverTypeNames[] = {
    {L"kovuDMTUnknown", DirectionsManeuverType::kUnknown},
    {L"kovuDMTStop", DirectionsManeuverType::kStop},
    {L"kovuDMTStraight", DirectionsManeuverType::kStraight},
    {L"kovuDMTBearLeft", DirectionsManeuverType::kBearLeft},
    {L"kovuDMTBearRight", DirectionsManeuverType::kBearRight},
    {L"kovuDMTTurnLeft", DirectionsManeuverType::kTurnLeft},
    {L"kovuDMTTurnRight", DirectionsManeuverType::kTurnRight},
    {L"kovuDMTSharpLeft", DirectionsManeuverType::kSharpLeft},
    {L"kovuDMTSharpRight", DirectionsManeuverType::kSharpRight},
    {L"kovuDMTUTurn", DirectionsManeuverType::kUTurn},
    {L"kovuDMTFerry", DirectionsManeuverType::kFerry},
    {L"kovuDMTRoundabout", DirectionsManeuverType::kRoundabout},
    {L"kovuDMTHighwayMerge", DirectionsManeuverType::kHighwayMerge},
    {L"kovuDMTHighwayExit", DirectionsManeuverType::kHighwayExit},
    {L"kovuDMTHighwayChange", DirectionsManeuverType::kHighwayChange},
    {L"kovuDMTForkCenter", DirectionsManeuverType::kForkCenter},
    {L"kovuDMTForkLeft", DirectionsManeuverType::kForkLeft},
    {L"kovuDMTForkRight", DirectionsManeuverType::kForkRight},
    {L"kovuDMTDepart", DirectionsManeuverType::kDepart},
    {L"kovuDMTTripItem", DirectionsManeuverType::kTripItem},
    {L"kovuDMTEndOfFerry", DirectionsManeuverType::kEndOfFerry},
    {L"kovuDMTRampRight", DirectionsManeuverType::kRampRight},
    {L"kovuDMTRampLeft", DirectionsManeuverType::kRampLeft},
    {L"kovuDMTTurnLeftRight", DirectionsManeuverType::kTurnLeftRight},
    {L"kovuDMTTurnRightLeft", DirectionsManeuverType::kTurnRightLeft},
    {L"kovuDMTTurnRightRight", DirectionsManeuverType::kTurnRightRight},
    {L"kovuDMTTurnLeftLeft", DirectionsManeuverType::kTurnLeftLeft},
};

// The same rules hold as for the maneuver names, but no version table goes with these: a string
// type is named alike for every document version.
constexpr Keyword<DirectionsStringType> kStringTypeNames[] = {
    {L"kovuDSTGeneral", DirectionsStringType::kGeneral},
    {L"kovuDSTDepart", DirectionsStringType::kDepart},
    {L"kovuDSTArrive", DirectionsStringType::kArrive},
    {L"kovuDSTLength", DirectionsStringType::kLength},
    {L"kovuDSTTime", DirectionsStringType::kTime},
    {L"kovuDSTSummary", DirectionsStringType::kSummary},
    {L"kovuDSTTimeWindow", DirectionsStringType::kTimeWindow},
    {L"kovuDSTViolationTime", DirectionsStringType::kViolationTime},
    {L"kovuDSTWaitTime", DirectionsStringType::kWaitTime},
    {L"kovuDSTServiceTime", DirectionsStringType::kServiceTime},
    {L"kovuDSTEstimatedArrivalTime", DirectionsStringType::kEstimatedArrivalTime},
    {L"kovuDSTCumulativeLength", DirectionsStringType::kCumulativeLength},
    {L"kovuDSTStreetName", DirectionsStringType::kStreetName},
    {L"kovuDSTAltName", DirectionsStringType::kAltName},
    {L"kovuDSTBranch", DirectionsStringType::kBranch},
    {L"kovuDSTToward", DirectionsStringType::kToward},
    {L"kovuDSTCrossStreet", DirectionsStringType::kCrossStreet},
    {L"kovuDSTExit", DirectionsStringType::kExit},
};

/// A type that documents know from some version on, and what stands for it before.
struct LaterType {
  DirectionsManeuverType type;
  // The first version that keeps the type itself; only lower versions get the replacement.
  DocumentVersion since;
  DirectionsManeuverType earlier;
};

// Double turns fall back to their first turn, so kTurnLeftRight becomes kTurnLeft. The table is
// searched once and the result is not looked up again, so a replacement must not itself be a later
// type with a row here.
constexpr LaterType kLaterTypes[] = {
    {DirectionsManeuverType::kRampRight, 4, DirectionsManeuverType::kBearRight},
    {DirectionsManeuverType::kRampLeft, 4, DirectionsManeuverType::kBearLeft},
    {DirectionsManeuverType::kTurnLeftRight, 5, DirectionsManeuverType::kTurnLeft},
    {DirectionsManeuverType::kTurnLeftLeft, 5, DirectionsManeuverType::kTurnLeft},
    {DirectionsManeuverType::kTurnRightLeft, 5, DirectionsManeuverType::kTurnRight},
    {DirectionsManeuverType::kTurnRightRight, 5, DirectionsManeuverType::kTurnRight},
};

}  // namespace

std::wstring_view StoredName(DirectionsManeuverType type) { return KeywordOf(kManeuverTypeNames, type); }

std::wstring_view StoredName(DirectionsStringType type) { return KeywordOf(kStringTypeNames, type); }

DirectionsManeuverType ManeuverTypeNamed(std::wstring_view name) {
  // An unknown name does not throw and does not become kUnknown, which has a stored name of its
  // own. The caller gets a number that it can test for.
  return FindExactKeyword(kManeuverTypeNames, name).value_or(DirectionsManeuverType{E_FAIL});
}

DirectionsStringType StringTypeNamed(std::wstring_view name) {
  // As for maneuver types, the caller has to test the result, since no exception tells of an
  // unknown name.
  return FindExactKeyword(kStringTypeNames, name).value_or(DirectionsStringType{E_FAIL});
}

DirectionsManeuverType ManeuverTypeAt(DocumentVersion version, DirectionsManeuverType type) {
  const auto* later = std::ranges::find(kLaterTypes, type, &LaterType::type);
  // The end test must come first, because a type without a row leaves nothing to dereference. With
  // kRampRight, version 3 gives kBearRight, while version 4 keeps kRampRight since 4 < 4 is false.
  return later != std::end(kLaterTypes) && version < later->since ? later->earlier : type;
}

}  // namespace kovu::DirectionsX
