// The last-mile solver's settings in their three saved forms.

#include <gmock/gmock.h>

#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/xml_serialize.h"
#include "tests/support/basics/failures.h"
#include "travexor/solvers/last_mile/last_mile_solver.h"

namespace kovu::test {
namespace {

// Round-trips a last-mile solver through its saved forms and compares both sides as tuples of
// settings. SettingsOf reads the tuple, Changed supplies a solver with chosen values, and the
// tests save, reload or alter what it gives. A setting outside the tuple is not compared, so a new
// one must be added both here and in Changed.
auto SettingsOf(const IUnknown* object) {
  const auto solver = Require<RZLastMileDeliverySolver>(object);
  const LastMileSettings& s = solver->settings();
  // An unset Variant becomes -1.0, which Changed never sets, so a value lost on the way shows as a
  // difference.
  const auto value = [](const Variant& v) { return v.HasValue() ? v.ToDouble() : -1.0; };
  return std::tuple(s.time_units, s.distance_units, value(s.earliest_start_date), value(s.earliest_start_time),
                    value(s.max_route_total_time), s.sequence_gap, s.output_lines, solver->time().input_fields_are_utc);
}

Ref<RZLastMileDeliverySolver> Changed() {
  auto solver = Make<RZLastMileDeliverySolver>();
  Check(solver->put_TimeUnits(Units::kHours));
  Check(solver->put_DistanceUnits(Units::kKilometers));
  Check(solver->put_EarliestRouteStartDate(Variant(OleDate{46000.0})));
  // A time alone is a fraction of a day: 0.375 * 24 is nine in the morning.
  Check(solver->put_EarliestRouteStartTime(Variant(OleDate{0.375})));
  Check(solver->put_MaxRouteTotalTime(9.5));
  Check(solver->put_SequenceGap(5));
  Check(solver->put_OutputLines(OutputLineType::kNone));
  Check(solver->put_InputDateTimeFieldsAreUTC(true));
  return solver;
}

TEST(LastMileSettings, KeepTheirValuesInEveryForm) {
  // A new solver alone could not show a dropped setting, since the reloaded one would start with
  // the same default.
  for (const Ref<RZLastMileDeliverySolver>& solver : {Changed(), Make<RZLastMileDeliverySolver>()}) {
    const auto expected = SettingsOf(solver);
    EXPECT_EQ(SettingsOf(LoadObject(SaveObject(solver))), expected);
    EXPECT_EQ(SettingsOf(ObjectFromXml(ObjectToXml(solver))), expected);
    EXPECT_EQ(SettingsOf(FromJson<RZLastMileDeliverySolver>(ToJson(Variant(solver)))), expected);
  }
}

TEST(LastMileSettings, AUnitOfTheWrongKindOrOfNoNameFailsTheReadAndAnEmptyOneKeepsTheSetting) {
  for (const auto& [key, word] : {std::pair{L"timeUnits", L"kovuRZUMeters"},
                                  {L"distanceUnits", L"kovuRZUMinutes"},
                                  {L"timeUnits", L"kovuRZUFortnights"},
                                  {L"distanceUnits", L"Kilometers"}}) {
    SCOPED_TRACE(ToUtf8(word));
    Json json = ToJson(Variant(Changed()));
    // One word is replaced in an otherwise good document, so the throw can be laid to that word.
    json.Set(key, Json(word));
    EXPECT_THROW(FromJson<RZLastMileDeliverySolver>(json), HrException);
  }
  Json json = ToJson(Variant(Changed()));
  json.Set(L"timeUnits", Json(L""));
  // Changed sets kilometers, so miles can only have come from this word.
  json.Set(L"distanceUnits", Json(L"kovuRZUMiles"));
  const auto read = FromJson<RZLastMileDeliverySolver>(json);
  // A document read makes a new solver, whose setting an empty word leaves as it was made.
  EXPECT_EQ(read->settings().time_units, Make<RZLastMileDeliverySolver>()->settings().time_units);
  EXPECT_EQ(read->settings().distance_units, Units::kMiles);
}

}  // namespace
}  // namespace kovu::test
