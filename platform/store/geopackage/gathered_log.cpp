#include "platform/store/geopackage/gathered_log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace kovu::sqlite {
namespace {

/// A frame of the log begins with a header of this many bytes; its second word, the size of the database after a
/// commit, is 0 except in the frames that commit.
constexpr int kFrameHeaderBytes = 24;
/// SQLite's files of Unix write at most this much in one call, and report a larger write as a full disk.
constexpr size_t kGatheredBytes = (size_t{1} << 17) - 1;

bool CommitsTheTransaction(const void* header) {
  const auto* bytes = static_cast<const uint8_t*>(header);
  return (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
}

/// A write-ahead log of the system's file system, and the bytes appended to it that are not written yet. SQLite gives
/// the memory of every file, `szOsFile` bytes, with the system's own file after this.
struct LogFile {
  sqlite3_file base;
  sqlite3_file* system;
  /// The file's size as far as this connection knows: writes from there on are appends.
  sqlite3_int64 end = 0;
  sqlite3_int64 gathered_at = 0;
  std::vector<uint8_t> gathered;
  /// From the header of a frame that commits to that of the next frame that does not, writes go straight to the file.
  bool in_commit = false;

  const sqlite3_io_methods& Methods() const { return *system->pMethods; }

  int Flush() {
    if (gathered.empty()) return SQLITE_OK;
    const int result = Methods().xWrite(system, gathered.data(), static_cast<int>(gathered.size()), gathered_at);
    gathered.clear();
    return result;
  }

  int Write(const void* data, int count, sqlite3_int64 offset) {
    if (count == kFrameHeaderBytes) in_commit = CommitsTheTransaction(data);
    const bool follows = !in_commit && !gathered.empty() && offset == gathered_at + std::ssize(gathered) &&
                         gathered.size() + count <= kGatheredBytes;
    if (!follows) {
      if (const int flushed = Flush(); flushed != SQLITE_OK) return flushed;
    }
    int result = SQLITE_OK;
    if (follows || (!in_commit && offset >= end && static_cast<size_t>(count) <= kGatheredBytes)) {
      Gather(data, count, offset);
    } else {
      result = Methods().xWrite(system, data, count, offset);
    }
    if (result == SQLITE_OK) end = std::max(end, offset + count);
    return result;
  }

  void Gather(const void* data, int count, sqlite3_int64 offset) {
    if (gathered.empty()) {
      gathered.reserve(kGatheredBytes);
      gathered_at = offset;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    gathered.insert(gathered.end(), bytes, bytes + count);
  }
};

LogFile& Log(sqlite3_file* file) { return *reinterpret_cast<LogFile*>(file); }

/// Whatever is gathered is written first, and a failure to write it is the call's.
template <auto Method, class... Arguments>
int AfterFlush(sqlite3_file* file, Arguments... arguments) {
  LogFile& log = Log(file);
  const int flushed = log.Flush();
  const int result = (log.Methods().*Method)(log.system, arguments...);
  return flushed != SQLITE_OK ? flushed : result;
}

int Close(sqlite3_file* file) {
  LogFile& log = Log(file);
  const int flushed = log.Flush();
  const int closed = log.Methods().xClose(log.system);
  log.~LogFile();
  return flushed != SQLITE_OK ? flushed : closed;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  const int result = AfterFlush<&sqlite3_io_methods::xTruncate>(file, size);
  if (result == SQLITE_OK) Log(file).end = std::min(Log(file).end, size);
  return result;
}

int Write(sqlite3_file* file, const void* data, int count, sqlite3_int64 offset) {
  return Log(file).Write(data, count, offset);
}

int SectorSize(sqlite3_file* file) { return Log(file).Methods().xSectorSize(Log(file).system); }
int DeviceCharacteristics(sqlite3_file* file) { return Log(file).Methods().xDeviceCharacteristics(Log(file).system); }

/// Version 1: SQLite maps no memory of a log and keeps its shared index with the database.
constexpr sqlite3_io_methods kLogMethods = {
    .iVersion = 1,
    .xClose = Close,
    .xRead = AfterFlush<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>,
    .xWrite = Write,
    .xTruncate = Truncate,
    .xSync = AfterFlush<&sqlite3_io_methods::xSync, int>,
    .xFileSize = AfterFlush<&sqlite3_io_methods::xFileSize, sqlite3_int64*>,
    .xLock = AfterFlush<&sqlite3_io_methods::xLock, int>,
    .xUnlock = AfterFlush<&sqlite3_io_methods::xUnlock, int>,
    .xCheckReservedLock = AfterFlush<&sqlite3_io_methods::xCheckReservedLock, int*>,
    .xFileControl = AfterFlush<&sqlite3_io_methods::xFileControl, int, void*>,
    .xSectorSize = SectorSize,
    .xDeviceCharacteristics = DeviceCharacteristics,
};

/// The default file system of the moment, which a host or a test may have put in place of the system's, unless it needs
/// more memory for a file than was set aside when these were made.
sqlite3_vfs* SystemFiles(sqlite3_vfs* files) {
  sqlite3_vfs* first = static_cast<sqlite3_vfs*>(files->pAppData);
  sqlite3_vfs* current = sqlite3_vfs_find(nullptr);
  return current && current != files && current->szOsFile <= first->szOsFile ? current : first;
}

int GetLastError(sqlite3_vfs* files, int size, char* text) {
  sqlite3_vfs* system = SystemFiles(files);
  return system->xGetLastError(system, size, text);
}

int Open(sqlite3_vfs* files, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  sqlite3_vfs* system = SystemFiles(files);
  // Any other file is the system's own, in the same memory.
  if ((flags & SQLITE_OPEN_WAL) == 0) return system->xOpen(system, name, file, flags, out_flags);
  auto* own = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(LogFile));
  LogFile& log = *new (file) LogFile{.base = {}, .system = own};
  const int result = system->xOpen(system, name, log.system, flags, out_flags);
  sqlite3_int64 size = 0;
  if (result != SQLITE_OK || !log.system->pMethods || log.Methods().xFileSize(log.system, &size) != SQLITE_OK) {
    // SQLite closes a file that fails to open only if it has methods, and this one has none of its own.
    if (log.system->pMethods) log.Methods().xClose(log.system);
    log.~LogFile();
    file->pMethods = nullptr;
    return result == SQLITE_OK ? SQLITE_CANTOPEN : result;
  }
  log.end = size;
  log.base.pMethods = &kLogMethods;
  return SQLITE_OK;
}

}  // namespace

const char* LogGatheringFiles() {
  static const char* const name = [] {
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs files = *system;
    files.zName = "travexor-gathered-log";
    files.szOsFile = static_cast<int>(sizeof(LogFile) + system->szOsFile);
    files.pAppData = system;
    files.xOpen = Open;
    files.xGetLastError = GetLastError;
    sqlite3_vfs_register(&files, /*makeDflt=*/0);
    return files.zName;
  }();
  return name;
}

}  // namespace kovu::sqlite
