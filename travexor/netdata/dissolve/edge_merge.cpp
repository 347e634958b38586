/*
 * Measures edges in metres, joins two lines into one, and decides whether two pieces of a chain
 * may merge. CanMerge puts the pair to the comparators and then checks the shapes; Merge
 * afterwards collects the values that the comparators worked out in that same call. The
 * comparators therefore carry state between the two calls, and no other CanMerge may come between
 * them.
 */
#include "travexor/netdata/dissolve/edge_merge.h"

#include <algorithm>
#include <cmath>

#include "platform/com/error.h"
#include "travexor/netdata/dissolve/summation_comparators.h"

namespace kovu {
namespace {

constexpr double kEarthRadius = 6378137.0;
constexpr double kHalfCircumference = 20037508.342789244;
constexpr int64_t kReorderInterval = 10000;

}  // namespace

EdgeMeasure::EdgeMeasure(const SpatialReference* reference) {
  if (reference && reference->IsGeographic()) {
    geographic_ = true;
    factor_ = reference->RadiansPerUnit();
  } else if (reference && reference->IsProjected()) {
    factor_ = reference->MetersPerUnit();
  }
}

double EdgeMeasure::Meters(const Geometry& shape) const {
  if (!geographic_) return shape.Length() * factor_;
  double meters = 0;
  shape.Curve().ForEachSegment([&](const Vertex& a, const Vertex& b) {
    const double x1 = a.x * factor_, y1 = a.y * factor_, x2 = b.x * factor_, y2 = b.y * factor_;
    // Spherical law of cosines, with x as longitude and y as latitude in radians. One degree along
    // the equator gives acos(cos(0.0174533)) * 6378137, about 111319 m.
    const double c = std::cos(x2 - x1) * std::cos(y1) * std::cos(y2) + std::sin(y1) * std::sin(y2);
    // Rounding can push c slightly past 1 or -1, where acos yields NaN and would spoil the whole
    // sum.
    meters += c >= 1.0 ? 0 : c <= -1.0 ? kHalfCircumference : std::acos(c) * kEarthRadius;
  });
  return meters;
}

Ref<Geometry> JoinPolylines(const Geometry& a, const Geometry& b, double tolerance) {
  if (!a.IsPolyline() || !b.IsPolyline() || a.IsEmpty() || b.IsEmpty()) {
    throw HrException(E_INVALIDARG, L"Only lines can be joined.");
  }
  const auto meet = [&](const Vertex& p, const Vertex& q) { return std::hypot(p.x - q.x, p.y - q.y) < tolerance; };
  Ref<Geometry> first = a.Copy();
  Ref<Geometry> second = b.Copy();
  // The lines already run end to start, so neither turns. The first matching case wins, and when
  // the starts meet the result runs against `a`.
  if (meet(a.ToPoint(), b.FromPoint())) {
  } else if (meet(a.FromPoint(), b.FromPoint())) {
    first->Reverse();
  } else if (meet(a.ToPoint(), b.ToPoint())) {
    second->Reverse();
  } else if (meet(a.FromPoint(), b.ToPoint())) {
    first->Reverse();
    second->Reverse();
  }
  Ref<Geometry> joined = first->NewLike(GeometryType::kPolyline);
  joined->SetHasZ(a.HasZ() || b.HasZ());
  joined->SetHasM(a.HasM() || b.HasM());
  const CurveView one = first->Curve();
  const CurveView two = second->Curve();
  for (size_t part = 0; part + 1 < one.PartCount(); ++part) joined->AddPart(one.Part(part));
  // The last part of the first line and the first of the second become one part, sharing the point where they meet.
  std::vector<Vertex> middle(one.Part(one.PartCount() - 1).begin(), one.Part(one.PartCount() - 1).end());
  const std::span<const Vertex> next = two.Part(0);
  // Skips the second line's first vertex, which the first line's last vertex already stands for:
  // A-B and B-C give A-B-C.
  middle.insert(middle.end(), next.begin() + 1, next.end());
  joined->AddPart(middle);
  for (size_t part = 1; part < two.PartCount(); ++part) joined->AddPart(two.Part(part));
  return joined;
}

EdgeMerger::EdgeMerger(DissolveComparators& comparators, int shape_field, double tolerance)
    : shape_field_(shape_field), tolerance_(tolerance) {
  // Only raw pointers are kept, so the comparators must outlive the merger.
  for (const auto& comparator : comparators) {
    rules_.push_back({comparator.get()});
    if (auto* summation = dynamic_cast<SummationComparator*>(comparator.get())) tolerances_.push_back(summation);
  }
}

void EdgeMerger::ResetTolerances() {
  for (SummationComparator* summation : tolerances_) summation->SetMaxError(summation->MaxError());
}

bool EdgeMerger::Coincide(const Vertex& a, const Vertex& b) const {
  return std::hypot(a.x - b.x, a.y - b.y) < tolerance_;
}

bool EdgeMerger::CanMerge(const EdgeRecord& first, bool first_forward, double first_meters, const EdgeRecord& second,
                          bool second_forward, double second_meters) {
  // Refusal counts are never reset, so the order follows all tests so far.
  if (++tests_ % kReorderInterval == 0) {
    std::ranges::sort(rules_, std::ranges::greater(), &Rule::refusals);
  }
  const MergePiece one{first.values, first_forward, first_meters};
  const MergePiece two{second.values, second_forward, second_meters};
  for (Rule& rule : rules_) {
    // The first refusal ends the test, so the comparators after it have not seen this pair and
    // hold nothing usable for Merge.
    if (!rule.comparator->Compare(one, two)) {
      ++rule.refusals;
      return false;
    }
  }
  if (!first.shape || !second.shape || !first.shape->IsPolyline() || !second.shape->IsPolyline() ||
      first.shape->IsEmpty() || second.shape->IsEmpty()) {
    return false;
  }
  const Vertex ends_a[] = {first.shape->FromPoint(), first.shape->ToPoint()};
  const Vertex ends_b[] = {second.shape->FromPoint(), second.shape->ToPoint()};
  // Counts coinciding pairs of end points. A-B with B-C gives 1 and passes; A-B with B-A gives 2,
  // since the result would be a closed ring. A piece that is itself closed at A also gives 2
  // against A-C.
  int coincident = 0;
  for (const Vertex& p : ends_a) {
    for (const Vertex& q : ends_b) coincident += Coincide(p, q) ? 1 : 0;
  }
  return coincident < 2;
}

EdgeRecord EdgeMerger::Merge(const EdgeRecord& first, const EdgeRecord& second) const {
  // Fields that no comparator covers keep the first piece's value.
  EdgeRecord merged{first.values, nullptr};
  for (const Rule& rule : rules_) {
    for (int32_t k = 0; k < rule.comparator->FieldCount(); ++k) {
      merged.values[static_cast<size_t>(rule.comparator->FieldIndex(k))] = rule.comparator->MergedValue(k);
    }
  }
  merged.shape = JoinPolylines(*first.shape, *second.shape, tolerance_);
  // The joined line lives in `shape`; the copied value would still be that of the first piece.
  merged.values[static_cast<size_t>(shape_field_)] = Variant();
  return merged;
}

}  // namespace kovu
