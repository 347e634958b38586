/*
 * Keeps the builder that a solve filled together with the environment it ran in, and answers the
 * result interface from them. Success and the unsnapped flag are read straight from the builder,
 * while the reference, messages and export are worked out on request.
 */
#pragma once

#include "platform/framework/property_set.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/snap_to_roads.h"
#include "travexor/snap/result_builder.h"

namespace kovu {

/// What one snap-to-roads solve produced. It holds everything it needs, so it outlives its solver object.
class GPRZSnapToRoadsResult final : public Implements<Unknown, IGPRZSnapToRoadsResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZSnapToRoadsResult, L"GPRZSnapToRoadsResult"};

  GPRZSnapToRoadsResult() = default;
  GPRZSnapToRoadsResult(snap::SnapToRoadsResultBuilder builder, Ref<PropertySet> environment)
      : builder_(std::move(builder)), environment_(std::move(environment)) {}

  bool GetSolveSucceeded() const override { return !Failed(builder_.status); }
  bool GetHasUnsnappedPoints() const override { return builder_.has_unsnapped_points; }
  Ref<SpatialReference> GetOutputSpatialReference() const override;
  Ref<Messages> GetMessages(int32_t severity) const override;
  void Export(int32_t output, std::wstring_view catalog_path) const override;

  const snap::SnapToRoadsResultBuilder& builder() const { return builder_; }

 private:
  // Mutable because Export is const, yet the line writer takes the builder by non-const reference.
  mutable snap::SnapToRoadsResultBuilder builder_;
  // May be null; the output reference is then the network's.
  Ref<PropertySet> environment_;
};

}  // namespace kovu
