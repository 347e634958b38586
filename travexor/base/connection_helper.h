#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/connection_points.h"

namespace kovu {

/// The base of a class that passes the events of a source on to a sink which it does not keep alive. The class
/// implements each event with Forward.
template <Interface Events>
class ConnectionHelper : public Implements<Unknown, IConnectionHelper, Events> {
 public:
  HRESULT Connect(IUnknown* sink, const Guid& events, IUnknown* source) override {
    if (!sink || !source) return E_POINTER;
    if (source_ || !Is<IConnectionPointContainer>(source)) return E_UNEXPECTED;
    return this->Guard([&] {
      const Ref<IConnectionPoint> point = PointOf(source, events);
      const Ref<Events> listener = Require<Events>(sink);
      cookie_ = Get(point, &IConnectionPoint::Advise, this);
      sink_ = listener;
      source_ = As<IUnknown>(source);
    });
  }

  HRESULT Disconnect(IUnknown* source) override {
    if (!source) return E_POINTER;
    if (!source_) return E_UNEXPECTED;
    if (As<IUnknown>(source) != source_) return E_POINTER;
    return this->Guard([&] {
      Check(PointOf(source, Events::kIid)->Unadvise(cookie_));
      sink_ = nullptr;
      source_ = nullptr;
    });
  }

  HRESULT get_Sink(Ref<IUnknown>* sink) override { return Give(sink, As<IUnknown>(sink_)); }
  HRESULT ReleaseSink() override { return Keep(sink_, nullptr); }

 protected:
  template <class Method, class... Arguments>
  HRESULT Forward(Method Events::*event, Arguments... arguments) {
    return sink_ ? (sink_->*event)(arguments...) : S_OK;
  }

 private:
  static Ref<IConnectionPoint> PointOf(IUnknown* source, const Guid& events) {
    return Get(Require<IConnectionPointContainer>(source), &IConnectionPointContainer::FindConnectionPoint, events);
  }

  Events* sink_ = nullptr;
  /// Only ever compared, since the source may be gone.
  const IUnknown* source_ = nullptr;
  uint32_t cookie_ = 0;
};

}  // namespace kovu
