#pragma once

// Renderers say which symbol each feature gets. They are plain values: copying one clones it.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/cartography/color_ramp.h"
#include "platform/cartography/symbol.h"

namespace kovu::carto {

struct SimpleRenderer {
  Symbol symbol;

  bool operator==(const SimpleRenderer&) const = default;
};

enum class ExpressionReturnType : int32_t { kUnspecified = 0, kText = 1, kNumber = 2 };

struct ExpressionInfo {
  std::wstring name;
  std::wstring title;
  /// See FeatureExpression.
  std::wstring expression;
  ExpressionReturnType return_type = ExpressionReturnType::kUnspecified;

  bool operator==(const ExpressionInfo&) const = default;
};

/// The value that a unique value has where the field is null.
inline constexpr std::wstring_view kNullFieldValue = L"<Null>";

/// One text for each value field, or one for the value expression. Numbers are written with a period.
using UniqueValue = std::vector<std::wstring>;

struct UniqueValueClass {
  std::wstring label;
  std::wstring description;
  Symbol symbol;
  std::vector<UniqueValue> values;

  bool operator==(const UniqueValueClass&) const = default;
};

UniqueValueClass CreateUniqueValueClass(Symbol symbol, std::wstring label, std::wstring value);

struct UniqueValueGroup {
  std::wstring heading;
  std::vector<UniqueValueClass> classes;

  bool operator==(const UniqueValueGroup&) const = default;
};

/// A feature gets the symbol of the first class that lists its value.
struct UniqueValueRenderer {
  std::vector<std::wstring> value_fields;
  /// Takes the place of the fields.
  std::optional<ExpressionInfo> value_expression;
  std::vector<UniqueValueGroup> groups;
  /// Where new classes take their colours from.
  ColorRamp color_ramp;
  /// For the features that are in no class.
  Symbol default_symbol;
  std::wstring default_label;
  std::wstring default_description;
  /// Without this those features are not drawn.
  bool use_default_symbol = true;

  bool operator==(const UniqueValueRenderer&) const = default;
};

struct ClassBreak {
  double upper_bound = 0;
  std::wstring label;
  Symbol symbol;

  bool operator==(const ClassBreak&) const = default;
};

/// A feature gets the symbol of the first break whose upper bound its number does not exceed.
struct ClassBreaksRenderer {
  std::wstring value_field;
  /// Takes the place of the field.
  std::optional<ExpressionInfo> value_expression;
  /// Ascending.
  std::vector<ClassBreak> breaks;
  /// For null and for numbers above the last bound; without it they are not drawn.
  Symbol default_symbol;
  std::wstring default_label;

  bool operator==(const ClassBreaksRenderer&) const = default;
};

/// The default is "no renderer". `std::get_if<UniqueValueRenderer>(&renderer)` asks for a kind.
using Renderer = std::variant<std::monostate, SimpleRenderer, UniqueValueRenderer, ClassBreaksRenderer>;

bool HasRenderer(const Renderer& renderer);

}  // namespace kovu::carto
