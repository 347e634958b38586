#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/context.h"

namespace kovu {

/// Rebuilds the context of a stored analysis.
class RZContextFactory final : public Implements<Unknown, IRZContextFactory> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZContextFactory, L"RZContextFactory"};

  HRESULT CreateContext(IUnknown* source) override;
};

}  // namespace kovu
