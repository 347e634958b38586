#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace kovu::test {

/// How SQLite would answer `select` on the database in `file`: the details of its plan, one a line. The test fails if
/// the file cannot be opened or the query not planned.
inline std::string QueryPlan(const std::string& file, const std::string& select) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK) << file;
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, sqlite3_close);
  std::string plan;
  const auto collect = [](void* text, int, char** values, char**) {
    *static_cast<std::string*>(text) += std::string(values[3]) + "\n";
    return 0;
  };
  EXPECT_EQ(sqlite3_exec(db, ("EXPLAIN QUERY PLAN " + select).c_str(), collect, &plan, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  return plan;
}

}  // namespace kovu::test
