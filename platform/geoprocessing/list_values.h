#pragma once

#include <vector>

#include "platform/geoprocessing/value.h"

// The values that hold several others, each as its text. In their text forms an item that holds a separator stands in
// apostrophes or double quotes, within which that quote is doubled.
namespace kovu::gp {

/// A list: "Oneway;'Height Limit'".
class MultiValue final : public GPValue<Object> {
 public:
  static constexpr ClassInfo kClass{Guid("{6A34BC94-06B2-481B-B104-6663C4A344EF}"), L"GPMultiValue"};

  std::vector<std::wstring> items;

  bool IsEmpty() const override { return items.empty(); }
  void Empty() override { items.clear(); }
  std::wstring GetAsText() const override;
  GPMessage SetAsText(std::wstring_view text) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
};

/// Rows parted by ";", of cells parted by blanks, where "#" is an empty cell: "Streets SHAPE;Junctions #". The last
/// cell takes the rest of its row, so a query there needs no quotes.
class ValueTable final : public GPValue<Object> {
 public:
  static constexpr ClassInfo kClass{Guid("{98A7A0CD-3282-44CD-90B7-4F39CDB85B84}"), L"GPValueTable"};
  using Row = std::vector<std::wstring>;

  explicit ValueTable(int32_t column_count = 1) : column_count_(column_count) {}

  /// Each has a cell for every column.
  std::vector<Row> rows;

  bool IsEmpty() const override { return rows.empty(); }
  void Empty() override { rows.clear(); }
  std::wstring GetAsText() const override;
  GPMessage SetAsText(std::wstring_view text) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  int32_t column_count_;
};

}  // namespace kovu::gp
