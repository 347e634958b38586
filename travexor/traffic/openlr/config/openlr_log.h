#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The OpenLR log writes only through a logger that a host installs. The system installs none, so by default every
// handle is disabled and no text is even built: callers format a text only when their handle is enabled.
namespace kovu::openlr {

enum class LogLevel : uint32_t {
  kDetail = 0,
  kProgress = 1,
  kWarning = 2,  ///< Missing configuration.
  kFailure = 3,
};

class OpenLrLog;

/// A sink of log texts, made by the installed factory for one handle.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual bool IsEnabled(LogLevel level) const = 0;
  /// A text about a step that took `elapsed`.
  virtual void WriteTimed(LogLevel level, std::wstring_view text, std::chrono::milliseconds elapsed) = 0;
  virtual void Write(LogLevel level, std::wstring_view text, const OpenLrLog& handle) = 0;

  /// Set by `LogOpenLr` to "Loomstore.OpenLR".
  std::wstring category;
};

using LoggerFactory = std::function<std::unique_ptr<Logger>()>;

/// Installs the factory for the whole process; an empty one disables the log again. Returns the one it had.
LoggerFactory SetOpenLrLoggerFactory(LoggerFactory factory);

/// A handle on the log at one level. A handle serves one thread.
class OpenLrLog {
 public:
  OpenLrLog() = default;
  OpenLrLog(std::unique_ptr<Logger> logger, LogLevel level) : logger_(std::move(logger)), level_(level) {}

  bool enabled() const { return logger_ != nullptr; }
  LogLevel level() const { return level_; }
  /// Only on an enabled handle.
  void Write(std::wstring_view text) const;
  /// Only on an enabled handle.
  void WriteTimed(std::wstring_view text, std::chrono::milliseconds elapsed) const;

 private:
  std::unique_ptr<Logger> logger_;
  LogLevel level_ = LogLevel::kDetail;
};

/// A handle at `level`: enabled when a factory is installed and its logger takes that level.
OpenLrLog LogOpenLr(LogLevel level);

/// Milliseconds on the steady clock since it was made; read only where an enabled handle will log them.
class LogStopwatch {
 public:
  LogStopwatch() : start_(std::chrono::steady_clock::now()) {}
  std::chrono::milliseconds Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kovu::openlr
