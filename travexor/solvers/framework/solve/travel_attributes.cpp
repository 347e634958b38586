/*
 * Resolves the attribute names of a solver's definition against the schema of the session's
 * network and sorts the restrictions by how the search has to treat them. The validator fills one
 * TravelAttributes as it goes, sends its warnings to the session, and gives the result up at the
 * end if a name or a hierarchy setting was rejected. The impedance has to be resolved before the
 * restrictions, because their sorting reads its units.
 */
#include "travexor/solvers/framework/solve/travel_attributes.h"

#include "travexor/base/usage_parameter.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {
namespace {

/// Looks up what a definition names, and warns of everything that is wrong with it rather than of the first thing.
class TravelModeValidator {
 public:
  explicit TravelModeValidator(SolveSession& session) : session_(session), definition_(session.definition()) {}

  std::optional<TravelAttributes> Validate() {
    found_.impedance = FindAndCheckAttribute(definition_.impedance, AttributeUsage::kCost);
    for (const std::wstring& name : definition_.Restrictions()) {
      if (const NetworkAttribute* attribute = FindAndCheckAttribute(name, AttributeUsage::kRestriction)) {
        AddRestriction(*attribute);
      }
    }
    if (definition_.hierarchy.use) CheckHierarchySettings();
    for (const std::wstring& name : definition_.Accumulated()) {
      // A rejected name adds a null here, but the same rejection clears is_valid_, so the list is
      // never handed out with it.
      found_.accumulated.push_back(FindAndCheckAttribute(name, AttributeUsage::kCost));
    }
    return is_valid_ ? std::optional(found_) : std::nullopt;
  }

 private:
  void Reject(HRESULT code, std::wstring_view warning) {
    is_valid_ = false;
    session_.Warn(code, warning);
  }

  // Returns null exactly when it has rejected the name, and gives one reason for each name: the
  // first check that fails.
  const NetworkAttribute* FindAndCheckAttribute(const std::wstring& name, AttributeUsage usage) {
    const NetworkAttribute* attribute = session_.network().schema().FindAttribute(name);
    if (!attribute) {
      Reject(solver_error::kAttributeNotFound, Message::AttributeNotFound(name));
    } else if (attribute->usage != usage) {
      Reject(solver_error::kWrongAttributeUsage, Message::WrongAttributeUsage(name));
    } else if (attribute->HasUnsupportedEvaluator()) {
      Reject(solver_error::kUnsupportedEvaluator, Message::UnsupportedEvaluatorUsed(name));
    } else {
      return attribute;
    }
    return nullptr;
  }

  // The impedance is null here when its own name was rejected, since validation goes on after
  // that. One element type that depends on time is enough.
  bool ChangesDuringSolve(const NetworkAttribute& restriction) const {
    const auto depends_on_time = [&](ElementType type) {
      return session_.network().values().DependsOnTime(restriction.id, type);
    };
    return found_.impedance && IsTimeUnit(found_.impedance->units) && session_.solver().UsesTimeOfDay() &&
           std::ranges::any_of(kElementTypes, depends_on_time);
  }

  // Usages 0 and 1 only warn, and the restriction joins neither list. A usage of -1 prohibits,
  // unless the restriction can change during the solve; then it goes to the scaled ones as -1. A
  // usage of 1.3 is scaled where the solver takes that.
  void AddRestriction(const NetworkAttribute& attribute) {
    const std::wstring parameter = GetFirstMatchingItemNameAndValue(attribute).name;
    const double usage = session_.network().values().RestrictionUsage(attribute.id);
    if (usage == 0) {
      session_.Warn(solver_error::kZeroRestriction, Message::ZeroRestriction(attribute.name, parameter));
    } else if (usage == 1) {
      session_.Warn(solver_error::kNeutralRestriction, Message::NeutralRestriction(attribute.name, parameter));
    } else if (ChangesDuringSolve(attribute) || (usage > 0 && session_.solver().traits().takes_scaled_restrictions)) {
      found_.scaled.push_back({attribute.id, usage});
    } else if (usage < 0) {
      found_.prohibited.push_back(attribute.id);
    }
  }

  void CheckHierarchySettings() {
    const HierarchySettings& hierarchy = definition_.hierarchy;
    if (hierarchy.attribute.empty()) {
      // Not a rejection: the solver's own setting is switched off and the solve goes on without a
      // hierarchy.
      Check(session_.solver().put_UseHierarchy(false));
      return session_.Warn(0, Message::NetworkWithoutHierarchy);
    }
    if (!FindAndCheckAttribute(hierarchy.attribute, AttributeUsage::kHierarchy)) return;
    if (hierarchy.level_count == 0) Reject(solver_error::kNoHierarchyLevels, Message::NoHierarchyLevels);
    // The last level has no maximum to check. With three levels and maxima of 5 and 5, level 2 is
    // rejected because 5 does not exceed 5.
    for (int32_t level = 1; level < hierarchy.level_count; ++level) {
      if (hierarchy.MaxValue(level) < 1) Reject(solver_error::kMaxValueBelowOne, Message::MaxValueBelowOne(level));
      if (level > 1 && hierarchy.MaxValue(level) <= hierarchy.MaxValue(level - 1)) {
        Reject(solver_error::kMaxValuesNotAscending, Message::MaxValuesNotAscending(level, level - 1));
      }
    }
    for (int32_t level = 1; level < hierarchy.level_count; ++level) {
      if (hierarchy.NumTransitions(level) < 1)
        Reject(solver_error::kTransitionsBelowOne, Message::TransitionsBelowOne(level));
    }
  }

  SolveSession& session_;
  const SolverDefinition& definition_;
  TravelAttributes found_;
  bool is_valid_ = true;
};

}  // namespace

std::vector<const NetworkAttribute*> TravelAttributes::Reported() const {
  std::vector<const NetworkAttribute*> reported{impedance};
  for (const NetworkAttribute* attribute : accumulated) {
    // Compares pointers. With impedance A and accumulated B, A, B the result is A, B.
    if (std::ranges::count(reported, attribute) == 0) reported.push_back(attribute);
  }
  return reported;
}

std::optional<TravelAttributes> ValidateTravelModeForSolve(SolveSession& session) {
  return TravelModeValidator(session).Validate();
}

void CheckAccumulateAttributes(SolveSession& session) {
  // Returning here also leaves the attributes unread, and reading them can throw.
  if (session.solver().UsesTimeOfDay() || session.solver().owner()) return;
  for (const NetworkAttribute* attribute : session.attributes().accumulated) {
    if (AttributeTakesWeekdayDates(attribute)) session.Warn(0, Message::TransitWithoutTime(attribute->name));
  }
}

}  // namespace kovu
