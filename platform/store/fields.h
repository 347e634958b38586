#pragma once

#include <vector>

#include "platform/framework/text.h"
#include "platform/store/field.h"

namespace kovu {

/// The fields of a table, in order. It does not change once made, so it is shared freely: build a std::vector<Field>
/// and `Make<Fields>(list)`. Names match without regard to case.
class Fields final : public ZFClone<Object, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{5B1E7C41-93D2-4E68-A1F4-0C7D2B9E6A01}"), L"Fields"};

  Fields();
  explicit Fields(std::vector<Field> fields);
  ~Fields() override;

  const std::vector<Field>& List() const { return fields_; }
  int Count() const { return static_cast<int>(fields_.size()); }
  size_t size() const { return fields_.size(); }
  auto begin() const { return fields_.begin(); }
  auto end() const { return fields_.end(); }
  const Field& operator[](int index) const {
    if (static_cast<size_t>(index) >= fields_.size()) ThrowBadIndex(index);
    return fields_[static_cast<size_t>(index)];
  }

  /// -1 if there is no such field.
  int Find(std::wstring_view name) const;
  /// Throws store_error::kFieldNotFound.
  int IndexOf(std::wstring_view name) const;
  /// The first object ID field and the first geometry field; -1 for none.
  int IdIndex() const { return id_index_; }
  int ShapeIndex() const { return shape_index_; }
  const GeometryDef* GetGeometryDef() const { return shape_index_ < 0 ? nullptr : &(*this)[shape_index_].geometry; }

  /// What a new row holds.
  std::vector<Variant> InitialValues() const;

  [[noreturn]] void ThrowBadIndex(int index) const;

  Ref<IClone> Clone() const override;
  bool IsEqual(const IClone* other) const override;
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  void Adopt(std::vector<Field> fields);

  std::vector<Field> fields_;
  int id_index_ = -1;
  int shape_index_ = -1;
  /// Each name's first field, kept only for many fields, where a search of them all would be slow.
  NoCaseMap<int> places_;
  /// Some of those names differ only in case, so that the first is not always the one meant.
  bool has_alike_names_ = false;
};

}  // namespace kovu
