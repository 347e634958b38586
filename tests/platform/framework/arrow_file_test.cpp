/*
 * Writes Arrow files and checks them three ways: byte by byte, through ArrowFileReader, and
 * through a reader of another implementation run under node. The writer takes batches of column
 * views, and the file replaces its target at Close, or at Commit after Finish; a writer dropped
 * before that must leave the old file alone. Damaged files are made by altering the bytes of a
 * good one, and the reader must refuse them with an HrException. WritePairs makes the small good
 * file that many of the tests start from.
 */
#include "platform/framework/arrow/arrow_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "tests/support/basics/child_process.h"

namespace kovu {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

const ArrowSchema kPairs{{{"ID", ArrowType::kUInt32}, {"Seconds", ArrowType::kFloat64}}, {}};

// Each byte takes three characters, two digits and a space, so a position in this text divided by
// 3 is the offset of the byte. Several tests below search the text and convert back in this way.
std::string Hex(std::string_view bytes) {
  std::string text;
  for (const unsigned char byte : bytes) text += fmt::format("{:02X} ", byte);
  if (!text.empty()) text.pop_back();
  return text;
}

void WritePairs(const std::filesystem::path& path, const ArrowMetadata& footer = {}) {
  const std::vector<uint32_t> ids{1, 2};
  const std::vector<double> seconds{1.5, 2.25};
  ArrowFileWriter writer(path, kPairs, footer);
  // The views must follow the order and the types of the schema's fields. They do not own the
  // values, so the vectors have to outlive the call to WriteBatch.
  const ArrowColumnView columns[] = {std::span<const uint32_t>(ids), std::span<const double>(seconds)};
  writer.WriteBatch(columns);
  writer.Close();
}

/// What the reader of another implementation sees in a file.
nlohmann::json ReadElsewhere(const std::filesystem::path& path) {
  // The script's error output is joined to its normal output, so a failure shows its reason in the
  // expectation below.
  const std::string command = fmt::format("node '{}' '{}' 2>&1", ARROW_READER_SCRIPT, path.string());
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, read);
  // Reached once the output has been read to its end; waiting earlier could leave the script stuck
  // on a full pipe.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << out;
  // Text that is no JSON yields a discarded value instead of an exception, which is why callers
  // check is_object() first.
  return nlohmann::json::parse(out, nullptr, false);
}

TEST(ArrowFile, LaysOutTheBytesOfTheFormat) {
  TemporaryFolder folder;
  WritePairs(folder.path() / "pairs.arrow");
  const std::string bytes = ReadFile(folder.path() / "pairs.arrow");

  ASSERT_GT(bytes.size(), 64U);
  // The opening magic is filled up to eight bytes before the first message begins.
  EXPECT_EQ(Hex(bytes.substr(0, 12)), "41 52 52 4F 57 31 00 00 FF FF FF FF");
  EXPECT_EQ(Hex(bytes.substr(bytes.size() - 6)), "41 52 52 4F 57 31");
  // The body of the one batch: two uint32 values, then two doubles, each buffer padded to eight bytes; then the end of
  // the stream.
  const std::string body = "01 00 00 00 02 00 00 00 00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 02 40";
  const std::string end_of_stream = "FF FF FF FF 00 00 00 00";
  const size_t at = Hex(bytes).find(body + " " + end_of_stream);
  ASSERT_NE(at, std::string::npos);
  // Dividing by 3 turns the position in the hex text into a byte offset, which must be a multiple
  // of 8.
  EXPECT_EQ(at / 3 % 8, 0U) << "The body starts aligned";
  uint32_t metadata_length;
  // The length stands at byte 12, after the eight bytes of the padded magic and the four of the
  // message's marker. Marker, length and metadata together must fill whole groups of eight, or
  // what follows would lose its alignment.
  std::memcpy(&metadata_length, bytes.data() + 12, 4);
  EXPECT_EQ((8 + metadata_length) % 8, 0U);
}

