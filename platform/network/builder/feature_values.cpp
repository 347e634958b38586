/*
 * Works out the attribute values of one source's features while its rows are read. The constructor
 * settles for each attribute and direction whether it is a constant or a series, which is an
 * expression with one value per feature. Add then appends a value to every series, and Of looks
 * values up by feature number. That number is the count of earlier Add calls, so features must be
 * added once each and in order. An expression that fails still yields a value, which keeps the
 * series in step.
 */
#include "platform/network/builder/feature_values.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/framework/text.h"
#include "platform/geometry/geodesic.h"
#include "platform/store/field.h"

namespace kovu::network_builder {
namespace {

using expression::ExpressionError;
using expression::Value;

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

/// On a projected system. Heights may be in units of their own, as metres above a datum on a map in feet.
double LengthWithHeightsInMeters(CurveView curve, const SpatialReference& reference) {
  const double meters_per_unit = reference.MetersPerUnit();
  const CoordinateSystem* vertical = reference.Vertical();
  // With a map in feet of 0.3048 m and heights in metres, a segment 1000 ft long that rises 10 m
  // measures hypot(304.8, 10), about 304.96 m. Without a usable vertical unit, heights count in
  // the map's unit.
  const double meters_per_height = vertical && vertical->unit.factor > 0 ? vertical->unit.factor : meters_per_unit;
  double meters = 0;
  curve.ForEachSegment([&](const Vertex& from, const Vertex& to) {
    meters += std::hypot(Distance(from, to) * meters_per_unit, Rise(from, to) * meters_per_height);
  });
  return meters;
}

// Text is tested before numbers, so a text of digits stays a text. What is neither text, time nor
// number becomes an empty value, the None of the error messages.
Value ToValue(const Variant& value) {
  if (value.IsText()) return std::wstring(value.Text());
  // A time with its offset from UTC, as GDAL writes one, is a date at its moment in UTC.
  if (const auto timestamp = As<TimestampOffset>(value.GetObject())) return timestamp->Utc().days;
  if (const std::optional<double> number = value.TryDouble()) return *number;
  return {};
}

double InDataType(const NetworkAttribute& attribute, double number) {
  switch (attribute.data_type) {
    case AttributeDataType::kBoolean:
      return number != 0;
    case AttributeDataType::kFloat:
      return static_cast<float>(number);
    case AttributeDataType::kInteger:
      // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives
      // 4.
      return std::nearbyint(number);
    default:
      return number;
  }
}

double ToAttributeValue(const NetworkAttribute& attribute, const Value& value) {
  if (attribute.data_type == AttributeDataType::kBoolean) return expression::IsTrue(value);
  if (std::holds_alternative<std::wstring>(value)) throw ExpressionError(L"The result is a text.");
  const double* number = std::get_if<double>(&value);
  // A cost must have a value; other attributes may do without and get NaN.
  if (!number && attribute.usage == AttributeUsage::kCost) throw ExpressionError(L"The result is None.");
  if (!number) return kNoValue;
  const double limit = attribute.data_type == AttributeDataType::kInteger ? std::numeric_limits<int32_t>::max()
                                                                          : std::numeric_limits<float>::max();
  // The negated form also catches a NaN result, for which a plain "greater than" would be false.
  if (!(std::abs(*number) <= limit)) throw ExpressionError(L"The result is too large.");
  // The sign is tested before the rounding, so an integer cost of -0.3 is not traversable instead
  // of becoming 0.
  return *number < 0 && attribute.usage == AttributeUsage::kCost ? kNotTraversable : InDataType(attribute, *number);
}

double CautiousValue(const NetworkAttribute& attribute) {
  if (attribute.usage == AttributeUsage::kCost) return kNotTraversable;
  return attribute.usage == AttributeUsage::kRestriction ? 1 : kNoValue;
}

}  // namespace

FeatureValues::FeatureValues(BuildContext& build, const NetworkSource& source) : build_(build), source_(source) {
  // Only an edge's zone is read: a junction takes that of an edge it joins.
  if (source.element_type() == ElementType::kEdge && !build.schema().time_zone_attribute.empty())
    time_zone_ = build.schema().FindAttribute(build.schema().time_zone_attribute);
  for (const NetworkAttribute& attribute : build.schema().attributes) {
    const Evaluator* along = attribute.EvaluatorFor(source, EdgeDirection::kAlong);
    const Evaluator* against = attribute.EvaluatorFor(source, EdgeDirection::kAgainst);
    const Origin origin = OriginOf(attribute, along);
    // The first place is along and the second against, as Of indexes them with its flag.
    // Directions with the same evaluator share one series, so that its expression runs once per
    // row.
    origins_.push_back({origin, against == along ? origin : OriginOf(attribute, against)});
  }
}

FeatureValues::Origin FeatureValues::OriginOf(const NetworkAttribute& attribute, const Evaluator* evaluator) {
  if (const auto* constant = std::get_if<ConstantEvaluator>(evaluator)) return {InDataType(attribute, constant->value)};
  if (std::get_if<UnsupportedEvaluator>(evaluator)) return {CautiousValue(attribute)};
  const auto* field = std::get_if<FieldEvaluator>(evaluator);
  // An evaluator of another kind, or a null one, for which std::get_if gives null, ends as the
  // constant 0.
  if (!field) return {};

  Series series{&attribute, expression::FieldExpression(field->expression), {}, {}};
  const Table& table = build_.TableOf(source_);
  for (const std::wstring& name : series.expression.fields()) {
    // The shape has no plain value to read, so either name for it is replaced by a marker, for
    // which Evaluate passes the shape's length.
    const bool is_shape = EqualsNoCase(name, kShapeLengthField) || EqualsNoCase(name, table.ShapeFieldName());
    series.fields.push_back(is_shape ? kShapeLength : table.FieldIndex(name));
  }
  series_.push_back(std::move(series));
  // An index and not a pointer, since series_ may move its elements as it grows.
  return {.series = static_cast<int>(series_.size()) - 1};
}

// A field that two series read is listed twice. Add reads rows by these indexes, so the rows it
// gets must carry these fields.
std::vector<int> FeatureValues::FieldsRead() const {
  std::vector<int> fields;
  for (const Series& series : series_)
    std::ranges::copy_if(series.fields, std::back_inserter(fields), [](int field) { return field != kShapeLength; });
  return fields;
}

void FeatureValues::Add(const Row& row, const Geometry* shape) {
  for (Series& series : series_) series.values.push_back(Evaluate(series, row, shape));
  if (time_zone_) CheckTimeZone(row);
}

/// A zone that the network does not list has no clock of its own: a solve would take the edge's times in UTC.
/// Zone 0, or none, is the network's way of saying so.
void FeatureValues::CheckTimeZone(const Row& row) {
  const size_t listed = build_.schema().time_zones.size();
  for (const Origin& origin : origins_[time_zone_->id - 1]) {
    const double zone = origin.series < 0 ? origin.constant : series_[origin.series].values.back();
    // With three zones listed, 1 to 3 pass, while 4 and -1 are reported. The value at the back of
    // a series is this row's, because Add appends before it checks. The return below keeps a row
    // from being reported once per direction.
    if (std::isnan(zone) || zone == 0 || (zone >= 1 && zone <= static_cast<double>(listed))) continue;
    build_.ReportError(source_.name, row.Id(),
                       Format(L"The attribute \"{}\" gives the time zone {}, which the network does not list: its "
                              L"zones are numbered 1 to {}. The edge's times would be taken as UTC.",
                              time_zone_->name, zone, listed));
    return;
  }
}

double FeatureValues::Evaluate(const Series& series, const Row& row, const Geometry* shape) {
  const NetworkAttribute& attribute = *series.attribute;
  arguments_.clear();
  for (const int field : series.fields) {
    // The arguments must stand in the order in which the expression names its fields.
    arguments_.push_back(field == kShapeLength ? Value(LengthOf(shape, attribute.units)) : ToValue(row.Value(field)));
  }
  try {
    return ToAttributeValue(attribute, series.expression.Evaluate(arguments_));
  } catch (const ExpressionError& error) {
    build_.ReportError(source_.name, row.Id(),
                       Format(L"The attribute \"{}\" cannot be evaluated. {}", attribute.name, error.reason));
    return CautiousValue(attribute);
  }
}

/// In meters for an attribute that is no length, such as a time worked out from a speed.
double FeatureValues::LengthOf(const Geometry* shape, Units units) const {
  if (!shape) return 0;
  const SpatialReference& reference = *build_.spatial_reference();
  // Heights lengthen a line only if the network connects by z coordinates and the system is
  // projected.
  const bool climbs = build_.schema().elevation_model == ElevationModel::kZCoordinates && reference.IsProjected();
  const double meters =
      climbs ? LengthWithHeightsInMeters(shape->Curve(), reference) : LengthInMeters(shape->Curve(), reference);
  return IsLengthUnit(units) ? ConvertUnits(meters, Units::kMeters, units) : meters;
}

// A cost of 8 from a series gives 2 on an edge that covers a quarter of the feature. Constants,
// and values of attributes that are no cost, go whole to each element.
double FeatureValues::Of(const NetworkAttribute& attribute, bool against, uint32_t feature, double share) const {
  const Origin& origin = origins_[attribute.id - 1][against];
  if (origin.series < 0) return origin.constant;
  const double value = series_[origin.series].values[feature];
  return attribute.usage == AttributeUsage::kCost && value >= 0 ? value * share : value;
}

}  // namespace kovu::network_builder
