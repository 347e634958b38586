/*
 * Reads a ZIP archive held whole in memory and lists or extracts its entries. The ZipFile
 * constructor parses the central directory at the end of the file, and later steps rely on that
 * list of entries. Extraction runs in two passes: the first checks each entry's type, stated size
 * and name, the second decompresses and writes one entry after another. Failures of the format end
 * in Refuse, which puts the archive's path before the reason.
 */
#include "platform/framework/zip_archive.h"

#include <zlib.h>

#include <fstream>
#include <string_view>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"

namespace kovu {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kEncryptedFlag = 1;
constexpr uint8_t kMadeOnUnix = 3;
constexpr uint32_t kFileTypeMask = 0170000;
constexpr uint32_t kLinkType = 0120000;
constexpr uint64_t kMaxDeflateRatio = 1032;

/// One entry as the central directory describes it.
struct StoredEntry {
  ZipEntry entry;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint32_t compressed_size = 0;
  uint32_t local_offset = 0;
  bool is_link = false;
};

[[noreturn]] void Refuse(const std::filesystem::path& archive, std::string_view why) {
  throw HrException(E_INVALIDARG, FromUtf8(archive.string() + ": " + std::string(why)));
}

class ZipFile {
 public:
  // The bytes must be loaded before ReadDirectory runs; they do not change afterwards, so views
  // into them hold while the object lives.
  explicit ZipFile(const std::filesystem::path& path) : path_(path), bytes_(ReadFile(path)) { ReadDirectory(); }

  const std::vector<StoredEntry>& entries() const { return entries_; }
  const std::filesystem::path& path() const { return path_; }

  std::string Contents(const StoredEntry& stored) const {
    const size_t local = stored.local_offset;
    if (U32(local) != kLocalSignature) Fail("an entry's header is damaged");
    // The local header has its own name and extra lengths, which may differ from those in the
    // central directory, so the start of the data is worked out from here.
    const size_t data = local + kLocalSize + U16(local + 26) + U16(local + 28);
    if (data + stored.compressed_size > bytes_.size()) Fail("an entry runs past the end of the file");
    std::string_view compressed(bytes_.data() + data, stored.compressed_size);
    std::string contents;
    if (stored.method == kStored) {
      contents = std::string(compressed);
    } else if (stored.method == kDeflated) {
      // Deflate cannot expand more than about 1032 to 1; a larger stated size is a lie that would cost memory.
      if (stored.entry.size > uint64_t{stored.compressed_size} * kMaxDeflateRatio + 1024)
        Fail("an entry states a size that its data cannot hold");
      contents = Inflate(compressed, stored.entry.size);
    } else {
      Fail("an entry is compressed in an unknown way");
    }
    // For a stored entry this is the first comparison of the stated size with the data; for a
    // deflated one Inflate has made it already.
    if (contents.size() != stored.entry.size) Fail("an entry has another size than stated");
    if (crc32(0, reinterpret_cast<const Bytef*>(contents.data()), static_cast<uInt>(contents.size())) != stored.crc)
      Fail("an entry fails its checksum");
    return contents;
  }

  [[noreturn]] void Fail(std::string_view why) const { Refuse(path_, why); }

 private:
  uint16_t U16(size_t at) const {
    if (at + 2 > bytes_.size()) Fail("the file is cut short");
    // The bytes are cast to unsigned first, as a char of 0x80 or more could otherwise extend its
    // sign into the upper bits.
    return static_cast<uint16_t>(uint8_t(bytes_[at]) | uint8_t(bytes_[at + 1]) << 8);
  }
  uint32_t U32(size_t at) const { return U16(at) | uint32_t{U16(at + 2)} << 16; }

  void ReadDirectory() {
    if (bytes_.size() < kEndSize) Fail("it is no ZIP archive");
    size_t end = bytes_.size() - kEndSize;
    // A comment of up to 65535 bytes may follow the end record, so the search goes backwards from
    // the last place where the record fits. In a file of 100 bytes it runs from 78 down to 0.
    // Testing for `lowest` before the decrement keeps `end` from wrapping below zero.
    const size_t lowest = bytes_.size() > kEndSize + 0xFFFF ? bytes_.size() - kEndSize - 0xFFFF : 0;
    while (U32(end) != kEndSignature) {
      if (end == lowest) Fail("it is no ZIP archive");
      --end;
    }
    const uint16_t count = U16(end + 10);
    size_t at = U32(end + 16);
    if (at == 0xFFFFFFFF || count == 0xFFFF) Fail("ZIP64 archives are not read");
    for (uint16_t i = 0; i < count; ++i) {
      if (U32(at) != kCentralSignature) Fail("the list of entries is damaged");
      StoredEntry stored;
      const uint8_t made_on = static_cast<uint8_t>(U16(at + 4) >> 8);
      stored.flags = U16(at + 8);
      stored.method = U16(at + 10);
      stored.crc = U32(at + 16);
      stored.compressed_size = U32(at + 20);
      stored.entry.size = U32(at + 24);
      const uint16_t name_length = U16(at + 28);
      const size_t skip = kCentralSize + name_length + U16(at + 30) + U16(at + 32);
      const uint32_t attributes = U32(at + 38);
      stored.local_offset = U32(at + 42);
      // U16 and U32 check their own bounds, but the name is copied through a raw pointer and needs
      // this check first.
      if (at + kCentralSize + name_length > bytes_.size()) Fail("the list of entries is cut short");
      stored.entry.name.assign(bytes_.data() + at + kCentralSize, name_length);
      // The upper 16 bits hold a Unix file mode only if the entry was made on Unix. A mode of
      // 0120777 masked with 0170000 gives 0120000, a link.
      stored.is_link = made_on == kMadeOnUnix && ((attributes >> 16) & kFileTypeMask) == kLinkType;
      entries_.push_back(std::move(stored));
      at += skip;
    }
  }

