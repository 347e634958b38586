/*
 * Writes and reads back a binary file of speeds per location over a fixed list of time slices. The
 * writer holds a header in memory until the first record creates the file, then appends blocks
 * that each begin with their own length. The reader parses the header when constructed and then
 * walks the blocks, and the source on top of it turns them into optional speeds for the slices
 * still in use. Both sides depend on the slice count, which fixes the header's size and the place
 * of the text in a record, so it may not change once a file exists.
 */
#include "travexor/traffic/providers/speed_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "travexor/traffic/providers/temporary_folders.h"

namespace kovu {
namespace {

// A float, so that Put writes four bytes for it as for a real speed; -1 is exact in a float, so
// comparing with == finds it again.
constexpr float kNoSpeed = -1;
constexpr size_t kLengthBytes = sizeof(uint64_t);
constexpr size_t kFixedHeaderBytes = sizeof(double) + sizeof(uint32_t);

// The type alone decides how many bytes are written, which is why calls with a literal or a
// computed size spell it out.
template <class T>
void Put(std::string& bytes, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.append(raw, sizeof(T));
}

// Does not check the range, so callers compare sizes first. The copy through memcpy allows offsets
// that are not aligned for T.
template <class T>
T Take(std::string_view bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

// Expects the block to begin with eight placeholder bytes and to be complete, since the length
// counts those bytes too.
void PutLength(std::string& block) {
  const uint64_t length = block.size();
  std::memcpy(block.data(), &length, kLengthBytes);
}

[[noreturn]] void WriteFailed(const std::filesystem::path& path, int error) {
  throw HrException(E_FAIL, L"Cannot write the speed file " + PathText(path) + L": " +
                                FromUtf8(std::generic_category().message(error)) + L".");
}

}  // namespace

std::string SpeedFileHeaderBytes(const SpeedFileHeader& header) {
  std::string bytes;
  Put(bytes, header.base_time.days);
  Put(bytes, static_cast<uint32_t>(header.kind));
  // The block length counts itself, the slice count and 16 bytes a slice: 3 slices give 16 + 48 =
  // 64.
  Put<uint64_t>(bytes, 2 * kLengthBytes + 16 * header.slices.size());
  Put<uint64_t>(bytes, header.slices.size());
  for (const SpeedSlice& slice : header.slices) {
    Put(bytes, slice.start.days);
    Put(bytes, slice.end.days);
  }
  return bytes;
}

// The result of fclose is ignored here, so call Close first to learn whether the last buffered
// records were written.
SpeedFileWriter::~SpeedFileWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void SpeedFileWriter::Close() {
  if (file_ == nullptr) return;
  // The handle is cleared before the result is known, because fclose ends it even on failure and
  // DropCurrentFile must not close it again.
  if (std::fclose(std::exchange(file_, nullptr)) != 0) DropCurrentFile();
}

// Needs the current file to be the last entry of files_, which it takes off so that files() does
// not list a file that was removed.
void SpeedFileWriter::DropCurrentFile() {
  // Called just after the call that failed, whose error the removal would replace.
  const int error = errno;
  if (file_ != nullptr) std::fclose(std::exchange(file_, nullptr));
  const std::filesystem::path lost = files_.back();
  files_.pop_back();
  std::error_code ignored;
  std::filesystem::remove(lost, ignored);
  WriteFailed(lost, error);
}

void SpeedFileWriter::BeginSpeedFile(OleDate base_time, SpeedFileKind kind) {
  // Comes before the new header is stored, so a failure to finish the old file leaves its header
  // in place.
  Close();
  header_ = {base_time, kind, {}};
}

void SpeedFileWriter::AddTimeSlice(SpeedSlice slice) {
  if (file_ != nullptr) throw HrException(E_UNEXPECTED, L"A speed file gets all its slices before its first record.");
  header_.slices.push_back(slice);
}

void SpeedFileWriter::CreateSpeedFile() {
  // The guard deletes the empty file if opening or listing it throws. After Keep, DropCurrentFile
  // takes over the removal, so the path must be in files_ before the first Write.
  TemporaryFile created(CreateUniqueFile(folder_, L"spd", L".dat"));
  file_ = std::fopen(created.path().c_str(), "wb");
  if (file_ == nullptr) WriteFailed(created.path(), errno);
  files_.push_back(created.path());
  created.Keep();
  Write(SpeedFileHeaderBytes(header_));
}

void SpeedFileWriter::Write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) DropCurrentFile();
}

