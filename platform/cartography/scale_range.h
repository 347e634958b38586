#pragma once

namespace kovu::carto {

/// The map scales at which something is drawn, as their denominators. A limit of 0 is no limit.
struct ScaleRange {
  double minimum = 0;  ///< The first limit: not drawn when zoomed out beyond 1:minimum.
  double maximum = 0;  ///< The second limit: not drawn when zoomed in beyond 1:maximum.

  /// At a scale of 0 everything is drawn.
  bool Contains(double scale) const {
    const double slack = scale * 1e-12;
    return scale == 0 || ((maximum == 0 || maximum - scale <= slack) && (minimum == 0 || scale - minimum <= slack));
  }
  bool operator==(const ScaleRange&) const = default;
};

}  // namespace kovu::carto
