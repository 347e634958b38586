#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cartography/renderer.h"
#include "platform/store/row.h"

namespace kovu::carto {

/// A renderer made ready for the rows of one table. The renderer must outlive it.
class Classifier {
 public:
  struct Class {
    const Symbol* symbol;
    std::wstring label;
  };

  /// Throws when the renderer names a field that is not among `fields`, or its expression is not valid.
  Classifier(const Renderer& renderer, const Fields& fields);

  /// In the order of the legend, the default class last.
  const std::vector<Class>& Classes() const { return classes_; }
  /// An index into those; none for a row that is not drawn.
  std::optional<size_t> Classify(const Row& row) const;

 private:
  void Prepare(std::monostate, const Fields&) {}
  void Prepare(const SimpleRenderer& renderer, const Fields& fields);
  void Prepare(const UniqueValueRenderer& renderer, const Fields& fields);
  void Prepare(const ClassBreaksRenderer& renderer, const Fields& fields);
  void ReadValuesFrom(const std::optional<ExpressionInfo>& expression, const std::vector<std::wstring>& field_names,
                      const Fields& fields);
  void AddDefaultClass(const Symbol& symbol, const std::wstring& label);

  std::vector<Class> classes_;
  std::optional<size_t> default_class_;
  std::vector<std::function<Variant(const Row&)>> readers_;
  std::map<UniqueValue, size_t> classes_by_value_;
  std::vector<double> upper_bounds_;
};

}  // namespace kovu::carto
