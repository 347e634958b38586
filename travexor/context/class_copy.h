#pragma once

#include <vector>

#include "platform/store/table.h"
#include "travexor/context/class_helper.h"

namespace kovu {

/// The fields that two analysis classes share by name, for copying one into the other. The object ID is not among them.
class ClassCopy {
 public:
  struct FieldPair {
    int source;
    int target;
  };

  /// Whether a source field whose default is null takes away the target field's default.
  enum class NullDefaults { kIgnore, kTakeOver };

  ClassCopy(RZClassHelper& helper, Table& source, Table& target);

  const std::vector<FieldPair>& Pairs() const { return pairs_; }

  /// Gives the target's fields the default values and the match candidates that the source's have.
  void TakeOverFieldSettings(NullDefaults null_defaults) const;

 private:
  void TakeOverCandidates() const;

  RZClassHelper& helper_;
  Table& source_;
  Table& target_;
  std::vector<FieldPair> pairs_;
};

}  // namespace kovu
