#pragma once

// Whether a joined edge costs what its two pieces cost together.

#include <optional>
#include <string>
#include <vector>

#include "platform/network/expression/expression.h"
#include "platform/network/network_schema.h"
#include "travexor/netdata/dissolve/edge_merge.h"

namespace kovu {

/// One piece of a chain, or the joined edge, as a cost sees it. The joined edge runs in the chain's direction.
struct CostedPiece {
  const EdgeRecord* record;
  bool forward = true;
  double meters = 0;
};

/// The costs of an edge source that its field evaluators work out from the edges' fields. A joined edge carries the
/// sums of the fields that costs add up, and its costs are worked out from those sums again: that keeps a cost only
/// where it grows in step with them. "!Minutes! + 0.1" would charge its 0.1 once for the whole joined edge, and a cost
/// whose formula a summed field chooses changes where the sum crosses the threshold.
class JoinedCosts {
 public:
  /// `working_fields` name the values of the records, by position.
  JoinedCosts(const NetworkSchema& schema, const NetworkSource& edge_source, const std::vector<Field>& working_fields);

  /// The first cost that the joined edge has otherwise than its two pieces together, in either direction of the
  /// chain; null when they agree. A piece that cannot be travelled agrees only with others that cannot.
  const NetworkAttribute* Disagreeing(const CostedPiece& first, const CostedPiece& second,
                                      const CostedPiece& joined) const;

 private:
  /// A constant evaluator's value, or a field evaluator's expression.
  struct Formula {
    double constant = 0;
    std::optional<expression::FieldExpression> expression;
    std::vector<int> fields;  ///< Into the record's values; kLength for the length, kMissing for none.
  };
  struct Cost {
    const NetworkAttribute* attribute;
    Formula along;
    Formula against;
  };
  static constexpr int kLength = -1;
  static constexpr int kMissing = -2;

  /// Null where the builder would make the edge not traversable.
  std::optional<double> Evaluate(const Cost& cost, const CostedPiece& piece, bool backward) const;

  std::vector<Cost> costs_;
  mutable std::vector<expression::Value> arguments_;
};

}  // namespace kovu
