/*
 * Reads a small resource file built byte by byte, whole, cut short and with bytes changed, and
 * looks up and expands its one template. Use runs the full path from bytes to text on fresh
 * resources, so nothing carries over from one damaged file to the next, and FailureOf turns a
 * thrown code into a value to compare. The last tests cover the packing of a key and some texts of
 * the real English resources.
 */
#include <gmock/gmock.h>

#include <sstream>
#include <thread>

#include "tests/travexor/directions/core/fake_network.h"

namespace kovu::travexor::directions::test {
namespace {

using namespace std::string_literals;

// Copies the words in the byte order of the machine. The text in kFile is written with the low
// byte first, so the two agree on little-endian machines.
std::string Words(std::initializer_list<uint32_t> words) {
  return {reinterpret_cast<const char*>(words.begin()), words.size() * 4};
}

const LanguageTag kEnglish{PackCode("en")};
const template_key kKey{.stringId = text_type::TurnOn, .text = presence::present};

/// One string, "Go " and the street name, for "he" and "en".
const std::string kFile =
    "rzdx" + Words({6, 2, 0}) + Words({60, 0, 0, 0, 88, 0, 112, 0}) + Words({1, 124, 0}) +  // The header.
    Words({2, PackCode("he"), 0, 5, PackCode("en"), 0, 5}) +                                // 60: the languages.
    Words({1}) + "\x37\x80"s + std::string(14, '\0') + Words({9}) +                         // 88: the keys.
    Words({1, 5, 0}) +                                                                      // 112: the records.
    Words({2, 9, 3, 9, 4}) +
    Words({2, 3, 0, 0, 3, 172, 0}) +  // 124: the first string row counts, and the last block row.
    Words({1, 9, 0, 20, 20}) + "\0\0\6\0\0\0G\0o\0 \0\0\0"s + "\4\0\x08\0\0\0"s;  // 172: the block.

// The reader is handed the stream and owns it from then on.
void Read(const std::string& bytes, directions_resources& resources) {
  resources.ReadDirectionsResourceFile(std::make_unique<std::istringstream>(bytes));
}

std::wstring Use(const std::string& bytes) {
  directions_resources resources;
  Read(bytes, resources);
  return ExpandDirectionsTemplate(resources.LookupDirectionsString(kEnglish, kKey),
                                  {{placeholder::StreetName, L"Main"}});
}

// Gives the code of a code_exception, or nothing if the body returns. Other exceptions pass
// through, and the corruption test relies on that to notice them.
std::optional<error_code> FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const code_exception& failure) {
    return failure.code();
  }
  return std::nullopt;
}

TEST(ResourceFile, MadeByHandIsRead) {
  EXPECT_EQ(Use(kFile), L"Go Main");
  directions_resources resources;
  EXPECT_EQ(FailureOf([&] { resources.LookupDirectionsString(kEnglish, kKey); }), error_code::unexpected);
  Read(kFile, resources);
  // Replaces the first 16 bytes, the signature and three words, by ones with a different third
  // word. The lookup further down still succeeds, so a refused file must leave the earlier
  // contents in place.
  EXPECT_EQ(FailureOf([&] {
              Read("rzdx" + Words({6, 2, 1}) + kFile.substr(16), resources);
            }),
            error_code::resource_version);

  const string_ref found = resources.LookupDirectionsString(kEnglish, kKey);
  EXPECT_EQ(RenderTemplateTokens(found), L"Go %8$s");
  // A placeholder without an argument is an error and does not leave a gap in the sentence.
  EXPECT_EQ(FailureOf([&] { ExpandDirectionsTemplate(found, {}); }), error_code::missing_string);
  EXPECT_EQ(FailureOf([&] { resources.LookupDirectionsString(kEnglish, {}); }), error_code::missing_string);
  // The lookup itself does not fall back from en-GB to en; a caller has to choose a language that
  // is present first, as FindBestLanguageMatch does below, where the older code iw finds he.
  EXPECT_EQ(FailureOf([&] { resources.LookupDirectionsString(ParseLanguageTag(L"en-GB"), kKey); }),
            error_code::invalid_resources);
  EXPECT_EQ(FormatLanguageTag(resources.FindBestLanguageMatch(ParseLanguageTag(L"iw"))), L"he");
}

TEST(ResourceFile, CutAnywhereFailsCleanly) {
  for (size_t size = 0; size < kFile.size(); ++size) {
    // Below 16 bytes the signature and the three words after it are incomplete, which counts as a
    // wrong version; any later cut is a broken file.
    EXPECT_EQ(FailureOf([&] { Use(kFile.substr(0, size)); }),
              size < 16 ? error_code::resource_version : error_code::invalid_resources)
        << size;
  }
}

TEST(ResourceFile, AnyByteCorruptedGivesATextOrACodeException) {
  const auto failure_with = [](size_t offset, int value) {
    std::string bytes = kFile;
    bytes[offset] = static_cast<char>(value);
    return FailureOf([&] { Use(bytes); });
  };
  for (size_t offset = 0; offset < kFile.size(); ++offset) {
    // Some changes do no harm or only alter a letter, so either outcome is accepted, as long as no
    // other exception gets out.
    for (int value : {0, 1, 2, 7, 0x7F, 0x80, 0xFF}) EXPECT_NO_THROW(failure_with(offset, value)) << offset;
  }
  // A count, a record number, an offset, a string's start and length, the block's size, and a literal's length.
  for (size_t offset : {63, 120, 55, 183, 187, 191, 197})
    EXPECT_EQ(failure_with(offset, 0x7F), error_code::invalid_resources) << offset;
}

TEST(ResourceFile, ServesSeveralThreadsAtOnce) {
  directions_resources resources;
  Read(kFile, resources);
  // Declared after the resources, so the threads are joined before the resources are destroyed.
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] { EXPECT_EQ(resources.LookupDirectionsString(kEnglish, kKey).size(), 20u); });
}

TEST(TemplateKey, FieldsRunAcrossBytes) {
  const template_key key{
      .actionFirst = key_action::ramp_right, .plural = PluralForm::many, .elementIndex = presence::present};
  // Keys are stored packed in the resource file, so a change to this layout would make the keys of
  // existing files impossible to find.
  EXPECT_EQ(PackTemplateKey(key), (packed_key{0, 0, 0, 0, 0, 0b0010'1100, 0, 0, 0, 0, 0b0000'1010, 0, 0, 0, 0x80, 0}));
}

TEST(EnglishTexts, WordLengthsAndDurations) {
  const auto say = [](template_key key, const template_arguments& arguments) {
    return ExpandDirectionsTemplate(English().LookupDirectionsString(kEnglish, key), arguments);
  };
  // The caller chooses the plural form through the key; the number in the argument is only
  // inserted as text.
  EXPECT_EQ(say({.stringId = text_type::summaryShortDistancePlural,
                 .distanceUnits = key_distance_units::feet,
                 .plural = PluralForm::one},
                {{placeholder::Distance, L"1"}}),
            L"less than 1 foot");
  EXPECT_EQ(
      say({.stringId = text_type::summaryTimePlural, .timeUnits = key_time_units::hours, .plural = PluralForm::other},
          {{placeholder::Distance, L"2"}}),
      L"2 hours");
  // The key says which parts are there: without a time, the sentence that has only a distance is
  // chosen.
  EXPECT_EQ(say({.stringId = text_type::summaryManeuverDrive, .distance = presence::present, .time = presence::absent},
                {{placeholder::DistancePlaceholder, L"2 miles"}}),
            L"Drive 2 miles");
}

}  // namespace
}  // namespace kovu::travexor::directions::test
