#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/error.h"
#include "platform/com/ref.h"

/// The failure codes of the spatial database. Each is thrown as an HrException with a text that names what failed.
namespace kovu::store_error {

inline constexpr HRESULT kInvalidSql = MakeHResult(0x80040207);
/// The file cannot be read or written: a full disk, no permission, not a database.
inline constexpr HRESULT kStorage = MakeHResult(0x80040213);
/// Another writer holds the database and did not let go in time.
inline constexpr HRESULT kLocked = MakeHResult(0x8004022D);
inline constexpr HRESULT kWorkspaceNotFound = MakeHResult(0x80040258);
inline constexpr HRESULT kWorkspaceExists = MakeHResult(0x80040259);
inline constexpr HRESULT kDatasetNotFound = MakeHResult(0x80040301);
inline constexpr HRESULT kInvalidName = MakeHResult(0x80040302);
inline constexpr HRESULT kTableNotFound = MakeHResult(0x80040351);
inline constexpr HRESULT kAlreadyExists = MakeHResult(0x80040353);
/// A call on an edit session or operation came out of order.
inline constexpr HRESULT kEditState = MakeHResult(0x80040605);
inline constexpr HRESULT kFieldNotFound = MakeHResult(0x80040653);
inline constexpr HRESULT kFieldExists = MakeHResult(0x80040654);
/// A value or a shape does not suit its field.
inline constexpr HRESULT kInvalidValue = MakeHResult(0x80040655);
inline constexpr HRESULT kRowNotFound = MakeHResult(0x80040952);
inline constexpr HRESULT kRowExists = MakeHResult(0x80040953);
inline constexpr HRESULT kIdTooLarge = MakeHResult(0x80040959);

}  // namespace kovu::store_error

namespace kovu {

/// A row whose stored values cannot be read. The text names the table and the row; a cursor that throws it goes on
/// with the next row when it is asked again.
class DamagedRowError : public HrException {
 public:
  DamagedRowError(std::wstring_view table_name, int64_t row_id, std::wstring_view why);
  DamagedRowError(const DamagedRowError& other);
  ~DamagedRowError() override;

  std::wstring table;
  int64_t id;
  std::wstring reason;
};

/// A table that the database still lists but no longer holds, as another program that drops a table can leave it. Its
/// code is the one of storage that cannot be read; the type tells it apart from a disk or a file that failed.
class TableGoneError : public HrException {
 public:
  TableGoneError(std::wstring_view table_name, std::wstring_view database);
  TableGoneError(const TableGoneError& other);
  ~TableGoneError() override;
};

class Fields;

/// A table that another program made without an integer key, such as a view whose first column is a text. Rows here are
/// found by that key, so they cannot be read; the fields could be, and come with the error. Its code is the one of
/// storage that cannot be read.
class KeylessTableError : public HrException {
 public:
  KeylessTableError(std::wstring_view table_name, std::wstring_view database, Ref<Fields> table_fields);
  KeylessTableError(const KeylessTableError& other);
  ~KeylessTableError() override;

  Ref<Fields> fields;
};

}  // namespace kovu
