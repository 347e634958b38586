#include "platform/store/geopackage/sqlite.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include <system_error>
#include <utility>

#include "platform/framework/files.h"
#include "platform/framework/lock_wait.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/errors.h"
#include "platform/store/write_faults.h"

namespace kovu::sqlite {
namespace {

/// The folder in which the library makes its temporary files, chosen as the library chooses it; empty without one.
std::filesystem::path LibraryTemporaryFolder() {
  const char* const candidates[] = {
      sqlite3_temp_directory, std::getenv("SQLITE_TMPDIR"), std::getenv("TMPDIR"), "/var/tmp", "/usr/tmp", "/tmp", "."};
  for (const char* folder : candidates) {
    struct stat status {};
    if (folder && stat(folder, &status) == 0 && S_ISDIR(status.st_mode) && access(folder, W_OK | X_OK) == 0) {
      return folder;
    }
  }
  return {};
}

/// As SQLite folds names to compare them without case: letters of ASCII only.
std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool OnOneDisk(const std::filesystem::path& one, const std::filesystem::path& other) {
  struct stat first {};
  struct stat second {};
  return stat(one.c_str(), &first) != 0 || stat(other.c_str(), &second) != 0 || first.st_dev == second.st_dev;
}

constexpr size_t kMaxIdleStatements = 200;
constexpr size_t kMaxIdleLength = 8'000;

std::string Quote(std::wstring_view text, char quote) {
  std::string quoted(1, quote);
  for (const char c : ToUtf8(text)) quoted.append(c == quote ? 2 : 1, c);
  return quoted + quote;
}

/// Whether the file's header says that it is written through a write-ahead log.
bool IsInWriteAheadMode(const std::filesystem::path& file) {
  // The versions of the file format that write and read it, at offsets 18 and 19: 2 for the log.
  constexpr off_t kFormatVersions = 18;
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  unsigned char versions[2] = {};
  const bool read = pread(descriptor, versions, sizeof versions, kFormatVersions) == sizeof versions;
  close(descriptor);
  return read && versions[0] == 2 && versions[1] == 2;
}

/// Whether SQLite is left to open the file as it would. Where the folder may be written, it makes the log and its index
/// beside the file, with the file's own rights, for a reader that may not write the file too. The reader cannot take
/// them away again, and an index left so keeps the file from being written once it may be. A file with no write bit at
/// all, which nobody writes while it is read, is therefore read as in a folder that may not be written. One that
/// someone else may write is not: only the index of the log shows the reader what they write meanwhile.
bool OpenedAsItIs(const std::filesystem::path& file) {
  if (access(file.parent_path().c_str(), W_OK) != 0) return false;
  if (access(file.c_str(), W_OK) == 0) return true;
  struct stat status {};
  // Also one that is still to be made.
  return stat(file.c_str(), &status) != 0 || (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

/// SQLite reads a file in write-ahead mode only where it can create the log. Where it cannot and no log is there, the
/// file is whole and is opened as one that does not change. A file of the rollback journal is read as it is elsewhere,
/// so that a journal of a write cut off is seen rather than passed over.
std::string Uri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (const char c : file.string()) uri += c == '%' ? "%25" : c == '?' ? "%3f" : c == '#' ? "%23" : std::string(1, c);
  if (OpenedAsItIs(file)) return uri;
  const bool whole = access((file.string() + "-wal").c_str(), F_OK) != 0 && IsInWriteAheadMode(file);
  return uri + (whole ? "?mode=ro&immutable=1" : "?mode=ro");
}

/// SQLite counts the memory it holds under one lock for the whole process, which a thread reading a table and another
/// writing one then take by turns on every allocation. Nothing here reads the count, so it is not kept. This runs as
/// the library loads, before any connection opens; once SQLite is set up the call is refused and changes nothing.
[[maybe_unused]] const int kMemoryStatusOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

/// In KiB rather than pages, so that it holds as much whatever the size of the file's pages.
constexpr const char* kCacheSize = "PRAGMA cache_size = -16000";

/// SQLite takes a null pointer for a null value.
const char* DataOf(std::string_view bytes) { return bytes.empty() ? "" : bytes.data(); }

}  // namespace

std::string QuoteName(std::wstring_view name) { return Quote(name, '"'); }
std::string QuoteText(std::wstring_view text) { return Quote(text, '\''); }

Statement::Statement(Connection& connection, std::string sql)
    : connection_(&connection), sql_(std::move(sql)), handle_(connection.Borrow(sql_)) {}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), sql_(std::move(other.sql_)), handle_(std::exchange(other.handle_, nullptr)) {}

Statement::~Statement() {
  if (handle_) connection_->GiveBack(std::move(sql_), handle_);
}

void Statement::Bind(int parameter, std::nullopt_t) { sqlite3_bind_null(handle_, parameter); }
void Statement::Bind(int parameter, int64_t value) { sqlite3_bind_int64(handle_, parameter, value); }
void Statement::Bind(int parameter, double value) { sqlite3_bind_double(handle_, parameter, value); }
void Statement::Bind(int parameter, std::wstring_view text) { Bind(parameter, std::string_view(ToUtf8(text))); }

void Statement::Bind(int parameter, std::string_view text) {
  if (sqlite3_bind_text64(handle_, parameter, DataOf(text), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8))
    connection_->Fail();
}

void Statement::Bind(int parameter, Blob blob) {
  if (sqlite3_bind_blob64(handle_, parameter, DataOf(blob.bytes), blob.bytes.size(), SQLITE_TRANSIENT))
    connection_->Fail();
}

void Statement::BindInPlace(int parameter, std::string_view bytes, bool as_text) {
  const int bound =
      as_text ? sqlite3_bind_text64(handle_, parameter, DataOf(bytes), bytes.size(), SQLITE_STATIC, SQLITE_UTF8)
              : sqlite3_bind_blob64(handle_, parameter, DataOf(bytes), bytes.size(), SQLITE_STATIC);
  CheckBound(bound, bytes.size());
}

void Statement::BindZeroBlob(int parameter, uint64_t length) {
  CheckBound(sqlite3_bind_zeroblob64(handle_, parameter, length), length);
}

void Statement::CheckBound(int bound, uint64_t length) const {
  // A value longer than the database takes, a gigabyte by default, is no fault of the file.
  if (bound == SQLITE_TOOBIG) {
    throw HrException(store_error::kInvalidValue, L"The database \"" + PathText(connection_->file()) +
                                                      L"\" refuses a value of " + std::to_wstring(length) +
                                                      L" bytes, which is longer than it takes.");
  }
  if (bound != SQLITE_OK) connection_->Fail();
}

bool Statement::Step() {
  if (!IsActive() && IsWrite()) WriteFaults::BeforeWrite(connection_->file());
  errno = 0;
  const int result = sqlite3_step(handle_);
  if (result == SQLITE_ROW) return true;
  if (sqlite3_reset(handle_) != SQLITE_OK || result != SQLITE_DONE) connection_->Fail();
  return false;
}

void Statement::Run() {
  while (Step()) continue;
}

// Transaction control counts as reading, except for the commit, which is where a full disk shows first.
bool Statement::IsWrite() const { return sqlite3_stmt_readonly(handle_) == 0 || sql_.starts_with("COMMIT"); }

void Statement::Reset() { sqlite3_reset(handle_); }
bool Statement::IsActive() const { return sqlite3_stmt_busy(handle_) != 0; }
Statement::Type Statement::TypeOf(int column) const { return static_cast<Type>(sqlite3_column_type(handle_, column)); }
int64_t Statement::Int(int column) const { return sqlite3_column_int64(handle_, column); }
double Statement::Double(int column) const { return sqlite3_column_double(handle_, column); }
std::wstring Statement::Text(int column) const { return FromUtf8(Bytes(column)); }

std::string_view Statement::Bytes(int column) const {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(handle_, column));
  return {data, static_cast<size_t>(sqlite3_column_bytes(handle_, column))};
}