void SpeedFileWriter::WriteSpeedRecord(std::wstring_view location, std::span<const float> speeds) {
  if (file_ == nullptr) CreateSpeedFile();
  // Reserves room for the length, which is known only once the text is in. With 2 slices and the
  // location "A1" the block takes 8 + 4 + 8 + 4 + 2 = 26 bytes.
  block_.assign(kLengthBytes, '\0');
  Put<uint32_t>(block_, 0);
  for (size_t slice = 0; slice < header_.slices.size(); ++slice) {
    Put(block_, slice < speeds.size() ? speeds[slice] : kNoSpeed);
  }
  for (const wchar_t c : location) Put(block_, static_cast<char16_t>(c));
  Put<char16_t>(block_, 0);
  PutLength(block_);
  Write(block_);
}

void SpeedFileWriter::RewriteHeader(const SpeedFileHeader& header) {
  if (file_ == nullptr) {
    header_ = header;
    return;
  }
  // An equal count means an equal size in bytes, so the new header covers the old one exactly and
  // the first record stays untouched.
  if (header.slices.size() != header_.slices.size()) {
    throw HrException(E_UNEXPECTED, L"A speed file keeps its number of slices.");
  }
  header_ = header;
  // Remembers where the records end, so that the last seek can return there and the next record is
  // appended rather than written over the first.
  const long end = std::fflush(file_) == 0 ? std::ftell(file_) : -1;
  if (end < 0 || std::fseek(file_, 0, SEEK_SET) != 0) DropCurrentFile();
  Write(SpeedFileHeaderBytes(header_));
  if (std::fseek(file_, end, SEEK_SET) != 0) DropCurrentFile();
}

SpeedFileReader::SpeedFileReader(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) throw HrException(E_FAIL, L"Cannot open the speed file " + PathText(path) + L".");
  char fixed[kFixedHeaderBytes];
  if (std::fread(fixed, 1, sizeof fixed, file_) != sizeof fixed) Damaged();
  header_.base_time.days = Take<double>({fixed, sizeof fixed}, 0);
  header_.kind = static_cast<SpeedFileKind>(Take<uint32_t>({fixed, sizeof fixed}, sizeof(double)));
  if (!ReadBlock() || payload_.size() < kLengthBytes) Damaged();
  const auto count = Take<uint64_t>(payload_, 0);
  // The division comes first because 16 * count can wrap: a count of 2^60 would give 0 and match a
  // payload of 8 bytes.
  if (count > (payload_.size() - kLengthBytes) / 16 || payload_.size() != kLengthBytes + 16 * count) Damaged();
  header_.slices.resize(count);
  for (size_t i = 0; i < count; ++i) {
    header_.slices[i] = {{Take<double>(payload_, kLengthBytes + 16 * i)}, {Take<double>(payload_, 16 + 16 * i)}};
  }
}

SpeedFileReader::~SpeedFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

void SpeedFileReader::Damaged() const {
  throw HrException(E_FAIL, L"The speed file " + PathText(path_) + L" is damaged.");
}

