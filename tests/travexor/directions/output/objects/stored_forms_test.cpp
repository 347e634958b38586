/*
 * Writes directions objects to a stream or an XML document at a given document version, reads them
 * back and compares what survives. The parameterized fixture supplies RoundTrip and the checks
 * shared by street and compact directions, while its constants turn the version and form into what
 * may be expected. An object that the version cannot hold comes back as null, and the test ends
 * there. Two plain tests look at XML alone: the precision of paired local and UTC arrivals, and
 * text lists of unequal length.
 */
#include <cmath>

#include "platform/framework/date_text.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/directions/output/objects/sample_directions.h"
#include "travexor/directions/output/objects/agents.h"
#include "travexor/directions/output/objects/compact_street_direction.h"
#include "travexor/directions/output/objects/compact_street_directions.h"

namespace kovu::DirectionsX {
namespace {

enum class Form { kStream, kXml };

/// The offset of a step from UTC in minutes.
std::optional<long> OffsetOf(const IUnknown* step) {
  double days = 0;
  // A failing getter stands for a step without an offset, which is different from an offset of
  // zero.
  if (Failed(Require<IDirectionStepImpl>(step)->get_UTCOffset(&days))) return std::nullopt;
  // Rounding removes the noise of fractions of a day: 5.5 / 24 times 1440 gives 330.
  return std::lround(days * 1440);
}

class StoredDirections : public testing::TestWithParam<std::tuple<Form, DocumentVersion>> {
 protected:
  /// Null when the document cannot hold the object.
  template <class T>
  Ref<T> RoundTrip(const Ref<T>& object) const {
    // For a stream the null has to come out of loading and As, with no check beforehand.
    if (is_stream_) return As<T>(LoadObject(SaveObject(object, version_)));
    // The trial document is thrown away: its writer just tells whether this version can take the
    // object, so that the real writing below is not attempted when it cannot.
    if (!XMLSerializeData(XmlDocument(L"Trial").Root(), version_).WriteObject(object)) return nullptr;
    return Require<T>(ObjectFromXml(XmlDocument::Parse(ObjectToXml(object, version_).ToString())));
  }

  void ExpectTexts(IDirectionTexts& texts) const {
    ASSERT_EQ(Get(texts, &IDirectionTexts::get_StringCount), 1);
    EXPECT_EQ(Get(texts, &IDirectionTexts::get_String, 0), L"A & \"B\"");
    EXPECT_EQ(Get(texts, &IDirectionTexts::get_StringType, 0), DirectionsStringType::kStreetName);
  }

  void ExpectAnglesAndEvents(IDirectionManeuver& maneuver) const {
    const bool held = version_ >= 4;
    EXPECT_EQ(Get(maneuver, &IDirectionManeuver::get_TurnAngle), held ? 91 : 0);
    EXPECT_EQ(Get(maneuver, &IDirectionManeuver::get_DepartBearing), held ? 92 : 0);
    EXPECT_EQ(Get(maneuver, &IDirectionManeuver::get_GeneralBearing), held ? 93 : 0);
    const Ref<ObjectArray> events = Get(maneuver, &IDirectionManeuver::get_Events);
    ASSERT_EQ(events ? events->size() : 0, held ? 1u : 0u);
    if (!held) return;
    const auto event = Require<IRZStreetDirectionEvent>((*events)[0]);
    EXPECT_EQ(Get(event, &IRZStreetDirectionEvent::get_ETA), sample::kArrival);
    EXPECT_EQ(Get(event, &IRZStreetDirectionEvent::get_Point)->Position().y, 8);
    EXPECT_EQ(Get(event, &IDirectionTexts::get_String, 0), L"Pass the mill");
    EXPECT_EQ(OffsetOf(event), holds_offsets_ ? std::optional(330L) : std::nullopt);
  }

