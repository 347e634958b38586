/*
 * Builds the messages of three storage errors that share the code store_error::kStorage, so a
 * handler tells them apart by their C++ type.
 */
#include "platform/store/errors.h"

#include "platform/store/fields.h"

namespace kovu {

// The table, ID and reason are kept beside the message because handlers use them: NextReadable
// compares IDs to notice a cursor that is stuck on a row. The reason follows a finished sentence,
// so it should be a sentence itself.
DamagedRowError::DamagedRowError(std::wstring_view table_name, int64_t row_id, std::wstring_view why)
    : HrException(store_error::kStorage, L"The row with the ID " + std::to_wstring(row_id) + L" in \"" +
                                             std::wstring(table_name) + L"\" cannot be read. " + std::wstring(why)),
      table(table_name),
      id(row_id),
      reason(why) {}

DamagedRowError::DamagedRowError(const DamagedRowError& other) = default;

DamagedRowError::~DamagedRowError() = default;

TableGoneError::TableGoneError(std::wstring_view table_name, std::wstring_view database)
    : HrException(store_error::kStorage, L"The table \"" + std::wstring(table_name) + L"\" is no longer in \"" +
                                             std::wstring(database) + L"\".") {}

TableGoneError::TableGoneError(const TableGoneError& other) = default;

TableGoneError::~TableGoneError() = default;

// Carries the table's fields along, so a handler can still learn the columns although the rows
// cannot be read.
KeylessTableError::KeylessTableError(std::wstring_view table_name, std::wstring_view database, Ref<Fields> table_fields)
    : HrException(store_error::kStorage, L"The table \"" + std::wstring(table_name) + L"\" of \"" +
                                             std::wstring(database) +
                                             L"\" has no integer key, so its rows cannot be read."),
      fields(std::move(table_fields)) {}

KeylessTableError::KeylessTableError(const KeylessTableError& other) = default;

KeylessTableError::~KeylessTableError() = default;

}  // namespace kovu
