/*
 * Supplies the New York streets to the benchmarks: one shared unpacked file, and named copies that
 * a benchmark may change.
 */
#include "bench/support/new_york.h"

#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/basics/test_data.h"

namespace kovu::bench {

namespace fs = std::filesystem;

fs::path NewYorkFile() {
  const fs::path file = fs::path(TRAVEXOR_BENCH_FOLDER) / "new-york.gpkg";
  if (fs::exists(file)) return file;
  if (test::TestData().empty()) throw std::runtime_error("The benchmarks need TRAVEXOR_TEST_DATA.");
  const fs::path packed = fs::path(TRAVEXOR_BENCH_FOLDER) / "new-york.gpkg.xz";
  fs::copy_file(test::TestData() / "streets/new-york.gpkg.xz", packed, fs::copy_options::overwrite_existing);
  // On success xz replaces the packed copy with new-york.gpkg, the file that the next call finds
  // at once.
  if (std::system(fmt::format("xz -d '{}'", packed.string()).c_str()) != 0) throw std::runtime_error("xz failed.");
  return file;
}

fs::path NewYorkCopy(std::string_view name) {
  const fs::path database = fs::path(TRAVEXOR_BENCH_FOLDER) / fmt::format("{}.lms", name);
  fs::remove_all(database);
  fs::create_directories(database);
  fs::copy_file(NewYorkFile(), database / "data.gpkg");
  // copy_file carries the permissions over, so a read-only source would give a copy that cannot be
  // written.
  fs::permissions(database / "data.gpkg", fs::perms::owner_write, fs::perm_options::add);
  return database;
}

fs::path NewYorkTemplate() { return test::TestData() / "streets/new-york.xml"; }

}  // namespace kovu::bench