  // Members are initialized in the order of declaration, and the two constants below are computed
  // from is_stream_ and version_, so these must stay first.
  const bool is_stream_ = std::get<Form>(GetParam()) == Form::kStream;
  const DocumentVersion version_ = std::get<DocumentVersion>(GetParam());
  // The first releases of the newer line came out before offsets were added to the older one.
  const bool holds_offsets_ = version_ >= 9 && !(is_stream_ && version_ == 100);
  // Version 4 has the single right turn in place of the double one; later versions keep the double
  // turn.
  const DirectionsManeuverType double_turn_ =
      version_ >= 5 ? DirectionsManeuverType::kTurnRightRight : DirectionsManeuverType::kTurnRight;
};

// Two forms times nine versions make 18 runs of each test of the fixture. The versions 2, 3, 4, 5
// and 9 are the ones from which some expectation changes, and 100 is the exception for offsets in
// streams.
INSTANTIATE_TEST_SUITE_P(AtEachVersion, StoredDirections,
                         testing::Combine(testing::Values(Form::kStream, Form::kXml),
                                          testing::Values(1, 2, 3, 4, 5, 8, 9, 100, kCurrentDocumentVersion)));

TEST_P(StoredDirections, KeepStreetDirections) {
  const auto route = RoundTrip(sample::Route());
  ASSERT_EQ(route != nullptr, version_ >= 2);
  if (!route) return;
  EXPECT_EQ(Get(route, &IRZStreetDirections::get_RouteID), 7);
  EXPECT_EQ(Get(route, &IRZStreetDirections::get_RouteName), L"Zürich");
  EXPECT_EQ(Get(route, &IRZStreetDirectionsImpl::get_StopName, 1), L"Work");
  EXPECT_TRUE(Get(route, &IRZStreetDirections::get_Summary));

  const auto direction = Require<RZStreetDirection>(Get(route, &IRZStreetDirections::get_Direction, 0));
  // The path index is held by streams alone; from XML it reads as 0.
  EXPECT_EQ(Get(direction, &RZStreetDirection::get_PathIndex), is_stream_ ? 1 : 0);
  EXPECT_EQ(Get(direction, &RZStreetDirection::get_Length), 2.5);
  EXPECT_EQ(Get(direction, &RZStreetDirection::get_Time), 3.25);
  EXPECT_EQ(Get(direction, &RZStreetDirection::get_DriveTime), 3);
  EXPECT_EQ(Get(direction, &RZStreetDirection::get_CumulativeLength), 1234.5);
  EXPECT_EQ(Get(direction, &RZStreetDirection::get_EstimatedArrivalTime), sample::kArrival);
  EXPECT_EQ(Get(direction, &RZStreetDirection::get_Envelope)->Bounds(), (Envelope{-1, 2, 3, 4}));
  EXPECT_EQ(Get(direction, &RZStreetDirection::get_ManeuverPoint)->Position().x, -1);
  // At versions 2 and 3 a street direction loses its maneuver type, at 4 it has the simple right
  // turn and from 5 the double one.
  EXPECT_EQ(Get(direction, &RZStreetDirection::get_ManeuverType),
            version_ >= 4 ? double_turn_ : DirectionsManeuverType::kUnknown);
  // The offset of -0.25 set by FillManeuver is not kept for a street direction in any version,
  // although its event keeps its own where holds_offsets_ is true.
  EXPECT_EQ(OffsetOf(direction), std::nullopt);
  ExpectTexts(*direction);
  ExpectAnglesAndEvents(*direction);
}

Ref<RZCompactStreetDirections> CompactRoute() {
  const auto direction = Make<RZCompactStreetDirection>();
  sample::FillManeuver(*direction);
  direction->put_Text(L"Turn right");
  direction->SetGeometry(MakePolyline({{0, 0, 2}, {3, 40, 7}}), 1, 1, kNoOrdinate);
  const auto summary = Make<RZCompactStreetDirectionSummary>();
  summary->put_TotalLength(10);
  summary->put_TotalTime(11);
  summary->put_TotalDriveTime(12);
  summary->putref_Envelope(MakeEnvelope({0, 0, 3, 40}));
  const auto route = Make<RZCompactStreetDirections>();
  route->put_RouteName(L"Tour");
  route->AddDirection(direction);
  route->putref_Summary(summary);
  return route;
}

TEST_P(StoredDirections, KeepCompactDirections) {
  const auto route = RoundTrip(CompactRoute());
  // Compact directions can be held one version later than street directions, from 3 instead of 2.
  ASSERT_EQ(route != nullptr, version_ >= 3);
  if (!route) return;
  EXPECT_EQ(Get(route, &IRZCompactStreetDirections::get_RouteName), L"Tour");
  const auto summary = Get(route, &IRZCompactStreetDirections::get_Summary);
  EXPECT_EQ(Get(summary, &IRZCompactStreetDirectionSummary::get_TotalLength), 10);
  EXPECT_EQ(Get(summary, &IRZCompactStreetDirectionSummary::get_TotalTime), 11);
  EXPECT_EQ(Get(summary, &IRZCompactStreetDirectionSummary::get_TotalDriveTime), 12);
  EXPECT_EQ(Get(summary, &IRZCompactStreetDirectionSummary::get_Envelope)->Bounds().ymax, 40);

  const auto direction = Require<RZCompactStreetDirection>(Get(route, &IRZCompactStreetDirections::get_Direction, 0));
  EXPECT_EQ(Get(direction, &RZCompactStreetDirection::get_Length), 2.5);
  EXPECT_EQ(Get(direction, &RZCompactStreetDirection::get_Time), 3.25);
  EXPECT_EQ(Get(direction, &RZCompactStreetDirection::get_Text), L"Turn right");
  EXPECT_EQ(Get(direction, &RZCompactStreetDirection::get_ETA), sample::kArrival);
  EXPECT_EQ(Get(direction, &RZCompactStreetDirection::get_ManeuverType), double_turn_);
  // From version 4 the same geometry is expected as a longer text with a second part after the
  // bar, at version 3 as the short one.
  EXPECT_EQ(Get(direction, &RZCompactStreetDirection::get_CompressedGeometry),
            version_ >= 4 ? L"+0+1+1+1+0+0+3+18|+1+2+5" : L"+1+0+0+3+18");
  EXPECT_EQ(OffsetOf(direction), holds_offsets_ ? std::optional(-360L) : std::nullopt);
  if (version_ >= 4) ExpectTexts(*direction);
  ExpectAnglesAndEvents(*direction);
}

TEST_P(StoredDirections, KeepTheSettingsOfAnAgent) {
  const auto original = Make<RZStreetDirectionsAgent>();
  original->put_LengthUnits(Units::kKilometers);
  original->put_TimeAttributeName(L"Minutes");
  original->put_DisplayTime(false);
  original->put_AutoShowDirections(true);
  original->put_Language(L"de");
  original->put_StyleName(L"RZ Campus");
  original->put_OutputType(DirectionsOutputType::kSummaryOnly);
  original->putref_OutputSpatialReference(SpatialReference::Wgs84());

  const auto agent = RoundTrip(original);
  // Streams hold an agent at every version, XML from 5 on, so the conditions on versions 2 and 4
  // below matter to streams alone.
  ASSERT_EQ(agent != nullptr, is_stream_ || version_ >= 5);
  if (!agent) return;
  EXPECT_FALSE(agent->IsDirty());
  EXPECT_EQ(Get(agent, &DirectionsAgent::get_LengthUnits), Units::kKilometers);
  EXPECT_EQ(Get(agent, &DirectionsAgent::get_TimeAttributeName), L"Minutes");
  EXPECT_FALSE(Get(agent, &RZStreetDirectionsAgent::get_DisplayTime));
  EXPECT_TRUE(Get(agent, &RZStreetDirectionsAgent::get_AutoShowDirections));
  EXPECT_EQ(Get(agent, &DirectionsAgent::get_Language), version_ >= 2 ? L"de" : L"");
  EXPECT_EQ(Get(agent, &DirectionsAgent::get_StyleName), version_ >= 4 ? L"RZ Campus" : L"");
  EXPECT_EQ(Get(agent, &DirectionsAgent::get_OutputType),
            version_ >= 4 ? DirectionsOutputType::kSummaryOnly : DirectionsOutputType::kComplete);
  // Comparing the null test with is_stream_ checks both ways: XML brings the spatial reference
  // back and a stream does not.
  EXPECT_EQ(Get(agent, &DirectionsAgent::get_OutputSpatialReference) == nullptr, is_stream_);
}

// Each date is written to the millisecond on its own, so the two of one step must still be the offset apart exactly,
// also for arrivals half a millisecond past a whole one, which round either way; read back, the offset is the same.
TEST(StoredArrivals, LieTheirOffsetApartInUtcToTheMillisecond) {
  constexpr double kMillisecondsPerDay = 86'400'000;
  const OleDate start = OleDate::FromUnixMilliseconds(1'780'468'330'000);
  for (const double offset_hours : {2.0, -5.75}) {
    const double offset = offset_hours / 24;
    // 2 hours are 7,200,000 ms and -5.75 hours are -20,700,000 ms; local time minus UTC must give
    // just that, sign included.
    const int64_t apart = std::llround(offset_hours * 3'600'000);
    for (int step = 0; step < 400; ++step) {
      const auto event = Make<RZStreetDirectionEvent>();
      // The steps put the arrival 0.5, 1.5 and so on up to 399.5 ms past the start, each about
      // midway between two milliseconds, where rounding the two dates independently could leave
      // them one millisecond off.
      event->put_ETA({start.days + (step + 0.5) / kMillisecondsPerDay});
      event->put_UTCOffset(offset);
      const XmlDocument xml = XmlDocument::Parse(ObjectToXml(event).ToString());
      const std::optional<OleDate> local = ParseIsoDate(xml.Root().SelectFirst(L"ETA").Text());
      const std::optional<OleDate> utc = ParseIsoDate(xml.Root().SelectFirst(L"ArriveTimeUTC").Text());
      ASSERT_TRUE(local && utc);
      EXPECT_EQ(local->ToUnixMilliseconds() - utc->ToUnixMilliseconds(), apart)
          << "offset " << offset_hours << " h, ETA " << local->ToUnixMilliseconds();
      double read = 0;
      ASSERT_OK(Require<IDirectionStepImpl>(ObjectFromXml(xml))->get_UTCOffset(&read));
      EXPECT_EQ(std::llround(read * kMillisecondsPerDay), apart);
    }
  }
}

TEST(StoredTexts, MayHaveFewerTypesThanTexts) {
  const auto direction = Require<IDirectionTexts>(ObjectFromXml(
      XmlDocument::Parse(L"<RZStreetDirection><Strings><String>a</String><String>b</String></Strings>"
                         L"<StringTypes><String>kovuDSTExit</String></StringTypes></RZStreetDirection>")));
  // The single type belongs to the first text; the second text has none, and asking for it is an
  // invalid index and gives no default type.
  EXPECT_EQ(Get(direction, &IDirectionTexts::get_StringType, 0), DirectionsStringType::kExit);
  EXPECT_FAILS(E_INVALIDARG, Get(direction, &IDirectionTexts::get_StringType, 1));
}

}  // namespace
}  // namespace kovu::DirectionsX