ResumableStatement::ResumableStatement(Connection& connection, std::string sql)
    : Statement(connection, std::move(sql)), owner_(connection) {
  owner_.readers_.push_back(this);
}

ResumableStatement::~ResumableStatement() { std::erase(owner_.readers_, this); }

Savepoint::Savepoint(Connection& connection) : connection_(&connection) { connection.Run("SAVEPOINT part"); }

Savepoint::~Savepoint() {
  // After some failures SQLite has undone the whole transaction, and the savepoint with it.
  if (!connection_ || !connection_->InTransaction()) return;
  constexpr std::string_view kUndo = "ROLLBACK TO part; RELEASE part";
  connection_->BeforeRunning(kUndo);
  sqlite3_exec(connection_->handle(), kUndo.data(), nullptr, nullptr, nullptr);
}

void Savepoint::Release() {
  connection_->Run("RELEASE part");
  connection_ = nullptr;
}

MappedReads::MappedReads(Connection& connection) : connection_(connection) {
  // Beyond this the rest of a larger file is read as before.
  constexpr std::string_view kMapSize = "PRAGMA mmap_size = 1073741824";
  errno = 0;
  if (connection_.mapped_reads_ == 0 &&
      sqlite3_exec(connection_.handle_, kMapSize.data(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    connection_.Fail();
  }
  ++connection_.mapped_reads_;
}

MappedReads::~MappedReads() {
  // The statements that read through the map have let go of its pages by now: SQLite keeps a map that is in use.
  if (--connection_.mapped_reads_ == 0)
    sqlite3_exec(connection_.handle_, "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
}

Connection::Connection(std::filesystem::path file, Mode mode) : file_(std::move(file)) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int create = mode == Mode::kCreate ? SQLITE_OPEN_CREATE : 0;
  try {
    const std::string uri = Uri(file_);
    errno = 0;
    if (sqlite3_open_v2(uri.c_str(), &handle_, flags | create, nullptr) != SQLITE_OK) Fail();
    SetLockTimeout(lock_timeout_);
    // SQLite undoes a transaction of itself after some failures.
    const auto rolled_back = [](void* connection) { static_cast<Connection*>(connection)->table_names_.reset(); };
    sqlite3_rollback_hook(handle_, +rolled_back, this);
    // Without this a misspelt column name would silently read as a text.
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    RunScript(kCacheSize);
  } catch (...) {
    sqlite3_close(handle_);
    throw;
  }
}

Connection::~Connection() {
  FinalizeIdle();
  sqlite3_close(handle_);
}

void Connection::RunScript(const std::string& sql) {
  BeforeRunning(sql);
  if (InTransaction()) WriteFaults::BeforeWrite(file_);
  errno = 0;
  if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

bool Connection::HasTable(std::wstring_view name) {
  // sqlite_master has no index, and a workspace of a thousand tables holds some fifteen thousand rows in it. Every
  // change of the schema, this connection's or another's, moves schema_version on.
  const int64_t version = QueryInt("PRAGMA schema_version");
  if (!table_names_ || table_names_->schema_version != version) {
    TableNames read{.schema_version = version};
    Statement names = Query("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')");
    while (names.Step()) read.names.insert(LowerAscii(names.Bytes(0)));
    table_names_ = std::move(read);
  }
  return table_names_->names.contains(LowerAscii(ToUtf8(name)));
}

void Connection::BeforeRunning(std::string_view sql) {
  // SQLite tells of no undo to a savepoint, so the statement's words tell of it, in any case and anywhere in a
  // script. A name or text that holds the word costs no more than a second reading of the names.
  constexpr std::string_view kUndo = "rollback";
  const auto folded = [](char c, char lower) { return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == lower; };
  if (!std::ranges::search(sql, kUndo, folded).empty()) table_names_.reset();
}

bool Connection::InTransaction() const { return sqlite3_get_autocommit(handle_) == 0; }
bool Connection::IsReadOnly() const { return sqlite3_db_readonly(handle_, "main") == 1; }
int64_t Connection::LastInsertedId() const { return sqlite3_last_insert_rowid(handle_); }
int64_t Connection::ChangedRows() const { return sqlite3_changes64(handle_); }
int Connection::MostParameters() const { return sqlite3_limit(handle_, SQLITE_LIMIT_VARIABLE_NUMBER, -1); }

void Connection::SetLockTimeout(std::chrono::milliseconds timeout) {
  lock_timeout_ = timeout;
  // Like SQLite's own timeout, but it tells the user, once, that the write waits.
  const auto wait = [](void* connection, int attempts) {
    return static_cast<Connection*>(connection)->WaitForLock(attempts);
  };
  sqlite3_busy_handler(handle_, timeout.count() > 0 ? +wait : nullptr, this);
}

int Connection::WaitForLock(int attempts) {
  using std::chrono::steady_clock;
  // A moment's wait is common between connections and not worth a word.
  constexpr std::chrono::seconds kNoticeAfter{1};
  if (attempts == 0) {
    waiting_since_ = steady_clock::now();
    lock_wait_cancelled_ = false;
  }
  const steady_clock::duration waited = steady_clock::now() - waiting_since_;
  if (waited >= lock_timeout_) return 0;
  lock_wait_cancelled_ = IsLockWaitCancelled();
  if (lock_wait_cancelled_) return 0;
  if (waited >= kNoticeAfter) NoteLockWait(file_);
  usleep(static_cast<useconds_t>(std::min(1'000 << std::min(attempts, 6), 50'000)));
  return 1;
}

void Connection::EnableTriggers(bool enable) {
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_ENABLE_TRIGGER, int{enable}, nullptr);
}

void Connection::SetPageSize(int bytes) {
  // SQLite turns the cache's size into pages of the old size when the pages change, so it is set again.
  RunScript("PRAGMA page_size = " + std::to_string(bytes) + "; " + kCacheSize);
}

void Connection::TryWriteAheadLog() {
  if (has_write_ahead_log_ || IsReadOnly()) return;
  sqlite3_busy_handler(handle_, nullptr, nullptr);
  try {
    Statement mode = Query("PRAGMA journal_mode = WAL");
    const bool switched = mode.Step() && mode.Bytes(0) == "wal";
    mode.Run();
    // With the log, a commit needs no flush to the disk to be all or nothing. A commit that leaves more than SQLite's
    // 1000 pages of 4 KiB in the log copies it into the file and flushes both before it returns, whatever the size of
    // the file's pages.
    constexpr int64_t kLogBytesBeforeCopy = 1000 * 4096;
    if (switched) {
      const int64_t pages = std::max<int64_t>(1, kLogBytesBeforeCopy / QueryInt("PRAGMA page_size"));
      RunScript("PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 8000000; PRAGMA wal_autocheckpoint = " +
                std::to_string(pages));
    }
    has_write_ahead_log_ = switched;
  } catch (const HrException&) {
    // The rollback journal serves as well, except that readers wait for a commit.
  }
  SetLockTimeout(lock_timeout_);
}

void Connection::WriteBlob(const std::string& table, const std::string& column, int64_t row_id,
                           std::string_view bytes) {
  // Small enough that SQLite's page cache, not a buffer of its own, bounds what it holds.
  constexpr size_t kPiece = size_t{1} << 20;
  WriteFaults::BeforeWrite(file_);
  errno = 0;
  sqlite3_blob* opened = nullptr;
  const int open = sqlite3_blob_open(handle_, "main", table.c_str(), column.c_str(), row_id, 1, &opened);
  // Closed only once a failure has been read: closing sets the connection's error anew.
  std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> blob(opened, sqlite3_blob_close);
  if (open != SQLITE_OK) Fail();
  for (size_t offset = 0; offset < bytes.size(); offset += kPiece) {
    const size_t piece = std::min(kPiece, bytes.size() - offset);
    errno = 0;
    const int written =
        sqlite3_blob_write(blob.get(), bytes.data() + offset, static_cast<int>(piece), static_cast<int>(offset));
    if (written != SQLITE_OK) Fail();
  }
  errno = 0;
  // Outside a transaction, closing commits the write, and fails as a commit does.
  if (sqlite3_blob_close(blob.release()) != SQLITE_OK) Fail();
}

void Connection::KeepLogOnClose() { sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

void Connection::SuspendReaders() {
  for (Statement* reader : readers_) reader->Reset();
}

void Connection::Fail() const {
  const int errno_after_call = errno;
  const std::wstring database = L"The database \"" + PathText(file_) + L"\"";
  const std::wstring reason = FromUtf8(sqlite3_errmsg(handle_));
  const int code = sqlite3_extended_errcode(handle_);
  if (code == SQLITE_CONSTRAINT_PRIMARYKEY) {
    throw HrException(store_error::kRowExists, database + L" already holds such a row: " + reason + L".");
  }
  if (code == SQLITE_READONLY_ROLLBACK) {
    throw HrException(store_error::kStorage,
                      database + L" cannot be read: a write to it was cut off, and it or its folder cannot be " +
                          L"written to undo it. It can be read once someone who may write there has opened it.");
  }
  // A write that finds no room fails as an I/O error unless the library itself counted the space. The library keeps
  // the system's error only for some of its calls; errno still tells after a failed commit. The calls that reach the
  // system clear errno first, so that an error of an earlier call is not given as the reason of a failure, such as a
  // name too long for the library, in which the system had no part.
  const int system_error = sqlite3_system_errno(handle_) != 0 ? sqlite3_system_errno(handle_) : errno_after_call;
  const bool no_room = system_error == ENOSPC || system_error == EDQUOT;
  if ((code & 0xFF) == SQLITE_FULL || ((code & 0xFF) == SQLITE_IOERR && no_room)) {
    // The library's temporary files, as of a sort or of a statement's undo, may lie on another disk.
    const std::filesystem::path temporary = LibraryTemporaryFolder();
    if (!temporary.empty() && !OnOneDisk(temporary, file_.has_parent_path() ? file_.parent_path() : ".")) {
      throw HrException(store_error::kStorage, database +
                                                   L" cannot be written: the disk is full, or that of the folder for "
                                                   L"temporary files \"" +
                                                   PathText(temporary) + L"\".");
    }
    throw HrException(store_error::kStorage, database + L" cannot be written: the disk is full.");
  }
  // SQLite says of the file that it lacks, not of the database, that it cannot be opened.
  const std::filesystem::path log = file_.string() + "-wal", log_index = file_.string() + "-shm";
  if ((code & 0xFF) == SQLITE_CANTOPEN && system_error == ENOENT && access(log.c_str(), F_OK) == 0 &&
      access(log_index.c_str(), F_OK) != 0 && access(file_.parent_path().c_str(), W_OK) != 0) {
    throw HrException(store_error::kStorage, database + L" cannot be read: its write-ahead log \"" + PathText(log) +
                                                 L"\" is read through \"" + PathText(log_index) +
                                                 L"\", which is missing, and its folder cannot be written to make it.");
  }
  // SQLite's own text for a failed call to the system is the same whatever the system said, such as that the file may
  // not be read or grow: the system's reason is added.
  const bool system_failed = (code & 0xFF) == SQLITE_IOERR || (code & 0xFF) == SQLITE_CANTOPEN;
  const std::wstring cause = system_failed && system_error != 0
                                 ? reason + L" (" + FromUtf8(std::generic_category().message(system_error)) + L")"
                                 : reason;
  switch (code & 0xFF) {
    case SQLITE_NOMEM:
      throw std::bad_alloc();
    case SQLITE_BUSY:
      if (lock_wait_cancelled_) {
        throw HrException(E_ABORT, L"The wait for the database \"" + PathText(file_) + L"\" was cancelled.");
      }
      throw HrException(store_error::kLocked, database + L" is being written by someone else.");
    case SQLITE_CONSTRAINT:
      throw HrException(store_error::kInvalidValue, database + L" refuses the row: " + reason + L".");
    // A row whose values each fit but not all together, as a document just short of the longest value with its name,
    // is refused as a value too long is at its bind: it is no fault of the file.
    case SQLITE_TOOBIG:
      throw HrException(store_error::kInvalidValue,
                        database + L" refuses a row longer than it takes: " + reason + L".");
    default:
      throw HrException(store_error::kStorage, database + L" cannot be used: " + cause + L".");
  }
}

sqlite3_stmt* Connection::Borrow(const std::string& sql) {
  BeforeRunning(sql);
  if (auto idle = idle_.extract(sql)) return idle.mapped();
  sqlite3_stmt* statement = nullptr;
  errno = 0;
  if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail();
  return statement;
}

void Connection::GiveBack(std::string sql, sqlite3_stmt* statement) {
  if (sql.size() > kMaxIdleLength) {
    sqlite3_finalize(statement);
    return;
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (idle_.size() >= kMaxIdleStatements) FinalizeIdle();
  idle_.emplace(std::move(sql), statement);
}

void Connection::FinalizeIdle() {
  for (const auto& [sql, statement] : idle_) sqlite3_finalize(statement);
  idle_.clear();
}

}  // namespace kovu::sqlite
