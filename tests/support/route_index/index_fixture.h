#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A small route index written byte by byte from the file tables, with every kind of element, both label directions,
// an impassable junction and turn, a turn between edges of classes 2 and 1, and several levels of labels, so that the
// readers' every branch has something to read. The values are listed in index_fixture.cpp.
namespace kovu::test {

/// The bytes of one file, appended field by field, little-endian and unaligned.
class FileBytes {
 public:
  FileBytes& U64(uint64_t value) { return Append(&value, 8); }
  FileBytes& U32(uint32_t value) { return Append(&value, 4); }
  FileBytes& U8(uint8_t value) { return Append(&value, 1); }
  FileBytes& F32(float value) { return Append(&value, 4); }
  FileBytes& Text(const std::string& text) { return Append(text.data(), text.size()); }
  FileBytes& Zeros(size_t count) {
    bytes.insert(bytes.end(), count, '\0');
    return *this;
  }

  std::string bytes;

 private:
  FileBytes& Append(const void* data, size_t size) {
    bytes.append(static_cast<const char*>(data), size);
    return *this;
  }
};

/// The fixture's files by extension (".tix", ".iix", ...).
using IndexFileSet = std::map<std::string, std::string>;

inline constexpr uint64_t kFixtureBuildTime = 0x1234567890;
inline constexpr float kFixtureImpassable = 3.4028234663852886e38F;

/// Edge `e` of storage 0 with its arcs (see the .cpp): 0 to 3.
IndexFileSet FixtureIndexFiles();

/// Writes the set as base + extension; the folder must exist.
void WriteIndexFiles(const IndexFileSet& files, const std::filesystem::path& base);

/// The JSON text of the fixture's one travel mode.
std::string FixtureTravelModeJson();

}  // namespace kovu::test