TEST(ArrowFile, ReadsBackBatchesSchemaAndMetadata) {
  TemporaryFolder folder;
  const auto path = folder.path() / "costs.arrow";
  const ArrowSchema schema{
      {{"OriginID", ArrowType::kUInt32}, {"Offset", ArrowType::kInt32}, {"Meters", ArrowType::kFloat64}},
      {{"Version", "1"}}};
  {
    // The footer's metadata is kept apart from the schema's, and the reader must return each in
    // its own place.
    ArrowFileWriter writer(path, schema, {{"NetworkBuildTime", "-17"}});
    // Batch 0 has one row, batch 1 two and batch 2 three, each filled with values made from its
    // number. The last batch therefore reads 2, -2 and 1.0 three times, and a mix-up of batches
    // would show in both lengths and values.
    for (uint32_t batch = 0; batch < 3; ++batch) {
      std::vector<uint32_t> origins(batch + 1, batch);
      std::vector<int32_t> offsets(batch + 1, -static_cast<int32_t>(batch));
      std::vector<double> meters(batch + 1, batch * 0.5);
      const ArrowColumnView columns[] = {std::span<const uint32_t>(origins), std::span<const int32_t>(offsets),
                                         std::span<const double>(meters)};
      writer.WriteBatch(columns);
    }
    writer.Close();
  }
  const ArrowFileReader reader(path);
  EXPECT_EQ(reader.schema().fields, schema.fields);
  EXPECT_EQ(reader.schema().metadata, schema.metadata);
  EXPECT_EQ(reader.file_metadata(), (ArrowMetadata{{"NetworkBuildTime", "-17"}}));
  ASSERT_EQ(reader.BatchCount(), 3U);
  const ArrowBatch last = reader.ReadBatch(2);
  EXPECT_EQ(last.rows(), 3);
  EXPECT_THAT(last.Values<uint32_t>("OriginID"), ElementsAre(2, 2, 2));
  EXPECT_THAT(last.Values<int32_t>("Offset"), ElementsAre(-2, -2, -2));
  EXPECT_THAT(last.Values<double>("Meters"), ElementsAre(1.0, 1.0, 1.0));
  // Asking for a column as the wrong type is refused just like asking for a column that does not
  // exist.
  EXPECT_THROW(last.Values<double>("OriginID"), HrException);
  EXPECT_THROW(last.Values<double>("Nothing"), HrException);

  // Agreement between our writer and our reader could hide a mistake that both share, so another
  // implementation reads the file too. It lists a column's values across all batches: 0, then 1
  // twice, then 2 three times.
  const nlohmann::json elsewhere = ReadElsewhere(path);
  ASSERT_TRUE(elsewhere.is_object()) << elsewhere;
  EXPECT_EQ(elsewhere["fields"].dump(),
            R"([["OriginID","Uint32",false],["Offset","Int32",false],["Meters","Float64",false]])");
  EXPECT_EQ(elsewhere["batches"].dump(), "[1,2,3]");
  EXPECT_EQ(elsewhere["columns"]["OriginID"].dump(), "[0,1,1,2,2,2]");
  EXPECT_EQ(elsewhere["columns"]["Offset"].dump(), "[0,-1,-1,-2,-2,-2]");
  EXPECT_EQ(elsewhere["columns"]["Meters"].dump(), "[0,0.5,0.5,1,1,1]");
  EXPECT_EQ(elsewhere["metadata"]["Version"], "1");
}

TEST(ArrowFile, WritesAnEmptyTableThatOthersRead) {
  TemporaryFolder folder;
  const auto path = folder.path() / "empty.arrow";
  // No batch is written before the Close, yet the file must still carry its schema so that the ID
  // column is known.
  ArrowFileWriter(path, kPairs).Close();
  EXPECT_EQ(ArrowFileReader(path).BatchCount(), 0U);
  EXPECT_EQ(ReadElsewhere(path)["columns"]["ID"].dump(), "[]");
}

// Path costs come in one batch unless the script asks for smaller ones: a batch of 200,000 rows is read whole.
TEST(ArrowFile, WritesABatchOfManyRowsThatOthersRead) {
  TemporaryFolder folder;
  const auto path = folder.path() / "large.arrow";
  constexpr uint32_t kRows = 200'000;
  std::vector<uint32_t> ids(kRows);
  std::vector<double> seconds(kRows);
  for (uint32_t i = 0; i < kRows; ++i) {
    ids[i] = i + 1;
    // Quarters are exact in binary, so the last value, 199,999 * 0.25 = 49,999.75, can be compared
    // without a tolerance.
    seconds[i] = i * 0.25;
  }
  {
    ArrowFileWriter writer(path, kPairs);
    const ArrowColumnView columns[] = {std::span<const uint32_t>(ids), std::span<const double>(seconds)};
    writer.WriteBatch(columns);
    writer.Close();
  }
  const nlohmann::json elsewhere = ReadElsewhere(path);
  ASSERT_TRUE(elsewhere.is_object()) << elsewhere;
  EXPECT_EQ(elsewhere["batches"].dump(), "[200000]");
  ASSERT_EQ(elsewhere["columns"]["ID"].size(), kRows);
  EXPECT_EQ(elsewhere["columns"]["ID"][kRows - 1], kRows);
  EXPECT_EQ(elsewhere["columns"]["Seconds"][kRows - 1], (kRows - 1) * 0.25);
}

