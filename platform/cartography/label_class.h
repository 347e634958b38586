#pragma once

#include <string>

#include "platform/cartography/scale_range.h"
#include "platform/cartography/symbol.h"

namespace kovu::carto {

/// How a text is drawn. A font that is not installed is replaced by the nearest that is.
struct TextSymbol {
  Color color;
  double size = 10;  ///< Points.
  std::wstring font_family = L"Sans";
  /// "Regular", "Bold", "Italic" or "Bold Italic".
  std::wstring font_style = L"Regular";
  double halo_size = 0;
  /// A polygon symbol; the halo has its colour.
  Symbol halo_symbol;

  bool operator==(const TextSymbol&) const = default;
};

/// One way of labelling the features of a layer, as a plain value.
struct LabelClass {
  std::wstring name;
  /// What the expression is called where it is shown.
  std::wstring expression_title;
  /// See FeatureExpression. A feature for which it gives nothing has no label.
  std::wstring expression;
  TextSymbol text_symbol;
  ScaleRange scale_range;
  bool visible = true;

  bool operator==(const LabelClass&) const = default;
};

/// A visible label class in black text without a halo.
LabelClass InitLabelClass(std::wstring expression);

}  // namespace kovu::carto
