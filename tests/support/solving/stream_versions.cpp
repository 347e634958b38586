/*
 * Saves a solver at the first document of each stream version that is written, loads it back and
 * checks what came through. A row's place in the table is its version number, which the loop
 * counts up as it goes. MakeUnusual and ExpectCommonPart belong together: a value set in the one
 * is looked for in the other, and is expected back from the common part's version that first held
 * it.
 */
#include "tests/support/solving/stream_versions.h"

#include <gtest/gtest.h>

#include "platform/framework/object_stream.h"

namespace kovu::test {
namespace {

/// The common part's versions that first held each setting of the definition.
enum : int16_t { kWithResetOnBind = 1, kWithPrecision = 3, kWithTravelMode = 4, kWithOverrides = 5 };

constexpr int32_t kUnusualBuildHash = -77;

void MakeUnusual(SolverDefinition& definition) {
  definition.impedance = L"Minutes";
  definition.hierarchy.reset_ranges_on_bind = false;
  definition.output_precision = 2.5;
  definition.output_precision_units = Units::kFeet;
  definition.network_build_hash = kUnusualBuildHash;
  definition.overrides = PropertySet::Of({{L"ThreadCount", 2}});
}

void ExpectCommonPart(int16_t common, const SolverDefinition& read) {
  EXPECT_EQ(read.impedance, L"Minutes");
  // The comparison works both ways, so a stream too old for a setting must give back something
  // else: at common part 0 the flag is expected to be true, and from 1 on the false that
  // MakeUnusual set.
  EXPECT_EQ(read.hierarchy.reset_ranges_on_bind, common < kWithResetOnBind);
  EXPECT_EQ(read.output_precision == Variant(2.5) && read.output_precision_units == Units::kFeet,
            common >= kWithPrecision);
  EXPECT_EQ(read.network_build_hash == kUnusualBuildHash, common >= kWithTravelMode);
  EXPECT_EQ(read.overrides && read.overrides->GetProperty(L"ThreadCount") == Variant(2), common >= kWithOverrides);
}

/// The version that `solver` writes for `document`, or kNotSaved.
int16_t SavedVersion(const PersistentSolver& solver, DocumentVersion document) {
  ObjectStream stream(document);
  solver.Save(stream);
  if (stream.Data().empty()) return kNotSaved;
  return ObjectStream(stream.Data(), document).Read<int16_t>();
}

}  // namespace

void ExpectEveryStreamVersionKeepsWhatItHolds(const Ref<PersistentSolver>& solver, const OwnSettingsCheck& expect_own,
                                              std::initializer_list<size_t> saved_sizes) {
  MakeUnusual(solver->definition());
  const size_t* saved_size = saved_sizes.begin();
  int16_t version = 0;
  int16_t last_written = kNotSaved;
  for (const SolverStreamVersion& row : solver->traits().stream_versions) {
    SCOPED_TRACE(testing::Message() << "stream version " << version);
    if (row.written_from != SolverStreamVersion::kReadOnly) {
      EXPECT_EQ(SavedVersion(*solver, row.written_from), version);
      // If version 0 is read-only, version 1 is written from document 10 and version 2 from 12,
      // then document 11 must still give 1, and document 9 kNotSaved.
      EXPECT_EQ(SavedVersion(*solver, row.written_from - 1), last_written);
      const Bytes bytes = SaveObject(solver, row.written_from);
      if (saved_size == saved_sizes.end()) {
        // The failure names the size found and the loop goes on, so one run reports the later rows
        // too.
        ADD_FAILURE() << "No saved size for document " << row.written_from << ": " << bytes.size();
      } else {
        EXPECT_EQ(bytes.size(), *saved_size++) << "document " << row.written_from;
      }
      ObjectStream stream(bytes, row.written_from);
      const auto loaded = Require<PersistentSolver>(stream.ReadObject());
      EXPECT_EQ(stream.Remaining(), 0U);
      EXPECT_FALSE(loaded->IsDirty());
      ExpectCommonPart(row.common, loaded->definition());
      expect_own(version, row, *loaded);
      last_written = version;
    }
    // Read-only rows count as well, or the versions after them would be off by one.
    ++version;
  }
  EXPECT_EQ(last_written, version - 1) << "The current version is not written.";
  EXPECT_EQ(saved_size, saved_sizes.end());
}

}  // namespace kovu::test