TEST(ArrowFile, RefusesABatchThatDoesNotFitTheSchema) {
  TemporaryFolder folder;
  ArrowFileWriter writer(folder.path() / "bad.arrow", kPairs);
  const std::vector<uint32_t> ids{1, 2};
  const std::vector<double> seconds{1.5};
  const ArrowColumnView short_column[] = {std::span<const uint32_t>(ids), std::span<const double>(seconds)};
  // Two ids stand against one number of seconds. The other batches have doubles where the schema
  // asks for uint32, and one column instead of two. The same writer refuses all three.
  EXPECT_THROW(writer.WriteBatch(short_column), HrException);
  const ArrowColumnView wrong_type[] = {std::span<const double>(seconds), std::span<const double>(seconds)};
  EXPECT_THROW(writer.WriteBatch(wrong_type), HrException);
  const ArrowColumnView one_column[] = {std::span<const uint32_t>(ids)};
  EXPECT_THROW(writer.WriteBatch(one_column), HrException);
}

// Damage that a reader must notice without reading outside the file: each case changes the bytes of a good file.
TEST(ArrowFile, RefusesDamagedFilesWithoutReadingOutsideThem) {
  TemporaryFolder folder;
  const auto good = folder.path() / "good.arrow";
  WritePairs(good);
  const std::string bytes = ReadFile(good);
  // A file ends with the four-byte length of the footer and six bytes of magic, ten in all; the
  // footer itself lies directly before them.
  const size_t footer_length_at = bytes.size() - 10;
  uint32_t footer_length;
  std::memcpy(&footer_length, bytes.data() + footer_length_at, 4);
  const size_t footer_at = footer_length_at - footer_length;

  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
  };
  // The text is taken by value, so a case alters its own copy and the good bytes serve the next
  // case.
  const auto put32 = [](std::string text, size_t at, uint32_t value) {
    std::memcpy(text.data() + at, &value, 4);
    return text;
  };
  const Case cases[] = {
      {"empty", [](std::string) { return std::string(); }},
      {"cut short", [](std::string text) { return text.substr(0, text.size() / 2); }},
      {"no closing magic", [](std::string text) { return text.substr(0, text.size() - 1) + "X"; }},
      {"footer longer than the file", [&](std::string text) { return put32(text, footer_length_at, 1u << 30); }},
      {"footer of zero length", [&](std::string text) { return put32(text, footer_length_at, 0); }},
      {"footer scrambled",
       [&](std::string text) {
         for (size_t i = footer_at; i < footer_at + footer_length; i += 3) text[i] = static_cast<char>(0xA5);
         return text;
       }},
      {"batch message scrambled",
       [&](std::string text) {
         // The search starts at byte 12, past the marker of the schema message at byte 8, so the
         // next marker found is that of the batch.
         const size_t batch = Hex(text).find("FF FF FF FF", 3 * 12) / 3;
         // The marker and the length, eight bytes in all, are left as they are, so the reader gets
         // as far as the metadata and has to notice the damage there.
         for (size_t i = batch + 8; i < batch + 64; ++i) text[i] = static_cast<char>(0x7F);
         return text;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / "damaged.arrow";
    {
      // The block closes the stream, so the damaged bytes are in the file before the reader opens
      // it.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      const std::string damaged = c.damage(bytes);
      out.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    }
    try {
      const ArrowFileReader reader(path);
      // Damage inside a batch may not show on opening, so every batch is read as well.
      for (size_t i = 0; i < reader.BatchCount(); ++i) reader.ReadBatch(i);
      ADD_FAILURE() << "read without complaint";
    } catch (const HrException& error) {
      EXPECT_THAT(ToUtf8(error.GetErrorDescription()), HasSubstr("damaged.arrow"));
    }
  }
}

template <class T>
T LoadAt(const std::string& bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

/// The file with a copy of its footer's record-batch vector put after the footer, its structs `off` bytes past an
/// eight-byte boundary of the footer, and the footer pointing at the copy.
std::string WithBatchVectorMoved(const std::string& bytes, size_t off) {
  const size_t length_at = bytes.size() - 10;
  const auto footer_length = LoadAt<uint32_t>(bytes, length_at);
  std::string footer = bytes.substr(length_at - footer_length, footer_length);
  // The footer is a FlatBuffer: its first four bytes give the offset of the root table, and the
  // table begins with a signed distance that is subtracted to reach its vtable.
  const auto table = LoadAt<uint32_t>(footer, 0);
  const size_t vtable = table - LoadAt<int32_t>(footer, table);
  // The footer's fields: version, schema, dictionaries, record batches.
  constexpr size_t kRecordBatchesSlot = 4 + 2 * 3;
  // A vtable opens with two 16-bit sizes, its own first, and then has one 16-bit slot for each
  // field. The fourth field therefore has its slot at 4 + 2 * 3 = 10, and it exists only if the
  // vtable is longer than that.
  EXPECT_GT(LoadAt<uint16_t>(footer, vtable), kRecordBatchesSlot);
  const size_t field = table + LoadAt<uint16_t>(footer, vtable + kRecordBatchesSlot);
  // A vector field holds the distance from itself to the vector, so the field's own position is
  // added.
  const size_t vector = field + LoadAt<uint32_t>(footer, field);
  constexpr size_t kBlockSize = 24;
  // The copy takes the four-byte count and 24 bytes for each block. It must be made before the new
  // offset is stored in the footer.
  const std::string blocks = footer.substr(vector, 4 + LoadAt<uint32_t>(footer, vector) * kBlockSize);
  // The structs follow the vector's four-byte length.
  footer.resize((footer.size() + 7) / 8 * 8 + (off + 8 - 4) % 8, '\0');
  // The copy goes where the padded footer now ends. With off 0 the padding ends four bytes past a
  // boundary, so the structs after the four-byte count start on one; with off 4 it ends on the
  // boundary and they start four past it.
  const auto moved = static_cast<uint32_t>(footer.size() - field);
  std::memcpy(footer.data() + field, &moved, 4);
  footer += blocks;
  const auto new_length = static_cast<uint32_t>(footer.size());
  // The longer footer needs its new length written after it; the closing magic is taken over
  // unchanged.
  return bytes.substr(0, length_at - footer_length) + footer +
         std::string(reinterpret_cast<const char*>(&new_length), 4) + bytes.substr(length_at + 4);
}

// A footer whose record-batch vector lies four bytes off the alignment of its structs is refused as damaged; moved as
// a writer would lay it, the same vector reads back.
// A pipe in a file's place would hold the open until something wrote to it.
TEST(ArrowFile, RefusesAPipeAtOnce) {
  TemporaryFolder folder;
  const auto path = folder.path() / "pipe.arrow";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The open runs on another thread so that the test can give up waiting for it.
  std::future<std::string> opened = std::async(std::launch::async, [&] {
    try {
      const ArrowFileReader reader(path);
      return std::string("read without complaint");
    } catch (const HrException& error) {
      return ToUtf8(error.GetErrorDescription());
    }
  });
  // Without a writer the stuck open would never return, and neither would get() below. Opening the
  // pipe's other end frees it, so the test fails instead of hanging.
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the open waited on the pipe";
    close(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets it go on
  }
  EXPECT_THAT(opened.get(), HasSubstr("is not a regular file"));
}

TEST(ArrowFile, RefusesAFooterWhoseBatchesLieOffTheirAlignment) {
  TemporaryFolder folder;
  const auto good = folder.path() / "good.arrow";
  WritePairs(good);
  const auto path = folder.path() / "moved.arrow";
  // The move by 0 is the control: it shows that moving the vector does no harm in itself, so the
  // refusal below comes from the alignment.
  WriteFile(path, WithBatchVectorMoved(ReadFile(good), 0));
  const ArrowFileReader aligned(path);
  ASSERT_EQ(aligned.BatchCount(), 1U);
  EXPECT_THAT(aligned.ReadBatch(0).Values<double>("Seconds"), ElementsAre(1.5, 2.25));

  WriteFile(path, WithBatchVectorMoved(ReadFile(good), 4));
  try {
    const ArrowFileReader reader(path);
    ADD_FAILURE() << "read without complaint";
  } catch (const HrException& error) {
    EXPECT_EQ(error.GetErrorDescription(),
              L"The Arrow file " + PathText(path) + L" cannot be read: its footer is damaged.");
  }
}

// An export that stops before its end, or that the disk cannot take, keeps the file that was there and leaves nothing
// of its own. The file size limit plays the full disk, in a child of its own.
TEST(ArrowFile, AWriteThatStopsOrFailsKeepsTheOldFile) {
  const TemporaryFolder folder;
  const auto file = folder.path() / "pairs.arrow";
  WritePairs(file);
  const std::string old = ReadFile(file);
  // A batch of 65,536 rows holds 262,144 bytes of ids and 524,288 of seconds, 786,432 together.
  // One fits under the limit of 1,048,576 bytes set below, and two do not.
  const std::vector<uint32_t> ids(1 << 16, 7);
  const std::vector<double> seconds(1 << 16, 0.5);
  const ArrowColumnView columns[] = {std::span<const uint32_t>(ids), std::span<const double>(seconds)};
  {
    // Destroyed without a Close, as when an export stops halfway.
    ArrowFileWriter stopped(file, kPairs);
    stopped.WriteBatch(columns);
  }
  EXPECT_EQ(ReadFile(file), old);

  // The size limit and the signal setting apply to a whole process, so they are changed in a child
  // and not in the test itself.
  const int status = test::StatusOfChild([&] {
    const rlimit limit{.rlim_cur = 1 << 20, .rlim_max = RLIM_INFINITY};
    // By default this signal would end the child at the limit; ignored, it lets the write fail
    // with an error that the writer can report.
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    try {
      ArrowFileWriter writer(file, kPairs);
      for (int i = 0; i < 4; ++i) writer.WriteBatch(columns);
      writer.Close();
    } catch (const HrException& error) {
      // The exit code tells the cases apart: 0 for the expected message, 2 for another one, 1 for
      // no error at all and 3 for a limit that could not be set.
      _exit(std::string_view(error.what()).ends_with("cannot be written: File too large.") ? 0 : 2);
    }
    _exit(1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(file), old);
  // The old file must be the one entry in the folder, so no temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// So that several files can be known whole before any of them takes the place of its old one.
TEST(ArrowFile, AFinishedFileTakesThePlaceOfTheOldOneOnlyAtItsCommit) {
  const TemporaryFolder folder;
  const auto file = folder.path() / "pairs.arrow";
  WritePairs(file);
  const std::string old = ReadFile(file);
  const std::vector<uint32_t> ids{7};
  const std::vector<double> seconds{0.5};
  const ArrowColumnView columns[] = {std::span<const uint32_t>(ids), std::span<const double>(seconds)};
  // The first round finishes a file and drops it without a commit. The second finds the old
  // content still there, then commits.
  for (const bool commits : {false, true}) {
    ArrowFileWriter writer(file, kPairs);
    writer.WriteBatch(columns);
    writer.Finish();
    EXPECT_EQ(ReadFile(file), old);
    // A finished file takes no more batches, so what was checked is what a commit puts in place.
    EXPECT_THROW(writer.WriteBatch(columns), HrException);
    if (commits) writer.Commit();
  }
  EXPECT_THAT(ArrowFileReader(file).ReadBatch(0).Values<uint32_t>("ID"), ElementsAre(7));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ArrowFile, AFileThatCannotBeMadeOrPutInPlaceSaysWhy) {
  const TemporaryFolder folder;
  // A folder under the target's name blocks the file from being put in place, while the missing
  // parent in the other case stops it from being made.
  std::filesystem::create_directory(folder.path() / "taken.arrow");
  const auto error_of = [](const std::filesystem::path& path) {
    try {
      WritePairs(path);
    } catch (const HrException& error) {
      return ToUtf8(error.GetErrorDescription());
    }
    // Reached when nothing was thrown; the empty text then fails the caller's expectation.
    return std::string();
  };
  EXPECT_THAT(error_of(folder.path() / "missing" / "pairs.arrow"), testing::EndsWith(": No such file or directory."));
  EXPECT_THAT(error_of(folder.path() / "taken.arrow"), testing::EndsWith(": Is a directory."));
}

// A service that keeps being sent a bad file must not run out of mappings, one left behind at each refusal.
TEST(ArrowFile, LetsGoOfTheFileItRefuses) {
  TemporaryFolder folder;
  const auto good = folder.path() / "good.arrow";
  const auto bad = folder.path() / "bad.arrow";
  WritePairs(good);
  const std::string bytes = ReadFile(good);
  // With its last byte changed the file no longer ends in the magic, so it is refused.
  WriteFile(bad, bytes.substr(0, bytes.size() - 1) + "X");
  // Linux lists the mappings of a process there with the paths of their files, so a mapping left
  // behind shows by its path.
  const auto mapped = [](const std::filesystem::path& path) {
    std::ifstream maps("/proc/self/maps");
    return std::string(std::istreambuf_iterator<char>(maps), {}).find(path.string()) != std::string::npos;
  };
  {
    const ArrowFileReader open(good);
    // Proves that the check can see a mapping at all; without it the two that expect none would
    // mean nothing.
    EXPECT_TRUE(mapped(good));
  }
  EXPECT_FALSE(mapped(good));
  EXPECT_THROW(ArrowFileReader{bad}, HrException);
  EXPECT_FALSE(mapped(bad));
}

}  // namespace
}  // namespace kovu
