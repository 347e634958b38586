#pragma once

#include <functional>
#include <vector>

#include "travexor/base/connection_point.h"

namespace kovu {

/// The points of one container, which outlive it while a client holds them.
class ConnectionPoints {
 public:
  ConnectionPoints() = default;
  ConnectionPoints(const ConnectionPoints&) = delete;
  ~ConnectionPoints();

  void Add(Ref<ConnectionPoint> point) { points_.push_back(std::move(point)); }
  /// Null when there is none for that event interface.
  ConnectionPoint* Find(const Guid& iid) const;
  HRESULT Enumerate(IConnectionPointContainer& owner, Ref<IEnumConnectionPoints>* points) const;

 private:
  std::vector<Ref<ConnectionPoint>> points_;
};

/// `Base`, for a class that sends events.
///
///     class RZContext final : public Implements<ConnectionPointContainer<>, IRZContext> {
///       RZContext() { AddConnectionPoint<IRZContextEvents>(); }
///       void NotifyChanged() { Fire(&IRZContextEvents::ContextChanged, this); }
///     };
template <class Base = Unknown>
class ConnectionPointContainer : public Implements<Base, IConnectionPointContainer> {
 public:
  HRESULT EnumConnectionPoints(Ref<IEnumConnectionPoints>* points) override { return points_.Enumerate(*this, points); }

  HRESULT FindConnectionPoint(const Guid& iid, Ref<IConnectionPoint>* point) override {
    if (!point) return E_POINTER;
    *point = points_.Find(iid);
    return *point ? S_OK : E_NOINTERFACE;
  }

 protected:
  using Implements<Base, IConnectionPointContainer>::Implements;

  /// For the constructor.
  template <Interface Events>
  void AddConnectionPoint() {
    points_.Add(Make<ConnectionPoint>(*this, Events::kIid, &Is<Events>));
  }

  /// Calls a method of every sink. What the sinks return or throw is ignored.
  template <Interface Events, class Method, class... Arguments>
  void Fire(Method Events::*method, Arguments&&... arguments) {
    ForEachSink<Events>([&](Events& sink) { (sink.*method)(arguments...); });
  }

  /// Whether anyone hears these events, for a sender that would have to prepare them.
  template <Interface Events>
  bool HasSinks() const {
    const ConnectionPoint* point = points_.Find(Events::kIid);
    return point && point->HasSinks();
  }

  /// For events whose answers matter. The sender must outlive the call, even if a sink lets go of it.
  template <Interface Events, class Call>
  void ForEachSink(Call call) {
    ConnectionPoint* point = points_.Find(Events::kIid);
    if (point && point->HasSinks()) point->Notify([&](IUnknown* sink) { call(*Require<Events>(sink)); });
  }

 private:
  ConnectionPoints points_;
};

/// A sink's subscription to the events of an object, which ends when this goes. It does not keep the sender alive.
class EventConnection {
 public:
  EventConnection() = default;
  /// Throws when the sender does not send these events or the sink does not take them.
  EventConnection(IUnknown* sender, const Guid& events, IUnknown* sink);
  EventConnection(EventConnection&&) = default;
  EventConnection& operator=(EventConnection other) noexcept;
  ~EventConnection();

  explicit operator bool() const { return point_ != nullptr; }

 private:
  Ref<IConnectionPoint> point_;
  uint32_t cookie_ = 0;
};

}  // namespace kovu
