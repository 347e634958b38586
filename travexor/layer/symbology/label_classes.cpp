/*
 * Creates the sequence and violation labels of stops, orders and breaks, and merges them with the
 * label classes already on a sublayer. GetAnalysisLabelClassKinds is the table that the rest
 * follows: it decides which classes are labelled and which labels can be created. A label class
 * carries no other mark of its origin than its name, so creating, collecting and merging must all
 * use the names from GetAnalysisLabelClassName.
 */
#include "travexor/layer/symbology/label_classes.h"

#include <algorithm>

#include "travexor/layer/messages.h"
#include "travexor/layer/symbology/palette.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

using enum AnalysisLabelClassKind;
using enum ClassKind;

constexpr carto::Color kHalo{250, 240, 230};
constexpr carto::ScaleRange kLabelScales{.minimum = 50000};

struct LabelStyle {
  carto::Color color;
  const wchar_t* font_family;
  const wchar_t* font_style;
  double size;
  double halo_size;
};

constexpr LabelStyle kSequenceStyle{carto::kBlack, L"Verdana", L"Regular", 10, 1};
constexpr LabelStyle kBreakSequenceStyle{carto::kBlack, L"Constantia", L"Bold Italic", 11, 1};
constexpr LabelStyle kViolationStyle{kBarrierRed, L"Tahoma", L"Regular", 12, 2};

// The name serves as the expression title too, and is what CollectLabelClassKinds later looks for.
carto::LabelClass CreateLabelClass(const std::wstring& name, std::wstring expression, const LabelStyle& style) {
  carto::LabelClass labels = carto::InitLabelClass(std::move(expression));
  labels.name = labels.expression_title = name;
  labels.scale_range = kLabelScales;
  labels.text_symbol = {style.color,      style.size,      style.font_family,
                        style.font_style, style.halo_size, CreateGenericPolygonSymbol(kHalo)};
  return labels;
}

// An order shows its name once its first violated constraint field has a value. A break shows a
// fixed text when its violation time is above 0, so an empty or zero time gives no label.
std::wstring ViolationExpression(ClassKind kind) {
  if (kind == kOrders) {
    return FormatPositionalMessage(L"IIF(IsEmpty($feature.%1), '', $feature.%2)",
                                   {kViolatedConstraintFields[0], kNameField});
  }
  return FormatPositionalMessage(L"IIF(IsEmpty($feature.%1) || $feature.%1 <= 0, '', '%2')",
                                 {L"ViolationTime", Message::BreakLabel});
}

}  // namespace

std::wstring GetAnalysisLabelClassName(AnalysisLabelClassKind label) {
  if (label == kSequence) return Message::SequenceLabelClass();
  return label == kViolatedConstraint ? Message::ViolatedConstraintLabelClass() : std::wstring();
}

std::set<AnalysisLabelClassKind> GetAnalysisLabelClassKinds(ClassKind kind) {
  if (kind == kStops) return {kSequence};
  if (kind == kOrders || kind == kBreaks) return {kSequence, kViolatedConstraint};
  return {};
}

ClassKindSet GetLabelledClassKinds(SolverKind solver) {
  ClassKindSet kinds = GetFeatureClassKinds(solver);
  std::erase_if(kinds, [](ClassKind kind) { return GetAnalysisLabelClassKinds(kind).empty(); });
  return kinds;
}

// Depot visits have a sequence field although they get no labels. Each class that
// GetAnalysisLabelClassKinds gives a sequence label must have a field here, or its label
// expression would end after the dot.
std::wstring_view GetSequenceFieldName(ClassKind kind) {
  return kind == kStops || kind == kOrders || kind == kBreaks || kind == kDepotVisits ? kSequenceField : L"";
}

std::optional<carto::LabelClass> CreateAnalysisLabelClass(ClassKind kind, AnalysisLabelClassKind label) {
  if (!GetAnalysisLabelClassKinds(kind).contains(label)) return std::nullopt;
  const std::wstring name = GetAnalysisLabelClassName(label);
  if (label == kViolatedConstraint) return CreateLabelClass(name, ViolationExpression(kind), kViolationStyle);
  return CreateLabelClass(name, Format(L"$feature.{}", GetSequenceFieldName(kind)),
                          kind == kBreaks ? kBreakSequenceStyle : kSequenceStyle);
}

LabelClasses CreateClassLabelClasses(ClassKind kind) {
  LabelClasses classes;
  // The dereference holds because the kinds come from the same function that
  // CreateAnalysisLabelClass checks against.
  for (const auto label : GetAnalysisLabelClassKinds(kind)) classes.push_back(*CreateAnalysisLabelClass(kind, label));
  return classes;
}

std::map<ClassKind, LabelClassEntry> BuildAnalysisLabelClasses(SolverKind solver) {
  std::map<ClassKind, LabelClassEntry> entries;
  for (const ClassKind kind : GetLabelledClassKinds(solver)) entries[kind] = {CreateClassLabelClasses(kind), true};
  return entries;
}

// The result is a set ordered by enum value, so the names made from it list the sequence label
// before the violation label, whatever the order in the sublayers.
std::set<AnalysisLabelClassKind> CollectLabelClassKinds(const std::map<ClassKind, LabelClasses>& classes) {
  std::set<AnalysisLabelClassKind> present;
  for (const auto& [kind, labels] : classes) {
    for (const auto label : {kSequence, kViolatedConstraint}) {
      if (std::ranges::count(labels, GetAnalysisLabelClassName(label), &carto::LabelClass::name)) present.insert(label);
    }
  }
  return present;
}

std::vector<std::wstring> GetPresentAnalysisLabelClassNames(const std::map<ClassKind, LabelClasses>& classes) {
  std::vector<std::wstring> names;
  for (const auto label : CollectLabelClassKinds(classes)) names.push_back(GetAnalysisLabelClassName(label));
  return names;
}

// With existing classes Mine, Sequence and Mine again, and the names Sequence and Violated, the
// result is Mine hidden, the new Sequence in its old place, and the new Violated at the end.
LabelClasses MergeLabelClasses(const LabelClasses& existing, const LabelClasses& analysis,
                               const std::vector<std::wstring>& names) {
  LabelClasses merged;
  // Adds nothing when the analysis classes lack the name, which is how an outdated label class
  // disappears.
  const auto append_new = [&](const std::wstring& name) {
    const auto found = std::ranges::find(analysis, name, &carto::LabelClass::name);
    if (found != analysis.end()) merged.push_back(*found);
  };
  std::set<std::wstring> seen;
  for (const carto::LabelClass& labels : existing) {
    // Classes without a name are not taken for duplicates of each other, so all of them get past
    // this test.
    if (!labels.name.empty() && !seen.insert(labels.name).second) continue;
    if (std::ranges::count(names, labels.name)) {
      append_new(labels.name);
    } else {
      // The copy in the result is hidden, and the existing list stays as it was.
      merged.emplace_back(labels).visible = false;
    }
  }
  for (const std::wstring& name : names) {
    // Names met in the first loop are already in the set, so this adds only those that were
    // absent, and each just once.
    if (seen.insert(name).second) append_new(name);
  }
  return merged;
}

}  // namespace kovu
