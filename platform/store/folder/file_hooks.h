#pragma once

#include <shapefil.h>

#include <filesystem>

namespace kovu::folder {

/// The file access of shapelib, made to remember failures: by itself it prints them, and drops those of closing a file.
/// One at a time on each thread.
class FileHooks {
 public:
  explicit FileHooks(std::filesystem::path file);

  SAHooks* get() { return &hooks_; }
  /// Throws an error that names the file, unless `succeeded` and nothing has failed so far.
  void Require(bool succeeded = true) const;
  /// Throws the error that names the file, for the reason given.
  [[noreturn]] void Refuse(std::wstring_view reason) const;

 private:
  std::filesystem::path file_;
  SAHooks hooks_;
};

}  // namespace kovu::folder
