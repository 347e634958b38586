/*
 * Matches the fields of two tables by name once, on construction, and then copies field settings
 * along those pairs. The pairs are positions, so they go stale if fields are added to or removed
 * from either table. The helper and both tables are held by reference and must outlive the copy.
 */
#include "travexor/context/class_copy.h"

namespace kovu {

ClassCopy::ClassCopy(RZClassHelper& helper, Table& source, Table& target)
    : helper_(helper), source_(source), target_(target) {
  const Fields& from = *source.GetFields();
  const Fields& to = *target.GetFields();
  for (int index = 0; index < to.Count(); ++index) {
    const int match = from.Find(to[index].name);
    // The ID is ruled out on both sides, because one table's ID may share its name with an
    // ordinary field of the other.
    if (match >= 0 && match != from.IdIndex() && index != to.IdIndex()) pairs_.push_back({match, index});
  }
}

void ClassCopy::TakeOverFieldSettings(NullDefaults null_defaults) const {
  for (const auto [from, to] : pairs_) {
    const Variant default_value = (*source_.GetFields())[from].default_value;
    Field field = (*target_.GetFields())[to];
    // With kTakeOver a null default counts and just an empty one is passed over; with kIgnore the
    // default must hold a value.
    const bool counts = null_defaults == NullDefaults::kTakeOver ? !default_value.IsEmpty() : default_value.HasValue();
    // Skipping equal defaults saves a needless schema change.
    if (!counts || field.default_value == default_value) continue;
    field.default_value = default_value;
    target_.AlterField(field);
  }
  if (Is<IRZClass>(&source_) && Is<IRZClass>(&target_)) TakeOverCandidates();
}

void ClassCopy::TakeOverCandidates() const {
  const Ref<RZClassDefinition> from = helper_.DefinitionOf(source_);
  const Ref<RZClassDefinition> to = helper_.DefinitionOf(target_);
  for (const FieldPair& pair : pairs_) {
    const std::wstring& name = (*target_.GetFields())[pair.target].name;
    const std::vector<std::wstring> candidates = Get(from, &IRZClassDefinition::get_FieldStringArray, name);
    // A source field without candidates leaves the target's own list in place.
    if (!candidates.empty()) Check(to->putref_FieldStringArray(name, candidates));
  }
  // The definition is put back on the target once, after the lists have been changed.
  Check(helper_.PutClassDefinition(&target_, to));
}

}  // namespace kovu