// Only the first call reads a length by itself; later calls find it in the last eight bytes of the
// read before. A length of 0 marks the end, and the file's last block is recognised by coming up
// exactly eight bytes short at end of file. Any other short read is damage.
bool SpeedFileReader::ReadBlock() {
  if (!next_length_) {
    char raw[kLengthBytes];
    if (std::fread(raw, 1, kLengthBytes, file_) != kLengthBytes) Damaged();
    next_length_ = Take<uint64_t>({raw, kLengthBytes}, 0);
  }
  const uint64_t length = *next_length_;
  if (length == 0) return false;
  // A block cannot be shorter than its own length field, and the upper bound of 2^32 keeps a
  // damaged length from asking for a huge buffer.
  if (length < kLengthBytes || length > (uint64_t{1} << 32)) Damaged();
  block_.resize(length);
  const size_t read = std::fread(block_.data(), 1, length, file_);
  if (read == length) {
    next_length_ = Take<uint64_t>(block_, length - kLengthBytes);
  } else if (read == length - kLengthBytes && std::feof(file_)) {
    next_length_ = 0;
  } else {
    Damaged();
  }
  payload_.assign(block_.data(), length - kLengthBytes);
  return true;
}

bool SpeedFileReader::ReadSpeedRecord(std::wstring& location, std::vector<float>& speeds) {
  if (!ReadBlock()) return false;
  const size_t count = header_.slices.size();
  const size_t text_at = sizeof(uint32_t) + count * sizeof(float);
  // Guards the unchecked Take calls below. With 2 slices the text starts at 12, so "A1" needs a
  // payload of 18 bytes: 12, then 4 of text and 2 for the closing zero.
  if (payload_.size() < text_at + sizeof(char16_t) || (payload_.size() - text_at) % sizeof(char16_t) != 0) Damaged();
  speeds.resize(count);
  for (size_t i = 0; i < count; ++i) speeds[i] = Take<float>(payload_, sizeof(uint32_t) + i * sizeof(float));
  // The text runs to the zero that ends the block, so that a location code holding a zero of its own, which a feed may
  // give, reads back whole, for the key converter to refuse by its name.
  const size_t end = payload_.size() - sizeof(char16_t);
  if (Take<char16_t>(payload_, end) != 0) Damaged();
  location.clear();
  for (size_t at = text_at; at < end; at += sizeof(char16_t))
    location.push_back(static_cast<wchar_t>(Take<char16_t>(payload_, at)));
  return true;
}

SpeedFileHeader SpeedFileReader::ReadHeader(const std::filesystem::path& path) {
  // The header is copied into the result before the temporary reader goes and closes the file.
  return SpeedFileReader(path).header();
}

void SpeedFileReader::RewriteHeader(const std::filesystem::path& path, const SpeedFileHeader& header) {
  if (ReadHeader(path).slices.size() != header.slices.size()) {
    throw HrException(E_UNEXPECTED, L"A speed file keeps its number of slices.");
  }
  // Mode "r+b" keeps the records behind the header, where "wb" would empty the file.
  FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) WriteFailed(path, errno);
  const std::string bytes = SpeedFileHeaderBytes(header);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Saved at once, because fclose may change errno. fclose is checked as well, since buffered
  // bytes may be written only then.
  const int write_error = errno;
  if (std::fclose(file) != 0) WriteFailed(path, errno);
  if (!written) WriteFailed(path, write_error);
}

SpeedFileSource::SpeedFileSource(const std::filesystem::path& path) : reader_(path) {
  const std::vector<SpeedSlice>& slices = reader_.header().slices;
  for (size_t i = 0; i < slices.size(); ++i) {
    if (slices[i].start.days != 0 || slices[i].end.days != 0) offered_.push_back(i);
  }
}

std::vector<SpeedSlice> SpeedFileSource::Slices() {
  std::vector<SpeedSlice> slices;
  for (const size_t i : offered_) slices.push_back(reader_.header().slices[i]);
  return slices;
}

// The speeds line up with Slices(), not with the file. If slice 1 of 3 was emptied, the values 50,
// -1, -1 come out as 50 and nothing.
bool SpeedFileSource::Next(std::wstring& location, std::vector<std::optional<float>>& speeds) {
  if (!reader_.ReadSpeedRecord(location, values_)) return false;
  speeds.clear();
  for (const size_t i : offered_) {
    speeds.push_back(values_[i] == kNoSpeed ? std::nullopt : std::optional<float>(values_[i]));
  }
  return true;
}

}  // namespace kovu
