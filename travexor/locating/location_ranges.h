#pragma once

#include <vector>

#include "platform/com/variant.h"
#include "platform/framework/persist.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/location.h"

namespace kovu {

/// What a line or polygon barrier covers on the network. Barrier rows store its saved form.
class RZLocationRanges final : public ZFCloneBase<Unknown, IRZLocationRanges, IDocumentVersionSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocationRanges, L"RZLocationRanges"};

  /// `from` and `to` are fractions of the edge element in its direction.
  struct EdgeRange {
    int32_t edge;
    EdgeDirection direction;
    double from = 0;
    double to = 1;
  };

  const std::vector<int32_t>& Junctions() const { return junctions_; }
  const std::vector<EdgeRange>& FullEdges() const { return full_edges_; }
  const std::vector<EdgeRange>& PartialEdges() const { return partial_edges_; }
  /// Appends all that `other` covers, duplicates included.
  void Merge(IRZLocationRanges& other);

  HRESULT get_JunctionCount(int32_t* count) override { return Give(count, junctions_.size()); }
  HRESULT AddJunction(ElementId junction) override;
  HRESULT QueryJunction(int32_t index, ElementId* junction) override;
  HRESULT get_EdgeRangeCount(int32_t* count) override {
    return Give(count, full_edges_.size() + partial_edges_.size());
  }
  HRESULT AddEdgeRange(ElementId edge, EdgeDirection direction, double from, double to) override;
  HRESULT QueryEdgeRange(int32_t index, ElementId* edge, EdgeDirection* direction, double* from, double* to) override;
  HRESULT Clear() override;
  HRESULT get_Located(bool* located) override { return Give(located, located_); }
  HRESULT put_Located(bool located) override { return Keep(located_, located); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 4; }

 private:
  std::vector<int32_t> junctions_;
  std::vector<EdgeRange> full_edges_;
  std::vector<EdgeRange> partial_edges_;
  bool located_ = false;
};

/// The ranges that the value of a blob field holds; null for a value that is no blob.
Ref<IRZLocationRanges> LocationRangesFromValue(const Variant& value);

}  // namespace kovu
