/*
 * Moves coordinates in two independent steps: x and y go through PROJ when both systems are known
 * and differ, and z is scaled by the ratio of the vertical units. MovesInThePlane and HeightFactor
 * decide this for all the public functions, so NeedsProjection agrees with what the others do.
 * Vertices succeed or fail together, whereas an envelope is rebuilt from whichever of its sample
 * points have a place.
 */
#include "platform/geometry/projection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/com/error.h"
#include "platform/geometry/proj_session.h"
#include "platform/geometry/spatial_reference.h"

namespace kovu {
namespace {

bool MovesInThePlane(const SpatialReference* from, const SpatialReference* to) {
  return from && to && !from->IsUnknown() && !to->IsUnknown() && !from->Equals(*to);
}

// From feet (0.3048) to metres (1) the factor is 0.3048, so a z of 100 becomes 30.48. Only the
// units count, not the surfaces from which heights are measured.
double HeightFactor(const SpatialReference* from, const SpatialReference* to) {
  if (!from || !to || !from->Vertical() || !to->Vertical()) return 1;
  return from->Vertical()->unit.factor / to->Vertical()->unit.factor;
}

bool HasPlace(const Vertex& vertex) { return std::isfinite(vertex.x) && std::isfinite(vertex.y); }

/// A grid over the whole rectangle rather than its outline, since a pole inside it bounds the result too.
std::vector<Vertex> SamplePoints(const Envelope& envelope) {
  constexpr int kSteps = 20;
  std::vector<Vertex> samples;
  for (int row = 0; row <= kSteps; ++row) {
    for (int column = 0; column <= kSteps; ++column) {
      // Both loops include their last step, giving 21 by 21 points, and lerp returns the far edge
      // exactly at 1, so the corners are among them.
      samples.push_back({std::lerp(envelope.xmin, envelope.xmax, double{1} * column / kSteps),
                         std::lerp(envelope.ymin, envelope.ymax, double{1} * row / kSteps)});
    }
  }
  return samples;
}

}  // namespace

bool NeedsProjection(const SpatialReference* from, const SpatialReference* to) {
  return from != to && (MovesInThePlane(from, to) || HeightFactor(from, to) != 1);
}

void Project(std::span<Vertex> vertices, const SpatialReference* from, const SpatialReference* to) {
  if (MovesInThePlane(from, to)) {
    // PROJ overwrites its input, so it gets a copy, and the caller's vertices change only once all
    // have a place. The buffer is kept per thread to spare allocations.
    thread_local std::vector<Vertex> moved;
    moved.assign(vertices.begin(), vertices.end());
    proj::Transform(moved, from->Horizontal(), to->Horizontal());
    if (!std::ranges::all_of(moved, HasPlace)) {
      throw HrException(E_FAIL, L"A shape cannot be projected from \"" + from->Name() + L"\" to \"" + to->Name() +
                                    L"\": it lies outside the area that they cover.");
    }
    std::ranges::copy(moved, vertices.begin());
  }
  // Comes after the step that can throw, so a failure leaves z alone too.
  if (const double factor = HeightFactor(from, to); factor != 1) {
    for (Vertex& vertex : vertices) vertex.z *= factor;
  }
}

Vertex Projected(Vertex vertex, const SpatialReference* from, const SpatialReference* to) {
  Project({&vertex, 1}, from, to);
  return vertex;
}

Envelope Projected(const Envelope& envelope, const SpatialReference* from, const SpatialReference* to) {
  if (envelope.IsEmpty()) return envelope;
  Envelope result = envelope;
  if (MovesInThePlane(from, to)) {
    std::vector<Vertex> samples = SamplePoints(envelope);
    proj::Transform(samples, from->Horizontal(), to->Horizontal());
    // Infinite coordinates would stretch the bounds without limit.
    std::erase_if(samples, std::not_fn(HasPlace));
    result = Envelope::Of(samples);
  }
  const double factor = HeightFactor(from, to);
  // The samples carry only x and y, so z and m are put back from the source.
  result.z = {envelope.z.min * factor, envelope.z.max * factor};
  result.m = envelope.m;
  return result;
}

}  // namespace kovu
