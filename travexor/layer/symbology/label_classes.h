#pragma once

// The labels that sublayers have from the start, and how they join those that a user has added.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cartography/label_class.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {

enum class AnalysisLabelClassKind : int32_t { kSequence = 0, kViolatedConstraint = 1 };

using LabelClasses = std::vector<carto::LabelClass>;

struct LabelClassEntry {
  LabelClasses classes;
  bool visible = false;
};

/// The name by which such a label class is recognised again; empty for an unknown kind.
std::wstring GetAnalysisLabelClassName(AnalysisLabelClassKind label);
std::set<AnalysisLabelClassKind> GetAnalysisLabelClassKinds(ClassKind kind);
ClassKindSet GetLabelledClassKinds(SolverKind solver);
/// Empty for a class whose rows are not visited in a sequence.
std::wstring_view GetSequenceFieldName(ClassKind kind);

/// None when the class has no such label.
std::optional<carto::LabelClass> CreateAnalysisLabelClass(ClassKind kind, AnalysisLabelClassKind label);
LabelClasses CreateClassLabelClasses(ClassKind kind);
/// Those of every labelled class of a solver kind.
std::map<ClassKind, LabelClassEntry> BuildAnalysisLabelClasses(SolverKind solver);

/// Which analysis label classes occur among these, by their exact names.
std::set<AnalysisLabelClassKind> CollectLabelClassKinds(const std::map<ClassKind, LabelClasses>& classes);
std::vector<std::wstring> GetPresentAnalysisLabelClassNames(const std::map<ClassKind, LabelClasses>& classes);

/// `names` are those of analysis label classes. Each that exists gives way to its new counterpart, or goes; new ones
/// follow at the end. The user's own keep their order, hidden. Of two with one name the first stays.
LabelClasses MergeLabelClasses(const LabelClasses& existing, const LabelClasses& analysis,
                               const std::vector<std::wstring>& names);

}  // namespace kovu
