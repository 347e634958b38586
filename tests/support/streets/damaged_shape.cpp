#include "tests/support/streets/damaged_shape.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace kovu::test {

void DamageStoredShape(const std::filesystem::path& database, std::string_view table, int64_t id) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) throw std::runtime_error("The database cannot be opened.");
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, sqlite3_close);
  // The spatial index's triggers call these; an empty shape leaves the index alone.
  const auto empty = [](sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int(context, 1); };
  const auto zero = [](sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_double(context, 0); };
  sqlite3_create_function(db, "ST_IsEmpty", 1, SQLITE_UTF8, nullptr, empty, nullptr, nullptr);
  for (const char* bound : {"ST_MinX", "ST_MaxX", "ST_MinY", "ST_MaxY"})
    sqlite3_create_function(db, bound, 1, SQLITE_UTF8, nullptr, zero, nullptr, nullptr);
  // The triggers take the row out of the index; it goes back with the bounds it had.
  const std::string name(table);
  const std::string index = "\"rtree_" + name + "_Shape\"";
  const std::string where = " WHERE id = " + std::to_string(id);
  const std::string sql = "CREATE TEMP TABLE kept AS SELECT * FROM " + index + where + "; UPDATE \"" + name +
                          "\" SET Shape = x'4750' WHERE OBJECTID = " + std::to_string(id) + "; DELETE FROM " + index +
                          where + "; INSERT INTO " + index + " SELECT * FROM kept; DROP TABLE kept;";
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
}

}  // namespace kovu::test
