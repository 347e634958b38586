/*
 * Checks that the field's type can be indexed, then has a table that offers AttributeIndexes write
 * the index within a batch.
 */
#include "platform/store/attribute_index.h"

#include "platform/framework/text.h"
#include "platform/store/edit_scope.h"

namespace kovu {

void AddAttributeIndex(Table& table, std::wstring_view field) {
  const Field& indexed = (*table.GetFields())[table.FieldIndex(field)];
  if (indexed.type == FieldType::kGeometry || indexed.type == FieldType::kBlob) {
    throw HrException(E_INVALIDARG, Format(L"The field \"{}\" of \"{}\" cannot have an attribute index.", indexed.name,
                                           table.Name()));
  }
  // Asked after the type check, so a geometry or blob field is refused even for a table without
  // indexes.
  auto* indexes = dynamic_cast<AttributeIndexes*>(&table);
  if (!indexes) return;
  WriteBatch batch(table);
  indexes->WriteAttributeIndex(indexed);
  batch.Finish();
}

}  // namespace kovu
