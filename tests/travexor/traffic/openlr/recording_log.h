/*
 * Captures log texts so that tests can search them. RecordingLog installs a factory whose loggers
 * append to a list under a mutex, and its destructor puts the previous factory back. List and
 * mutex are held by shared pointers, so a logger that outlives the RecordingLog still writes to
 * valid memory.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "travexor/traffic/openlr/config/openlr_log.h"

namespace kovu::openlr::test {

/// Installs a logger that takes every level, for as long as it lives, and keeps the texts.
class RecordingLog {
 public:
  RecordingLog() {
    previous_ = SetOpenLrLoggerFactory([texts = texts_] { return std::make_unique<Recorder>(texts); });
  }
  // A copy would restore the previous factory a second time.
  RecordingLog(const RecordingLog&) = delete;
  RecordingLog& operator=(const RecordingLog&) = delete;
  // Nested recordings have to end in reverse order, or an outdated factory is put back.
  ~RecordingLog() { SetOpenLrLoggerFactory(std::move(previous_)); }

  // Returns a copy made under the lock, so callers can walk through it while loggers go on
  // writing.
  std::vector<std::wstring> Texts() const {
    std::lock_guard lock(texts_->mutex);
    return texts_->lines;
  }
  bool Contains(std::wstring_view part) const {
    for (const std::wstring& line : Texts())
      if (line.find(part) != std::wstring::npos) return true;
    return false;
  }

 private:
  struct Lines {
    std::mutex mutex;
    std::vector<std::wstring> lines;
  };

  class Recorder : public Logger {
   public:
    explicit Recorder(std::shared_ptr<Lines> lines) : lines_(std::move(lines)) {}
    bool IsEnabled(LogLevel) const override { return true; }
    void WriteTimed(LogLevel, std::wstring_view text, std::chrono::milliseconds) override { Add(text); }
    void Write(LogLevel, std::wstring_view text, const OpenLrLog&) override { Add(text); }

   private:
    void Add(std::wstring_view text) {
      std::lock_guard lock(lines_->mutex);
      lines_->lines.emplace_back(text);
    }
    std::shared_ptr<Lines> lines_;
  };

  std::shared_ptr<Lines> texts_ = std::make_shared<Lines>();
  LoggerFactory previous_;
};

}  // namespace kovu::openlr::test
