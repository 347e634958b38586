#include "platform/store/cursor.h"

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
  for (;;) {
    try {
      return cursor.Next();
    } catch (const DamagedRowError&) {
      // The cursor has moved past the row.
    }
  }
}

}  // namespace kovu
