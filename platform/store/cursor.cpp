#include "platform/store/cursor.h"

#include <unordered_set>

#include "platform/store/errors.h"

namespace kovu {
namespace {

class ListCursor final : public Cursor {
 public:
  ListCursor(const Fields& fields, std::vector<Ref<Row>> rows) : fields_(&fields), rows_(std::move(rows)) {}

  Ref<Row> Next() override { return next_ < rows_.size() ? std::move(rows_[next_++]) : nullptr; }
  const Fields& GetFields() const override { return *fields_; }

 private:
  Ref<const Fields> fields_;
  std::vector<Ref<Row>> rows_;
  size_t next_ = 0;
};

}  // namespace

Ref<Cursor> MakeCursor(const Fields& fields, std::vector<Ref<Row>> rows) {
  return Make<ListCursor>(fields, std::move(rows));
}

Ref<Row> NextReadable(Cursor& cursor) {
  // The damaged rows met since the last readable one. A cursor that names one of them again has not moved past it,
  // and asking it once more would never end.
  std::unordered_set<int64_t> passed_over;
  for (;;) {
    try {
      return cursor.Next();
    } catch (const DamagedRowError& damaged) {
      if (!passed_over.insert(damaged.id).second) {
        throw HrException(store_error::kStorage, std::wstring(damaged.GetErrorDescription()) +
                                                     L" Reading stops there: the cursor over \"" + damaged.table +
                                                     L"\" does not move past the row.");
      }
    }
  }
}

}  // namespace kovu
