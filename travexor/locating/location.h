#pragma once

#include "platform/framework/persist.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/location.h"

namespace kovu {

/// A position on one feature of a network source, as a plain value. It starts unlocated.
struct NetworkLocation {
  int32_t source_id = -1;
  int32_t source_oid = -1;
  double position = 0;  ///< A fraction of the feature's length.
  SideOfEdge side = SideOfEdge::kLeft;

  bool IsLocated() const {
    return source_id >= 0 && source_oid >= 0 && position >= 0 && position <= 1 &&
           (side == SideOfEdge::kRight || side == SideOfEdge::kLeft);
  }
  bool operator==(const NetworkLocation&) const = default;
};

/// What a location object holds; unlocated for null.
NetworkLocation LocationValueOf(IRZLocation* location);
void SetLocationValue(IRZLocation& location, const NetworkLocation& value);

constexpr bool IsKnownCurbApproach(CurbApproach approach) {
  return approach >= CurbApproach::kEitherSide && approach <= CurbApproach::kNoUTurn;
}

/// The side of an edge that is on the given side of a vehicle which travels it in `direction`; `otherwise` when the
/// approach names no side or there is no direction.
constexpr SideOfEdge SideForApproach(CurbApproach approach, EdgeDirection direction, SideOfEdge otherwise) {
  const bool names_side = approach == CurbApproach::kRightSide || approach == CurbApproach::kLeftSide;
  if (!names_side || direction == EdgeDirection::kNone) return otherwise;
  return (approach == CurbApproach::kRightSide) == (direction == EdgeDirection::kAlong) ? SideOfEdge::kRight
                                                                                        : SideOfEdge::kLeft;
}

/// A network location as an object.
class RZLocation final : public ZFCloneBase<Unknown, IRZLocation, IDocumentVersionSupport, INoPersistInLumarqDocument> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocation, L"RZLocation"};

  explicit RZLocation(const NetworkLocation& value = {}) : value_(value) {}

  const NetworkLocation& Value() const { return value_; }
  bool IsLocated() const { return value_.IsLocated(); }

  HRESULT put_SourceID(int32_t source_id) override { return Change(value_.source_id, source_id); }
  HRESULT get_SourceID(int32_t* source_id) override { return Give(source_id, value_.source_id); }
  HRESULT put_SourceOID(int32_t source_oid) override { return Change(value_.source_oid, source_oid); }
  HRESULT get_SourceOID(int32_t* source_oid) override { return Give(source_oid, value_.source_oid); }
  HRESULT put_PosAlong(double position) override { return Change(value_.position, position); }
  HRESULT get_PosAlong(double* position) override { return Give(position, value_.position); }
  HRESULT put_SideOfEdge(SideOfEdge side) override { return Change(value_.side, side); }
  HRESULT get_SideOfEdge(SideOfEdge* side) override { return Give(side, value_.side); }
  HRESULT get_IsLocated(bool* located) override { return Give(located, IsLocated()); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }

 private:
  template <class T>
  HRESULT Change(T& member, T value) {
    SetModified();
    return Keep(member, value);
  }

  NetworkLocation value_;
};

}  // namespace kovu
