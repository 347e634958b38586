/*
 * Writes a record set to XML and builds it again from there. Serialize reads the rows through an
 * unfiltered search; Deserialize must create the table from the name and fields first, since the
 * insert cursor and its buffer depend on them.
 */
#include "platform/store/memory/record_set.h"

#include "platform/store/cursor.h"
#include "platform/store/insert_cursor.h"

namespace kovu {

void RecordSet::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RecordSet").Add(L"Name", Name()).Add(L"Fields", GetFields());
  XMLSerializeData records = data.AddElement(L"Records");
  records.SetType(ArrayTypeName(L"Record"));
  // Search is not const, hence the cast; the cursor is only read from here.
  const Ref<Cursor> cursor = const_cast<RecordSet*>(this)->Search();
  for (Ref<Row> row = cursor->Next(); row; row = cursor->Next()) records.Add(L"Record", row->Values());
}

void RecordSet::Deserialize(const XMLSerializeData& data) {
  const auto fields = data.Get<Ref<Fields>>(L"Fields");
  if (!fields) throw HrException(E_INVALIDARG, L"A record set in XML lacks its fields.");
  Create(MakeTableSchema({.name = data.Get<std::wstring>(L"Name"), .fields = fields->List()}));
  const int id_field = GetFields()->IdIndex();
  InsertCursor insert(*this);
  Row& buffer = insert.buffer();
  std::vector<XMLSerializeData> records;
  for (const XMLSerializeData& member : data.Items()) {
    // Without a "Records" element the list stays empty, and the result is a table with no rows.
    if (member.Element().Name() == L"Records") records = member.Items();
  }
  for (const XMLSerializeData& record : records) {
    const auto values = record.Value<std::vector<Variant>>();
    // Values are matched to fields by position alone. The check also ensures that each record
    // overwrites every field of the shared buffer, so nothing carries over from the record before.
    if (values.size() != static_cast<size_t>(GetFields()->Count())) {
      throw HrException(E_INVALIDARG, Format(L"Line {}: a record has {} values for {} fields.", record.Element().Line(),
                                             values.size(), GetFields()->Count()));
    }
    for (int i = 0; i < GetFields()->Count(); ++i) {
      if (i == id_field) {
        buffer.SetId(values[static_cast<size_t>(i)].ToInt64());
      } else if (i == GetFields()->ShapeIndex()) {
        const Ref<Geometry> shape = As<Geometry>(values[static_cast<size_t>(i)].GetObject());
        buffer.SetShape(shape);
      } else {
        buffer.Set(i, values[static_cast<size_t>(i)]);
      }
    }
    insert.InsertKeepingId(buffer);
  }
  insert.Flush();
}

}  // namespace kovu
