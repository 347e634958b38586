#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/network/builder/build_context.h"
#include "platform/network/expression/expression.h"

namespace kovu::network_builder {

/// The attribute values of one source's features, as far as they are known at build time.
class FeatureValues {
 public:
  FeatureValues(BuildContext& build, const NetworkSource& source);

  /// Evaluates the next feature. An expression that fails is reported and gives the most cautious value: not
  /// traversable, restricted, or none.
  void Add(const Row& row, const Geometry* shape);

  /// The fields of the source's table that the attributes read.
  std::vector<int> FieldsRead() const;

  /// The value on an element that makes up `share` of the feature with this number.
  double Of(const NetworkAttribute& attribute, bool against, uint32_t feature, double share = 1) const;

 private:
  static constexpr int kShapeLength = -1;

  struct Series {
    const NetworkAttribute* attribute;
    expression::FieldExpression expression;
    std::vector<int> fields;
    std::vector<double> values;
  };

  /// A constant, or a place in series_.
  struct Origin {
    double constant = 0;
    int series = -1;
  };

  Origin OriginOf(const NetworkAttribute& attribute, const Evaluator* evaluator);
  double Evaluate(const Series& series, const Row& row, const Geometry* shape);
  void CheckTimeZone(const Row& row);
  double LengthOf(const Geometry* shape, Units units) const;

  BuildContext& build_;
  const NetworkSource& source_;
  const NetworkAttribute* time_zone_ = nullptr;
  std::vector<Series> series_;
  std::vector<std::array<Origin, 2>> origins_;  // by attribute: along and against
  std::vector<expression::Value> arguments_;
};

}  // namespace kovu::network_builder
