#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "tests/support/basics/failures.h"

namespace kovu::test {

using Ids = std::vector<int64_t>;
using ::testing::HasSubstr;

class InFolder : public ::testing::Test {
 protected:
  std::wstring PathOf(std::wstring_view name) const { return PathText(folder_.path()) + L"/" + std::wstring(name); }
  std::string FileOf(std::wstring_view name) const { return ToUtf8(PathOf(name)); }

  TemporaryFolder folder_;
};

inline Ref<SpatialReference> Utm() { return SpatialReference::FromCode(32632); }

/// Points with a name and a rank. The ID is not the first field.
inline TableDefinition Stops(std::wstring name = L"Stops") {
  return {std::move(name),
          {MakeShapeField({GeometryType::kPoint, Utm()}), MakeIdField(), {L"Name", FieldType::kString, 20}, {L"Rank"}}};
}

/// Row n lies at (n, n), is named "Sn" and has rank n % 3.
inline Ref<Table> Filled(Ref<Table> table, int count) {
  InsertCursor rows(*table);
  for (int n = 1; n <= count; ++n) {
    rows.buffer().SetShape(MakePoint({1.0 * n, 1.0 * n}));
    rows.buffer().Set(L"Name", Format(L"S{}", n));
    rows.buffer().Set(L"Rank", n % 3);
    rows.Insert();
  }
  rows.Flush();
  return table;
}

/// What a shell command prints; the test fails if the command does.
inline std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  for (int c; (c = std::fgetc(pipe)) != EOF;) text += static_cast<char>(c);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << text;
  return text;
}

}  // namespace kovu::test
