#pragma once

namespace kovu {

/// While one lives on a thread, the rows that the thread's new cursors read are many and each is read once and soon:
/// a back end may read them from its file in place rather than through its cache.
class ReadInPlaceScope {
 public:
  ReadInPlaceScope();
  ReadInPlaceScope(const ReadInPlaceScope&) = delete;
  ReadInPlaceScope& operator=(const ReadInPlaceScope&) = delete;
  ~ReadInPlaceScope();

  static bool OnThisThread();
};

/// While one lives on a thread, the thread's new cursors are read only for the Bounds() of their rows' shapes: a back
/// end whose shapes carry their envelopes may give an envelope shape of those, exactly, without reading the rest. A
/// cursor that tests rows against a shape reads the whole shapes still.
class ShapeBoundsScope {
 public:
  ShapeBoundsScope();
  ShapeBoundsScope(const ShapeBoundsScope&) = delete;
  ShapeBoundsScope& operator=(const ShapeBoundsScope&) = delete;
  ~ShapeBoundsScope();

  static bool OnThisThread();
};

}  // namespace kovu
