#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/// SQLite with ownership in the types and failures as exceptions that name the file.
namespace kovu::sqlite {

std::string QuoteName(std::wstring_view name);
std::string QuoteText(std::wstring_view text);

/// Bytes to bind as a blob rather than as text.
struct Blob {
  std::string_view bytes;
};

class Connection;

/// A prepared statement, on loan from its connection, which must outlive it. Parameters count from 1, columns from 0.
class Statement {
 public:
  Statement(Connection& connection, std::string sql);
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  void Bind(int parameter, std::nullopt_t);
  void Bind(int parameter, int64_t value);
  void Bind(int parameter, int value) { Bind(parameter, int64_t{value}); }
  void Bind(int parameter, double value);
  void Bind(int parameter, std::string_view text);
  void Bind(int parameter, std::wstring_view text);
  void Bind(int parameter, Blob blob);
  /// Binds without a copy: the bytes must stay as they are until the statement has run.
  void BindInPlace(int parameter, std::string_view bytes, bool as_text);
  /// A blob of `length` zero bytes, which takes no memory: its bytes are then written with Connection::WriteBlob.
  void BindZeroBlob(int parameter, uint64_t length);

  /// Starts over with these parameters.
  template <class... Values>
  Statement& With(const Values&... values) {
    Reset();
    [[maybe_unused]] int parameter = 0;
    (Bind(++parameter, values), ...);
    return *this;
  }

  /// Moves to the next row. After the last one the statement is ready to run again.
  bool Step();
  void Run();
  void Reset();
  /// Whether it stands on a row.
  bool IsActive() const;
  /// Whether running it changes the file.
  bool IsWrite() const;

  enum class Type { kInteger = 1, kReal, kText, kBlob, kNull };
  Type TypeOf(int column) const;
  bool IsNull(int column) const { return TypeOf(column) == Type::kNull; }
  int64_t Int(int column) const;
  double Double(int column) const;
  /// Valid until the next step.
  std::string_view Bytes(int column) const;
  std::wstring Text(int column) const;

 private:
  /// Throws the store's error for a value that SQLite did not bind.
  void CheckBound(int bound, uint64_t length) const;

  Connection* connection_;
  std::string sql_;
  sqlite3_stmt* handle_;
};

/// A statement that stays active between calls, and so keeps the connection on one state of the file. The connection
/// resets it when it must move on; its owner then finds it inactive and takes up where it was.
class ResumableStatement : public Statement {
 public:
  ResumableStatement(Connection& connection, std::string sql);
  ResumableStatement(ResumableStatement&&) = delete;
  ~ResumableStatement();

 private:
  Connection& owner_;
};

/// Makes the statements run while it lives all or nothing, within whatever transaction is open: unless Release is
/// called, they are undone.
class Savepoint {
 public:
  explicit Savepoint(Connection& connection);
  Savepoint(const Savepoint&) = delete;
  ~Savepoint();

  void Release();

 private:
  Connection* connection_;
};

/// While one lives, the connection reads those pages of its file that are not in the log from a map of the file, in
/// place, rather than copying each into its cache; the map goes when the last ends. For many rows read once each: what
/// is read of the map counts towards the process's memory while it is mapped.
class MappedReads {
 public:
  explicit MappedReads(Connection& connection);
  MappedReads(const MappedReads&) = delete;
  MappedReads& operator=(const MappedReads&) = delete;
  ~MappedReads();

 private:
  Connection& connection_;
};

/// An open database file, for one thread at a time.
class Connection {
 public:
  enum class Mode { kOpen, kCreate };

  Connection(std::filesystem::path file, Mode mode);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return handle_; }
  const std::filesystem::path& file() const { return file_; }

  template <class... Values>
  Statement Query(std::string sql, const Values&... values) {
    Statement statement(*this, std::move(sql));
    statement.With(values...);
    return statement;
  }

  template <class... Values>
  void Run(std::string sql, const Values&... values) {
    Query(std::move(sql), values...).Run();
  }

  /// The first value of the first row; 0 for null and for no row.
  template <class... Values>
  int64_t QueryInt(std::string sql, const Values&... values) {
    Statement statement = Query(std::move(sql), values...);
    return statement.Step() ? statement.Int(0) : 0;
  }

  /// Writes `bytes` over the start of the blob in `column` of the row `row_id` of `table`, a piece at a time, so that
  /// SQLite holds no copy of the whole value. The blob must be at least that long, as one bound with BindZeroBlob.
  void WriteBlob(const std::string& table, const std::string& column, int64_t row_id, std::string_view bytes);

  /// Runs statements parted by semicolons.
  void RunScript(const std::string& sql);

  /// Whether the file holds a table or view of this name, with letters of ASCII in either case. The names are read
  /// once for each state of the schema, so asking for each of thousands of tables reads the schema once.
  bool HasTable(std::wstring_view name);
  bool InTransaction() const;
  bool IsReadOnly() const;
  int64_t LastInsertedId() const;
  int64_t ChangedRows() const;
  /// The most parameters that a statement may have.
  int MostParameters() const;

  /// For a file with nothing in it yet; its first write fixes the size.
  void SetPageSize(int bytes);
  /// How long to wait for another writer. A wait that is cancelled fails with E_ABORT (see SetLockWaitCancel).
  void SetLockTimeout(std::chrono::milliseconds timeout);
  void EnableTriggers(bool enable);
  /// Switches to the write-ahead log, under which readers and a writer do not block each other. It does nothing while
  /// others use the file.
  void TryWriteAheadLog();
  bool HasWriteAheadLog() const { return has_write_ahead_log_; }
  /// For a file that is deleted while open: closing must not remove the log of a new file of the same name.
  void KeepLogOnClose();
  void SuspendReaders();

  /// Throws the failure that SQLite has just reported.
  [[noreturn]] void Fail() const;

 private:
  friend class Statement;
  friend class ResumableStatement;
  friend class MappedReads;
  friend class Savepoint;

  sqlite3_stmt* Borrow(const std::string& sql);
  void GiveBack(std::string sql, sqlite3_stmt* statement);
  void FinalizeIdle();
  /// SQLite's busy handler: whether to try the lock again.
  int WaitForLock(int attempts);
  /// Called before `sql` runs, by every path that runs SQL on the handle: undoing changes may give the schema back an
  /// earlier version number, which later changes can reach again with other tables, so the names of tables are read
  /// anew after it.
  void BeforeRunning(std::string_view sql);

  std::filesystem::path file_;
  sqlite3* handle_ = nullptr;
  std::chrono::milliseconds lock_timeout_{30'000};
  /// When the wait for the present lock began.
  std::chrono::steady_clock::time_point waiting_since_;
  /// Whether the present lock's wait gave up at a request to stop (see SetLockWaitCancel).
  bool lock_wait_cancelled_ = false;
  bool has_write_ahead_log_ = false;
  std::unordered_multimap<std::string, sqlite3_stmt*> idle_;
  /// The names of the tables and views, letters of ASCII in lower case, as the file held them at a schema_version.
  struct TableNames {
    int64_t schema_version = 0;
    std::unordered_set<std::string> names;
  };
  std::optional<TableNames> table_names_;
  std::vector<Statement*> readers_;
  int mapped_reads_ = 0;
};

}  // namespace kovu::sqlite
