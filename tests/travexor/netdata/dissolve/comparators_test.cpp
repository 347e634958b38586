/*
 * Tests the rules that decide whether two neighbouring pieces of a network edge may be joined when
 * it is dissolved, and which field value the joined piece gets. The order of calls is the same for
 * each rule: construct it with field names, Bind it to the fields, Compare two pieces, then read
 * MergedValue, which is meaningful after a Compare that accepted. A piece carries its record,
 * whether it runs along the chain, and its length in metres. Directed rules swap their two fields
 * for a piece that runs against the chain. Summation rules add values and also check that they are
 * in proportion to length.
 */
#include "travexor/netdata/dissolve/comparators.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/framework/settings.h"
#include "tests/support/basics/made_locale.h"
#include "travexor/netdata/dissolve/summation_comparators.h"

namespace kovu {
namespace {

// The order given here is the order of the values in each Piece, and the index that Bind finds for
// a name.
Ref<Fields> MakeFields(std::initializer_list<std::pair<const wchar_t*, FieldType>> fields) {
  std::vector<Field> list;
  for (const auto& [name, type] : fields) list.push_back(Field{.name = name, .type = type});
  return Make<Fields>(std::move(list));
}

MergePiece Piece(const std::vector<Variant>& values, bool forward = true, double meters = 100) {
  return {values, forward, meters};
}

TEST(DissolveComparators, RecordEqualityComparesTypesAndValuesAsStored) {
  EXPECT_TRUE(RecordsEqual(Variant::Null(), Variant::Null()));
  EXPECT_TRUE(RecordsEqual(Variant(0.0), Variant(-0.0)));
  // Follows floating-point comparison, so NaN does not even equal itself, while the two zeros
  // above are equal.
  EXPECT_FALSE(RecordsEqual(Variant(std::nan("")), Variant(std::nan(""))));
  // The same number in another integer type is a different stored value; nothing is converted
  // first.
  EXPECT_FALSE(RecordsEqual(Variant(int16_t{5}), Variant(int32_t{5})));
  EXPECT_TRUE(RecordsEqual(Variant(L"Main"), Variant(L"Main")));
  EXPECT_FALSE(RecordsEqual(Variant(L"Main"), Variant(L"main")));
}

TEST(DissolveComparators, BindRefusesAMissingField) {
  const Ref<Fields> fields = MakeFields({{L"A", FieldType::kInteger}});
  UndirectedDuplicationComparator undirected(L"B");
  EXPECT_THROW(undirected.Bind(*fields), HrException);
  // Field A exists here, so the refusal shows that the second name is checked as well.
  DirectedDuplicationComparator directed(L"A", L"B");
  EXPECT_THROW(directed.Bind(*fields), HrException);
}

TEST(DissolveComparators, UndirectedDuplicationKeepsTheCommonValue) {
  const Ref<Fields> fields = MakeFields({{L"Id", FieldType::kOid}, {L"Name", FieldType::kString}});
  UndirectedDuplicationComparator rule(L"Name");
  rule.Bind(*fields);
  // Rule index 0 maps to record column 1, because Id comes first.
  EXPECT_EQ(rule.FieldIndex(0), 1);
  // The differing Ids and the opposite direction do not matter; the rule looks at its own field
  // alone.
  EXPECT_TRUE(rule.Compare(Piece({1, L"Main"}), Piece({2, L"Main"}, false)));
  EXPECT_EQ(rule.MergedValue(0), Variant(L"Main"));
  EXPECT_TRUE(rule.Compare(Piece({1, Variant::Null()}), Piece({2, Variant::Null()})));
  EXPECT_FALSE(rule.Compare(Piece({1, L"Main"}), Piece({2, L"High"})));
}

TEST(DissolveComparators, DirectedDuplicationTurnsAPieceAgainstTheChain) {
  const Ref<Fields> fields = MakeFields({{L"FT", FieldType::kInteger}, {L"TF", FieldType::kInteger}});
  DirectedDuplicationComparator rule(L"FT", L"TF");
  rule.Bind(*fields);
  // The second piece lies against the chain: its TF is the chain's forward value.
  EXPECT_TRUE(rule.Compare(Piece({30, 50}), Piece({50, 30}, false)));
  EXPECT_EQ(rule.MergedValue(0), Variant(30));
  // An index other than 0, here 7, selects the second field of the pair instead of failing.
  EXPECT_EQ(rule.MergedValue(7), Variant(50));
  EXPECT_EQ(rule.FieldIndex(7), 1);
  // Turned around, the second piece reads 50 forward and 30 backward, which contradicts the first.
  EXPECT_FALSE(rule.Compare(Piece({30, 50}), Piece({30, 50}, false)));
}

TEST(DissolveComparators, EndpointDuplicationJoinsWhereTheLevelsMeet) {
  const Ref<Fields> fields = MakeFields({{L"F_ELEV", FieldType::kInteger}, {L"T_ELEV", FieldType::kInteger}});
  DirectedEndpointDuplicationComparator rule(L"F_ELEV", L"T_ELEV");
  rule.Bind(*fields);
  // The first piece ends at level 1, where the second begins. The merged piece keeps the outer
  // levels, 0 and 0, and the 1 at the joint is lost.
  EXPECT_TRUE(rule.Compare(Piece({0, 1}), Piece({1, 0})));
  EXPECT_EQ(rule.MergedValue(0), Variant(0));
  EXPECT_EQ(rule.MergedValue(1), Variant(0));
  // Against the chain the second piece enters at its to-end.
  EXPECT_TRUE(rule.Compare(Piece({0, 1}), Piece({0, 1}, false)));
  EXPECT_EQ(rule.MergedValue(1), Variant(0));
  // Here the first piece ends at level 1 but the second starts at 0, so they do not meet.
  EXPECT_FALSE(rule.Compare(Piece({0, 1}), Piece({0, 1})));
}

TEST(DissolveComparators, ParsedOnewayCodesFollowTheOrientation) {
  const Ref<Fields> fields = MakeFields({{L"Oneway", FieldType::kString}});
  // The two lists pair up by position: turning a piece around exchanges FT with TF and F with T,
  // so a code keeps its spelling style.
  DirectedParsedValueComparator rule(L"Oneway", {L"FT", L"F"}, {L"TF", L"T"});
  rule.Bind(*fields);
  struct Case {
    Variant first;
    bool first_forward;
    Variant second;
    bool second_forward;
    std::optional<std::wstring> merged;  ///< Nothing when refused.
  };
  // In the first case FT against the chain reads as TF, which matches. In the second both codes
  // mean the same direction and the first one's spelling wins. In the third F is turned into T. A
  // code outside both lists, such as ft, joins only with its equal and is kept as it is.
  const Case cases[] = {
      {L"FT", false, L"TF", true, L"TF"}, {L"F", true, L"FT", true, L"F"},
      {L"F", false, L"FT", false, L"T"},  {L"FT", true, L"FT", false, std::nullopt},
      {L"ft", true, L"ft", true, L"ft"},  {L"FT", true, L"B", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.ToString() + L" " + c.second.ToString());
    const bool joined = rule.Compare(Piece({c.first}, c.first_forward), Piece({c.second}, c.second_forward));
    EXPECT_EQ(joined, c.merged.has_value());
    if (joined) {
      EXPECT_EQ(rule.MergedValue(0), Variant(*c.merged));
    }
  }
}

TEST(DissolveSummation, RatioModeComparesValuesPerMetre) {
  const Ref<Fields> fields = MakeFields({{L"Minutes", FieldType::kDouble}});
  UndirectedSummationComparator rule(L"Minutes");
  rule.Bind(*fields);
  rule.SetToleranceRatio(1.1);
  // The values per metre are 0.0100 and 0.0105, a ratio of 1.05 and so within 1.1. The 12.0 below
  // gives 1.2 and is refused.
  EXPECT_TRUE(rule.Compare(Piece({10.0}, true, 1000), Piece({10.5}, true, 1000)));
  EXPECT_EQ(rule.MergedValue(0), Variant(20.5));
  EXPECT_FALSE(rule.Compare(Piece({10.0}, true, 1000), Piece({12.0}, true, 1000)));
  // A piece of length 0 has no value per metre, so it is refused although the values are equal.
  EXPECT_FALSE(rule.Compare(Piece({10.0}, true, 0), Piece({10.0}, true, 1000)));
  // The larger value over the smaller cannot fall below 1, so such a limit is rejected and the
  // earlier one stays.
  EXPECT_THROW(rule.SetToleranceRatio(0.5), HrException);
  EXPECT_EQ(rule.ToleranceRatio(), 1.1);
}

TEST(DissolveSummation, AbsoluteModeKeepsItsRunningErrorUntilReset) {
  const Ref<Fields> fields = MakeFields({{L"Minutes", FieldType::kDouble}});
  UndirectedSummationComparator rule(L"Minutes");
  rule.Bind(*fields);
  rule.SetMaxError(0.25);
  // Expected share of the first piece: 100 / (400 / 2) = 0.5, so the error is 0.5.
  EXPECT_FALSE(rule.Compare(Piece({1.0}, true, 100), Piece({1.0}, true, 300)));
  // The error stays: a consistent pair is refused too until the next edge starts.
  EXPECT_FALSE(rule.Compare(Piece({1.0}, true, 100), Piece({1.0}, true, 100)));
  // Setting the limit, even to its present value, clears the running error. This is the reset
  // needed before each new edge; a rule reused without it carries the error of the last edge
  // along.
  rule.SetMaxError(rule.MaxError());
  EXPECT_TRUE(rule.Compare(Piece({1.0}, true, 100), Piece({1.0}, true, 100)));
  EXPECT_THROW(rule.SetMaxError(-1), HrException);
}

TEST(DissolveSummation, MarkersAndNullsJoinOnlyWithTheirLike) {
  const Ref<Fields> fields = MakeFields({{L"Minutes", FieldType::kDouble}});
  UndirectedSummationComparator rule(L"Minutes");
  rule.Bind(*fields);
  SetUpSummation(rule, Units::kMinutes);
  // The lengths of 100 and 3 metres do not count here: -1 is a marker and not a quantity, so it is
  // kept as -1 and not summed to -2.
  EXPECT_TRUE(rule.Compare(Piece({-1.0}), Piece({-1.0}, true, 3)));
  EXPECT_EQ(rule.MergedValue(0), Variant(-1.0));
  EXPECT_FALSE(rule.Compare(Piece({-1.0}), Piece({5.0})));
  EXPECT_TRUE(rule.Compare(Piece({Variant::Null()}), Piece({Variant::Null()})));
  EXPECT_TRUE(rule.MergedValue(0).IsNull());
  // Null is not taken as zero; a null and a number do not join.
  EXPECT_FALSE(rule.Compare(Piece({Variant::Null()}), Piece({5.0})));
}

TEST(DissolveSummation, IntegerSumsThatOverflowAreRefused) {
  const Ref<Fields> fields = MakeFields({{L"Small", FieldType::kSmallInteger}, {L"Whole", FieldType::kInteger}});
  UndirectedSummationComparator small(L"Small");
  small.Bind(*fields);
  // Takes the proportion test out of play, since 20000 against 12000 over equal lengths would fail
  // a ratio of 1.1.
  small.SetToleranceRatio(1e9);
  // 32000 still fits a 16-bit integer, whose limit is 32767, whereas the 40000 further down does
  // not.
  EXPECT_TRUE(small.Compare(Piece({int16_t{20000}, 0}), Piece({int16_t{12000}, 0})));
  EXPECT_EQ(small.MergedValue(0), Variant(int16_t{32000}));
  EXPECT_FALSE(small.Compare(Piece({int16_t{20000}, 0}), Piece({int16_t{20000}, 0})));
  UndirectedSummationComparator whole(L"Whole");
  whole.Bind(*fields);
  // Equal values over equal lengths are in proportion, so the refusal comes from the sum:
  // 4,000,000,000 exceeds the 32-bit limit of 2,147,483,647.
  EXPECT_FALSE(whole.Compare(Piece({0, 2'000'000'000}), Piece({0, 2'000'000'000})));
}

TEST(DissolveSummation, DirectedPiecesAgainstTheChainSwapTheirFields) {
  const Ref<Fields> fields = MakeFields({{L"FT_Min", FieldType::kDouble}, {L"TF_Min", FieldType::kDouble}});
  DirectedSummationComparator rule(L"FT_Min", L"TF_Min");
  rule.Bind(*fields);
  SetUpSummation(rule, Units::kMinutes);
  // Row 2 lies against the chain: its TF value is the chain's forward value.
  EXPECT_TRUE(rule.Compare(Piece({1.0, 2.0}, true, 100), Piece({2.0, 1.0}, false, 100)));
  // Forward 1 + 1 and backward 2 + 2, with the second piece's fields exchanged before the sum.
  EXPECT_EQ(rule.MergedValue(0), Variant(2.0));
  EXPECT_EQ(rule.MergedValue(1), Variant(4.0));
  // After the exchange the second piece reads 4 forward against 1, and 1 backward against 2, over
  // equal lengths.
  EXPECT_FALSE(rule.Compare(Piece({1.0, 2.0}, true, 100), Piece({1.0, 4.0}, false, 100)));
}

TEST(DissolveSummation, BindRefusesFieldsOfDifferentTypes) {
  const Ref<Fields> fields =
      MakeFields({{L"FT", FieldType::kDouble}, {L"TF", FieldType::kInteger}, {L"When", FieldType::kDate}});
  // Both fields are numeric, but the two directions must share one type. The date field below is
  // refused because its type cannot be summed.
  DirectedSummationComparator directed(L"FT", L"TF");
  EXPECT_THROW(directed.Bind(*fields), HrException);
  UndirectedSummationComparator date(L"When");
  EXPECT_THROW(date.Bind(*fields), HrException);
}

TEST(DissolveSummation, MaximumErrorsFollowTheAttributeUnits) {
  // A quarter of a minute, expressed in hours here and as 15 in seconds.
  EXPECT_DOUBLE_EQ(*DissolveMaxError(Units::kHours), 0.25 / 60);
  EXPECT_DOUBLE_EQ(*DissolveMaxError(Units::kSeconds), 15);
  EXPECT_DOUBLE_EQ(*DissolveMaxError(Units::kMeters), 100);
  // A unit without a limit gives an empty optional, so callers must test it before they
  // dereference.
  EXPECT_FALSE(DissolveMaxError(Units::kYards).has_value());
  EXPECT_DOUBLE_EQ(DissolveToleranceRatio(), 1.1);
}

TEST(DissolveSummation, MaximumErrorsSetAsTextKeepTheirPeriodInTheLocaleOfAScriptsHost) {
  // German writes a decimal comma, so a parser that follows the locale would stop at the period
  // and read 0.5 as 0. The test is skipped where the locale cannot be made.
  const test::MadeLocale german("de_DE");
  if (!german.missing().empty()) GTEST_SKIP() << german.missing();
  const ScopedSetting minutes(kDissolveSettingsKey, L"DissolveSummationTimeUnitsMaxErrorInMinutes", Json(L"0.5"));
  const ScopedSetting kilometres(kDissolveSettingsKey, L"DissolveSummationDistanceUnitsMaxErrorInKilometers",
                                 Json(L"1.25"));
  EXPECT_DOUBLE_EQ(*DissolveMaxError(Units::kMinutes), 0.5);
  // The setting is in kilometres and the attribute in metres, hence 1.25 x 1000.
  EXPECT_DOUBLE_EQ(*DissolveMaxError(Units::kMeters), 1250);
}

}  // namespace
}  // namespace kovu
