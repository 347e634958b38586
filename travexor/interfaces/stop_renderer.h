#pragma once

#include <cstdint>

#include "platform/com/ref.h"

namespace kovu {

namespace carto {
struct LegendClass;
struct Symbol;
struct TextSymbol;
}  // namespace carto

/// How a stop stands, as far as its marker shows it. The numbers are positions in stored legends.
enum class StopClass : int32_t { kLocated = 0, kUnlocated = 1, kError = 2, kTimeViolation = 3 };

/// Any other class than the four gives E_INVALIDARG.
struct IRZStopRenderer : virtual IUnknown {
  static constexpr Iid<IRZStopRenderer> kIid{"{86AE5AB2-1908-4234-98B0-98295B95F2A6}"};

  virtual HRESULT get_LocatedSymbol(carto::Symbol* marker) = 0;
  virtual HRESULT put_LocatedSymbol(const carto::Symbol& marker) = 0;
  virtual HRESULT get_UnlocatedSymbol(carto::Symbol* marker) = 0;
  virtual HRESULT put_UnlocatedSymbol(const carto::Symbol& marker) = 0;
  virtual HRESULT get_ErrorSymbol(carto::Symbol* marker) = 0;
  virtual HRESULT put_ErrorSymbol(const carto::Symbol& marker) = 0;
  virtual HRESULT get_TimeViolationSymbol(carto::Symbol* marker) = 0;
  virtual HRESULT put_TimeViolationSymbol(const carto::Symbol& marker) = 0;
  /// S_FALSE while there is none; no stop is drawn until then.
  virtual HRESULT get_LabelSymbol(carto::TextSymbol* symbol) = 0;
  virtual HRESULT put_LabelSymbol(const carto::TextSymbol& symbol) = 0;
  /// In the legend. The other classes make room, and a position beyond the ends counts as that end.
  virtual HRESULT get_ClassPosition(StopClass stop_class, int32_t* position) = 0;
  virtual HRESULT put_ClassPosition(StopClass stop_class, int32_t position) = 0;
  /// The stops of a hidden class are drawn only when they are selected.
  virtual HRESULT get_ClassVisible(StopClass stop_class, bool* visible) = 0;
  virtual HRESULT put_ClassVisible(StopClass stop_class, bool visible) = 0;
  virtual HRESULT get_StatusLegendClass(StopClass stop_class, Ref<carto::LegendClass>* entry) = 0;
};

/// What a symbol editor keeps with the renderer. It is neither used nor saved.
struct IRZStopRendererDefaultsImpl : virtual IUnknown {
  static constexpr Iid<IRZStopRendererDefaultsImpl> kIid{"{2F0387A9-A899-40F0-8B9E-DE9E59098603}"};

  /// S_FALSE while there is none.
  virtual HRESULT get_DefaultMarkerSymbol(carto::Symbol* marker) = 0;
  virtual HRESULT putref_DefaultMarkerSymbol(const carto::Symbol& marker) = 0;
  virtual HRESULT get_DefaultFlag(StopClass stop_class, bool* flag) = 0;
  virtual HRESULT put_DefaultFlag(StopClass stop_class, bool flag) = 0;
};

}  // namespace kovu
