#include "platform/store/folder/file_hooks.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/store/errors.h"

namespace kovu::folder {
namespace {

thread_local std::string failure;

void NoteFailure(const char* text) {
  if (failure.empty()) failure = text;
}

void NoteSystemFailure() { NoteFailure(std::generic_category().message(errno).c_str()); }

int Close(SAFile handle) {
  FILE* file = reinterpret_cast<FILE*>(handle);
  const bool failed_before = std::ferror(file) != 0;
  const int result = std::fclose(file);
  if (failed_before || result != 0) NoteSystemFailure();
  return result;
}

SAFile Open(const char* name, const char* access) {
  FILE* file = std::fopen(name, access);
  if (!file && access[0] == 'w') NoteSystemFailure();
  return reinterpret_cast<SAFile>(file);
}

}  // namespace

FileHooks::FileHooks(std::filesystem::path file) : file_(std::move(file)) {
  failure.clear();
  SASetupDefaultHooks(&hooks_);
  hooks_.Error = NoteFailure;
  hooks_.FOpen = Open;
  hooks_.FClose = Close;
}

void FileHooks::Require(bool succeeded) const {
  if (succeeded && failure.empty()) return;
  Refuse(failure.empty() ? L"it is missing or damaged." : FromUtf8(failure));
}

void FileHooks::Refuse(std::wstring_view reason) const {
  throw HrException(store_error::kStorage, Format(L"The file \"{}\" cannot be used: {}", PathText(file_), reason));
}

}  // namespace kovu::folder