  std::string Inflate(std::string_view compressed, uint64_t expected) const {
    z_stream stream{};
    // Negative window bits select raw deflate, since ZIP data carries no zlib header.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) Fail("cannot start decompressing");
    std::string out(expected, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // The output buffer has exactly the stated size, so one call must finish the stream. Data that
    // expands further never reaches Z_STREAM_END, and data that ends early shows in `written`.
    int status = inflate(&stream, Z_FINISH);
    const uint64_t written = stream.total_out;
    inflateEnd(&stream);
    if (status != Z_STREAM_END || written != expected) Fail("an entry is damaged or larger than stated");
    return out;
  }

  std::filesystem::path path_;
  std::string bytes_;
  std::vector<StoredEntry> entries_;
};

/// The steps of the entry's path below the folder; refuses names that would reach outside it.
std::vector<std::string> SafeRelativePath(const ZipFile& zip, std::string name) {
  // Backslashes become slashes before the split, so that "a\..\b" is caught as a step of "..".
  for (char& c : name) {
    if (c == '\\') c = '/';
    if (static_cast<unsigned char>(c) < 0x20) zip.Fail("an entry's name holds a control character");
  }
  if (name.empty() || name.front() == '/' || (name.size() >= 2 && name[1] == ':'))
    zip.Fail("an entry has an absolute name: " + name);
  std::vector<std::string> steps;
  // The `<=` allows a last pass at the end of the name. "a/b/" gives "a", "b" and an empty step,
  // which is dropped.
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string_view step(name.data() + start, end - start);
    if (step == "..") zip.Fail("an entry's name leaves the folder: " + name);
    if (!step.empty() && step != ".") steps.emplace_back(step);
    start = end + 1;
  }
  // A name such as "./" leaves no steps; refusing it guarantees that ExtractEntry can use
  // steps.back().
  if (steps.empty()) zip.Fail("an entry has no name");
  return steps;
}

/// Writes one entry below `root`, a folder at a time and never through a link, as one that was there before, put
/// there by anybody, could lead the entry outside.
void ExtractEntry(const HeldFolder& root, const std::vector<std::string>& steps, const StoredEntry& stored,
                  const ZipFile& zip) {
  const bool is_folder = stored.entry.is_folder();
  // Read and verified before any folder is touched, so a damaged entry leaves nothing of its own
  // behind.
  const std::string contents = is_folder ? std::string() : zip.Contents(stored);
  try {
    HeldFolder folder = root;
    // A file stops one step short, as its last step is the file name: "a/b/c.txt" descends through
    // "a" and "b". A folder entry takes all its steps.
    for (size_t step = 0; step + (is_folder ? 0 : 1) < steps.size(); ++step) folder = folder.Below(steps[step]);
    if (is_folder) return;
    WriteFile(folder, steps.back(), contents);
  } catch (const HrException& error) {
    // A link on the way, a file where the entry has a folder or a folder where it has a file, is the archive's
    // fault; a full disk is not.
    throw HrException(error.Code(),
                      FromUtf8(zip.path().string() + ": the entry " + stored.entry.name + " cannot be extracted. ") +
                          error.GetErrorDescription());
  }
}

}  // namespace

// Reads only the directory, so names come as stored and the checks of ExtractZip are not applied.
std::vector<ZipEntry> ListZip(const std::filesystem::path& archive) {
  ZipFile zip(archive);
  std::vector<ZipEntry> entries;
  for (const StoredEntry& stored : zip.entries()) entries.push_back(stored.entry);
  return entries;
}

void ExtractZip(const std::filesystem::path& archive, const std::filesystem::path& folder, uint64_t max_bytes) {
  ZipFile zip(archive);
  uint64_t total = 0;
  std::vector<std::vector<std::string>> paths;
  for (const StoredEntry& stored : zip.entries()) {
    if (stored.is_link) zip.Fail("an entry is a link: " + stored.entry.name);
    if (stored.flags & kEncryptedFlag) zip.Fail("an entry is encrypted: " + stored.entry.name);
    // Stated sizes can be summed because Contents refuses data of any other size. Fewer than 65535
    // entries of 32-bit sizes cannot overflow the total.
    total += stored.entry.size;
    if (total > max_bytes) zip.Fail("the entries hold more than " + std::to_string(max_bytes) + " bytes");
    paths.push_back(SafeRelativePath(zip, stored.entry.name));
  }
  const HeldFolder root = HeldFolder::Open(folder);
  // Each entry added one path in order, so the same index fits both lists. A damaged entry found
  // here stops the loop, but entries written before it stay.
  for (size_t i = 0; i < paths.size(); ++i) ExtractEntry(root, paths[i], zip.entries()[i], zip);
}

}  // namespace kovu
