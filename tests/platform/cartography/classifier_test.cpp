/*
 * Checks how a row's field values become text and how that text or number picks a renderer's
 * class. Expressions are compiled against the row's fields and evaluated directly, or reach the
 * row through a Classifier built from a renderer, whose chosen class is compared by label. Each
 * test has its own fixture with a single row buffer in a memory workspace, and that buffer is
 * refilled before every evaluation.
 */
#include "platform/cartography/classifier.h"

#include <gmock/gmock.h>

#include "platform/cartography/feature_expression.h"
#include "tests/platform/cartography/samples.h"
#include "tests/support/basics/failures.h"

namespace kovu::carto {
namespace {

class Rows : public testing::Test {
 protected:
  // Refills the one shared buffer and returns a reference to it, so a later call also changes what
  // an earlier reference shows. Both fields are set each time, so an omitted sequence becomes null
  // and no old value stays behind.
  const Row& RowOf(Variant name, Variant sequence = Variant::Null()) {
    row_->Set(L"Name", std::move(name));
    row_->Set(L"Sequence", std::move(sequence));
    return *row_;
  }

  // Builds a new Classifier on each call, so changes made to the renderer between two calls take
  // effect. Classify gives an index into Classes(), or nothing when no symbol applies.
  std::wstring LabelOf(const Renderer& renderer, const Row& row) {
    const Classifier classifier(renderer, row.GetFields());
    const std::optional<size_t> index = classifier.Classify(row);
    return index ? classifier.Classes()[*index].label : L"not drawn";
  }

  Ref<Workspace> workspace_ = CreateMemoryWorkspace();
  Ref<Row> row_ = CreateFeatures(*workspace_, L"Stops", GeometryType::kPoint)->CreateRowBuffer();
};

constexpr wchar_t kRouteKey[] =
    L"var normalizedName = Trim(Upper($feature.Name))\nif (IsEmpty(normalizedName)){ return '' }\nreturn "
    L"normalizedName;";

TEST_F(Rows, ExpressionsGiveRouteKeysAndLabels) {
  // Trimming "Van 1 " leaves 5 characters of 6, so the count differs and the marker is returned
  // instead of the name.
  constexpr wchar_t kExactKey[] =
      L"var trimmedName = Trim($feature.Name)\nif (IsEmpty(trimmedName)){ return '' }\n"
      L"return iif (Count(trimmedName) < Count($feature.Name), ' <> ', $feature.Name);";
  constexpr wchar_t kViolation[] = L"IIF(IsEmpty($feature.Sequence) || $feature.Sequence <= 0, '', 'Break')";
  const Variant null = Variant::Null();
  // In the arithmetic case 10 - 2 - 3 * -1.5 is 8 + 4.5 = 12.5; grouping the subtractions from the
  // right would give 3.5. The lower-case "sequence" must still find the field Sequence, and the
  // last case takes its result from a block without a return.
  const std::tuple<const wchar_t*, Variant, Variant, const wchar_t*> cases[] = {
      {kRouteKey, L" Zürich a ", null, L"ZÜRICH A"},
      {kRouteKey, null, null, L""},
      {kExactKey, L"Van 1", null, L"Van 1"},
      {kExactKey, L"Van 1 ", null, L" <> "},
      {kExactKey, L"  ", null, L""},
      {kViolation, null, null, L""},
      {kViolation, null, 0, L""},
      {kViolation, null, 3, L"Break"},
      {L"$feature.sequence", null, 12, L"12"},
      {L"$feature.Name + ': ' + (10 - 2 - $feature.Sequence * -1.5)", L"a", 3, L"a: 12.5"},
      {L"if (!($feature.Sequence == 1) && true) return 'x'; else { 'y' }", null, 1, L"y"},
  };
  for (const auto& [text, name, sequence, expected] : cases) {
    EXPECT_EQ(LabelText(FeatureExpression(text, row_->GetFields()).Evaluate(RowOf(name, sequence))), expected)
        << ToUtf8(text);
  }
}

TEST_F(Rows, ABadExpressionSaysWhatIsWrong) {
  // IIF(1, 2) lacks its third argument, so a comma is expected where the bracket closes. The
  // 100000 brackets must be refused for their length, not followed level by level.
  const std::pair<std::wstring, const char*> cases[] = {
      {L"$feature.Nmae", "no field \"Nmae\""},  {L"Open('x')", "no function"}, {L"x + 1", "no variable"},
      {L"IIF(1, 2)", "\",\" is expected"},      {L"'abc", "closing quote"},    {L"if (1) { 2", "expected"},
      {std::wstring(100000, L'('), "too long"},
  };
  for (const auto& [text, problem] : cases) {
    const auto compile = [&, &text = text] { FeatureExpression(text, row_->GetFields()); };
    EXPECT_THAT(test::OutcomeOf(compile).description, testing::HasSubstr(problem));
  }
}

TEST_F(Rows, FindTheirUniqueValueClass) {
  const Symbol line = Line(kBlue, 1);
  UniqueValueRenderer renderer{.value_fields = {L"Sequence"}, .default_symbol = line, .default_label = L"Other"};
  // The classes are spread over two groups, yet Classify's index counts through them as one list.
  // The number 2 has to match the class value written as text.
  renderer.groups = {{L"", {CreateUniqueValueClass(line, L"two", L"2"), CreateUniqueValueClass(line, L"a", L"A")}},
                     {L"", {CreateUniqueValueClass(line, L"unassigned", L"")}}};
  EXPECT_EQ(LabelOf(renderer, RowOf(L"", 2)), L"two");
  EXPECT_EQ(LabelOf(renderer, RowOf(L"")), L"Other");
  // The value field stays set, but the expression now decides: " a" becomes "A" and finds the
  // class labelled "a".
  renderer.value_expression = {.expression = kRouteKey};
  renderer.use_default_symbol = false;
  EXPECT_EQ(LabelOf(renderer, RowOf(L" a")), L"a");
  EXPECT_EQ(LabelOf(renderer, RowOf(Variant::Null())), L"unassigned");
  EXPECT_EQ(LabelOf(renderer, RowOf(L"b")), L"not drawn");
}

TEST_F(Rows, FindTheirClassBreak) {
  // The number of a break is its upper bound and belongs to it: 5 is still low, 6 is high, and 11
  // lies above the last break. A null value falls in no break.
  const ClassBreaksRenderer renderer{.value_field = L"Sequence", .breaks = {{5, L"low"}, {10, L"high"}}};
  EXPECT_EQ(LabelOf(renderer, RowOf(L"", 5)), L"low");
  EXPECT_EQ(LabelOf(renderer, RowOf(L"", 6)), L"high");
  EXPECT_EQ(LabelOf(renderer, RowOf(L"", 11)), L"not drawn");
  EXPECT_EQ(LabelOf(renderer, RowOf(L"")), L"not drawn");
}

}  // namespace
}  // namespace kovu::carto
