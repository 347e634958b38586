#pragma once

// Whether a joined edge has the attribute values that its two pieces have together.

#include <optional>
#include <vector>

#include "platform/network/expression/expression.h"
#include "platform/network/network_schema.h"
#include "travexor/netdata/dissolve/edge_merge.h"

namespace kovu {

/// One piece of a chain, or the joined edge, as an evaluator sees it. The joined edge runs in the chain's direction.
struct JoinedPiece {
  const EdgeRecord* record;
  bool forward = true;
  double meters = 0;
};

/// The costs, restrictions and hierarchies that constant and field evaluators work out for the edges of one source. A
/// joined edge carries the sums of the fields that costs add up, and its values are worked out from the joined fields
/// and shape again. A cost must come to what its pieces cost together: "!Minutes! + 0.1" would charge its 0.1 once
/// for the whole joined edge, and a formula that a summed field chooses changes where the sum crosses its threshold.
/// A restriction must keep the value of both pieces, which one that reads the length, as "!Shape! < 50", need not.
class JoinedValues {
 public:
  /// `working_fields` name the values of the records, by position.
  JoinedValues(const NetworkSchema& schema, const NetworkSource& edge_source, const std::vector<Field>& working_fields);

  /// The first attribute that the joined edge has otherwise than its two pieces, in either direction of the chain;
  /// null when they agree. A piece that cannot be travelled agrees only with others that cannot.
  const NetworkAttribute* Disagreeing(const JoinedPiece& first, const JoinedPiece& second,
                                      const JoinedPiece& joined) const;

 private:
  /// A constant evaluator's value, or a field evaluator's expression.
  struct Formula {
    double constant = 0;
    std::optional<expression::FieldExpression> expression;
    std::vector<int> fields;  ///< Into the record's values; kLength for the length, kMissing for none.
  };
  struct Evaluated {
    const NetworkAttribute* attribute;
    Formula along;
    Formula against;
  };
  static constexpr int kLength = -1;
  static constexpr int kMissing = -2;

  /// As the build has it: negative for a cost that cannot be travelled, NaN for a descriptor without a value.
  double Evaluate(const Evaluated& evaluated, const JoinedPiece& piece, bool backward) const;

  std::vector<Evaluated> attributes_;
  mutable std::vector<expression::Value> arguments_;
};

}  // namespace kovu
