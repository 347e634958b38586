// Where the layer lies, and what it has at a place.

#include "platform/cartography/display.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/projection.h"
#include "platform/network/network_dataset.h"
#include "travexor/layer/document/layer.h"

namespace kovu {

Ref<SpatialReference> RZLayer::GetSpatialReference() {
  const Ref<NetworkDataset> network = GetNetworkDataset();
  return network ? network->GetSpatialReference() : nullptr;
}

// Adds up the shown sublayers in the network's spatial reference. With nothing to add up it is the
// whole domain of that reference, or an empty envelope when there is no network.
Envelope RZLayer::Extent() {
  const Ref<SpatialReference> reference = GetSpatialReference();
  Envelope extent;
  for (const auto& sublayer : ShownSublayers()) {
    extent.Add(Projected(sublayer->Extent(), sublayer->GetSpatialReference(), reference));
  }
  return extent.IsEmpty() && reference ? reference->Domain() : extent;
}

// Null as long as there are no sublayers, even when an area has been set. Without a set area the
// extent stands in.
Ref<Geometry> RZLayer::AreaOfInterest() {
  if (sublayers_.empty()) return nullptr;
  if (!area_of_interest_) return MakeEnvelope(Extent(), GetSpatialReference());
  // Projecting changes the geometry in place, so it is done on a copy and the stored area keeps
  // its own reference.
  const Ref<Geometry> area = area_of_interest_->Copy();
  area->Project(GetSpatialReference());
  return area;
}

// Keeps just the bounding rectangle of the shape; null goes back to following the extent.
void RZLayer::SetAreaOfInterest(const Geometry* area) {
  area_of_interest_ = area ? MakeEnvelope(area->Bounds(), area->GetSpatialReference()) : nullptr;
}

// Widens the envelope in the proportion by which the largest symbol widens the extent. With an
// extent 100 wide and a margin of 5 the factor is 110 / 100 = 1.1, so an envelope 50 wide grows by
// 2.5 on each side.
Envelope RZLayer::WithRoomForSymbols(Envelope envelope, const carto::Display& display) {
  const Envelope extent = Extent();
  double margin = 0;
  for (const auto& sublayer : ShownSublayers()) {
    margin = std::max(margin, sublayer->SymbolSize() * display.UnitsPerPoint());
  }
  if (extent.IsEmpty() || margin <= 0) return envelope;

  // An extent of no width would divide by zero. For a single point and a margin of 5, width and
  // height become 10, the envelope is expanded by these, and both factors are 10 / 10 = 1, which
  // adds nothing more.
  const double width = extent.Width() > 0 ? extent.Width() : 2 * margin;
  const double height = extent.Height() > 0 ? extent.Height() : 2 * margin;
  if (extent.Width() == 0 || extent.Height() == 0) envelope = envelope.Expanded(width, height);
  const double x_factor = (extent.Width() + 2 * margin) / width;
  const double y_factor = (extent.Height() + 2 * margin) / height;
  return envelope.Expanded(envelope.Width() * (x_factor - 1) / 2, envelope.Height() * (y_factor - 1) / 2);
}

// Cancelling is no error: what was found so far is returned.
std::vector<Ref<Row>> RZLayer::Identify(const Geometry& shape, TrackCancel* cancel) const {
  const PreserveErrorInfo preserve;
  std::vector<Ref<Row>> found;
  for (const auto& sublayer : ShownSublayers()) {
    if (IsCancelled(cancel)) break;
    const carto::LayerDefinition& definition = sublayer->Definition();
    if (!definition.visible || !definition.scale_range.Contains(settings_.identify_scale)) continue;
    // A sublayer that cannot be searched does not hide what the others have.
    Guard([&] {
      for (const Ref<Row>& feature : sublayer->Identify(shape)) {
        if (IsCancelled(cancel)) break;
        found.push_back(feature);
      }
    });
  }
  return found;
}

// The first shown sublayer, in list order, that has a text at the place wins.
std::wstring RZLayer::TipText(const Vertex& place, double tolerance) const {
  if (!settings_.show_tips) return {};
  for (const auto& sublayer : ShownSublayers()) {
    if (!sublayer->Definition().visible || !sublayer->Options().show_tips) continue;
    if (std::wstring text = sublayer->TipText(place, tolerance); !text.empty()) return text;
  }
  return {};
}

}  // namespace kovu
