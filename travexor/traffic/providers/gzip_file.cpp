/*
 * Recognizes gzip files and unpacks them block by block with zlib, under a limit on the unpacked
 * size. The output belongs to a `TemporaryFile` until the stream has ended without error and the
 * file has closed, so each failure on the way throws before `Keep` is reached.
 */
#include "travexor/traffic/providers/gzip_file.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "travexor/traffic/providers/temporary_folders.h"

namespace kovu {
namespace {

constexpr size_t kBlockBytes = 65536;

struct GzCloser {
  void operator()(gzFile file) const { gzclose(file); }
};
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

/// The system's reason for a failed call, as ": Reason.". The caller takes errno before it builds any text, which
/// may allocate and so set errno anew.
std::wstring Why(int error) { return L": " + FromUtf8(std::generic_category().message(error)) + L"."; }

}  // namespace

// A file that cannot be opened, or that has fewer than two bytes, counts as not gzip.
bool IsGzipFile(const std::filesystem::path& path) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  unsigned char magic[2];
  return file && std::fread(magic, 1, 2, file.get()) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

void ExtractGzipFile(const std::filesystem::path& gzip, const std::filesystem::path& destination, uint64_t most_bytes) {
  const std::wstring name = PathText(gzip);
  // zlib's gzread copies a file without the gzip header through unchanged, so plain input has to
  // be refused before it is opened.
  if (!IsGzipFile(gzip)) throw HrException(E_FAIL, L"The file " + name + L" is not compressed with gzip.");
  std::unique_ptr<gzFile_s, GzCloser> input(gzopen(gzip.c_str(), "rb"));
  if (!input) {
    const int error = errno;
    throw HrException(E_FAIL, L"Cannot open the gzip file " + name + Why(error));
  }

  // Declared before `file`, so that on a throw the stream is closed first and the guard acts after
  // it.
  TemporaryFile output(destination);
  std::unique_ptr<FILE, FileCloser> file(std::fopen(destination.c_str(), "wb"));
  if (!file) {
    const int error = errno;
    throw HrException(E_FAIL, L"Cannot create the file " + PathText(destination) + Why(error));
  }
  std::array<char, kBlockBytes> block;
  uint64_t unpacked = 0;
  for (;;) {
    const int read = gzread(input.get(), block.data(), block.size());
    // gzread gives 0 at the end and -1 on an error; `gzerror` below tells them apart, and reports
    // a stream that stops in the middle as Z_BUF_ERROR.
    if (read <= 0) break;
    unpacked += static_cast<uint64_t>(read);
    // Checked before the write: with a limit of 100,000 bytes, a first full block of 65,536 is
    // written and a second one throws.
    if (unpacked > most_bytes) {
      throw HrException(
          E_FAIL, L"The gzip file " + name + L" unpacks to more than " + std::to_wstring(most_bytes) + L" bytes.");
    }
    if (std::fwrite(block.data(), 1, read, file.get()) != static_cast<size_t>(read)) {
      const int error = errno;
      throw HrException(E_FAIL, L"Cannot write the file " + PathText(destination) + Why(error));
    }
  }
  int error = Z_OK;
  const char* reason = gzerror(input.get(), &error);
  if (error != Z_OK && error != Z_STREAM_END) {
    throw HrException(E_FAIL, L"The gzip file " + name + L" is damaged or cut short: " + FromUtf8(reason) + L".");
  }
  // Closing writes out what is still buffered, so a full disk may show only here. `release` keeps
  // the deleter from closing the file a second time.
  if (std::fclose(file.release()) != 0) {
    const int closing = errno;
    throw HrException(E_FAIL, L"Cannot write the file " + PathText(destination) + Why(closing));
  }
  output.Keep();
}

}  // namespace kovu
