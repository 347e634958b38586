#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/context.h"

namespace kovu {

/// What a context gives its result and its agents, so that they can reach it without keeping it alive.
class RZContextHelper final : public Implements<Unknown, IRZContextHelper, IRZContextHelperImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZContextHelper, L"RZContextHelper", ErrorSource::kNone};

  explicit RZContextHelper(IRZContext* context = nullptr) : context_(context) {}

  HRESULT get_Context(Ref<IRZContext>* context) override { return Give(context, context_); }
  HRESULT put_Context(IRZContext* context) override { return Keep(context_, context); }
  HRESULT CreateSnapToRoads(Ref<IUnknown>* snap_to_roads) override {
    if (!snap_to_roads) return E_POINTER;
    return Guard([&] {
      *snap_to_roads = Create<IUnknown>(CLSID_GPRZSnapToRoads);
      if (!*snap_to_roads) throw HrException(E_UNEXPECTED);
    });
  }

 private:
  IRZContext* context_;
};

}  // namespace kovu
