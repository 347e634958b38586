/*
 * Finds and lists the connection points of a container, and ties a sink's subscription to the
 * lifetime of an EventConnection. A point refers to its container by a plain pointer, which the
 * destructor of ConnectionPoints clears. An EventConnection holds the point itself and the cookie
 * from Advise, which it hands back to Unadvise when it is destroyed.
 */
#include "travexor/base/connection_point_container.h"

#include <algorithm>

#include "travexor/base/enumerator.h"

namespace kovu {
namespace {

class PointEnumerator final : public Enumerator<IEnumConnectionPoints, Ref<IConnectionPoint>> {
 public:
  static constexpr ClassInfo kClass{Guid(), L"ENUM_TYPE", ErrorSource::kNone};

  PointEnumerator(IConnectionPointContainer& owner, std::vector<Ref<ConnectionPoint>> points)
      : owner_(&owner), points_(std::move(points)) {}

  HRESULT Clone(Ref<IEnumConnectionPoints>* clone) override {
    return Guard([&] { return Give(clone, Make<PointEnumerator>(*this)); });
  }

 private:
  std::optional<Ref<IConnectionPoint>> Advance() override {
    if (position_ == points_.size()) return std::nullopt;
    return points_[position_++];
  }

  // Holds the container while a client enumerates, so that the points can still name it.
  Ref<IConnectionPointContainer> owner_;
  std::vector<Ref<ConnectionPoint>> points_;
};

}  // namespace

ConnectionPoints::~ConnectionPoints() {
  // A client may still hold a point; from here on its GetConnectionPointContainer answers
  // E_UNEXPECTED.
  for (ConnectionPoint* point : points_) point->ForgetContainer();
}

ConnectionPoint* ConnectionPoints::Find(const Guid& iid) const {
  const auto found = std::ranges::find(points_, iid, &ConnectionPoint::EventInterface);
  return found != points_.end() ? found->get() : nullptr;
}

HRESULT ConnectionPoints::Enumerate(IConnectionPointContainer& owner, Ref<IEnumConnectionPoints>* points) const {
  return Guard([&] {
    Out(points) = points_.empty() ? nullptr : Make<PointEnumerator>(owner, points_);
    return *points ? S_OK : OLE_E_NOCONNECTION;
  });
}

// The cookie's initialiser uses point_, so point_ must stay declared before cookie_.
EventConnection::EventConnection(IUnknown* sender, const Guid& events, IUnknown* sink)
    : point_(Get(Require<IConnectionPointContainer>(sender), &IConnectionPointContainer::FindConnectionPoint, events)),
      cookie_(Get(point_, &IConnectionPoint::Advise, sink)) {}

// After the swap the parameter carries the old subscription, and its destructor ends it.
EventConnection& EventConnection::operator=(EventConnection other) noexcept {
  point_.swap(other.point_);
  std::swap(cookie_, other.cookie_);
  return *this;
}

EventConnection::~EventConnection() {
  if (point_) point_->Unadvise(cookie_);
}

}  // namespace kovu
