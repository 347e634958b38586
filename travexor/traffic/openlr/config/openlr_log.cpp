/*
 * Keeps one process-wide logger factory behind a mutex and makes a new logger from it for each log
 * handle.
 */
#include "travexor/traffic/openlr/config/openlr_log.h"

#include <mutex>

namespace kovu::openlr {
namespace {

std::mutex& FactoryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Read and replaced only under `FactoryMutex`.
LoggerFactory& Factory() {
  static LoggerFactory factory;
  return factory;
}

}  // namespace

LoggerFactory SetOpenLrLoggerFactory(LoggerFactory factory) {
  std::lock_guard lock(FactoryMutex());
  return std::exchange(Factory(), std::move(factory));
}

OpenLrLog LogOpenLr(LogLevel level) {
  LoggerFactory factory;
  {
    std::lock_guard lock(FactoryMutex());
    // Copied so that the factory runs outside the lock; a factory that itself calls
    // `SetOpenLrLoggerFactory` or `LogOpenLr` would otherwise lock the mutex twice.
    factory = Factory();
  }
  if (!factory) return {};
  std::unique_ptr<Logger> logger = factory();
  if (!logger || !logger->IsEnabled(level)) return {};
  logger->category = L"Loomstore.OpenLR";
  return OpenLrLog(std::move(logger), level);
}

void OpenLrLog::Write(std::wstring_view text) const {
  if (logger_) logger_->Write(level_, text, *this);
}

void OpenLrLog::WriteTimed(std::wstring_view text, std::chrono::milliseconds elapsed) const {
  if (logger_) logger_->WriteTimed(level_, text, elapsed);
}

}  // namespace kovu::openlr
