#include <csignal>
#include <memory>

#include "platform/store/geopackage/sqlite.h"
#include "tests/platform/store/fixtures.h"

namespace kovu::test {
namespace {

using sqlite::Connection;

/// Rows of 1,500 letters, each row's own, so that a page that reaches the file late or not at all shows.
class GatheredLog : public InFolder {
 protected:
  std::string File() const { return FileOf(L"log.gpkg"); }

  std::unique_ptr<Connection> Open(Connection::Mode mode = Connection::Mode::kOpen) const {
    auto db = std::make_unique<Connection>(File(), mode);
    db->TryWriteAheadLog();
    // Every commit stays in the log unless a test copies it into the file.
    db->RunScript("PRAGMA wal_autocheckpoint = 0");
    return db;
  }

  static void Insert(Connection& db, int first, int count, char letter_base = 'A') {
    db.Run(
        "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO t SELECT i, replace(hex(zeroblob(1500)), '00', char(? + i % 26)) FROM n",
        first, first + count - 1, int{letter_base});
  }

  /// The rows, or -1 if any of them is not what Insert wrote.
  static int64_t SoundRows(Connection& db, char letter_base = 'A') {
    const int64_t wrong =
        db.QueryInt("SELECT count(*) FROM t WHERE data IS NOT replace(hex(zeroblob(1500)), '00', char(? + id % 26))",
                    int{letter_base});
    sqlite::Statement check = db.Query("PRAGMA integrity_check");
    EXPECT_TRUE(check.Step() && check.Bytes(0) == "ok");
    check.Reset();
    return wrong == 0 ? db.QueryInt("SELECT count(*) FROM t") : -1;
  }

  void SetUp() override {
    Open(Connection::Mode::kCreate)->RunScript("CREATE TABLE t (id INTEGER PRIMARY KEY, data TEXT)");
  }
};

TEST_F(GatheredLog, AnotherConnectionReadsEachCommitFromTheLog) {
  const auto writer = Open();
  const auto reader = Open();
  EXPECT_EQ(SoundRows(*reader), 0);
  for (const int round : {0, 1, 2}) {
    writer->RunScript("BEGIN");
    Insert(*writer, round * 3'000 + 1, 3'000);
    writer->RunScript("COMMIT");
    EXPECT_EQ(SoundRows(*reader), (round + 1) * 3'000) << round;
    // The next commit writes the log from its start again, over frames that the file already holds.
    if (round == 1) writer->RunScript("PRAGMA wal_checkpoint(RESTART)");
  }
}

TEST_F(GatheredLog, AKillAfterTheCommitKeepsItAndLosesWhatFollowed) {
  const auto commit_and_die = [&] {
    const auto db = Open();
    db->RunScript("BEGIN");
    Insert(*db, 1, 4'000);
    db->RunScript("COMMIT; BEGIN");
    Insert(*db, 4'001, 4'000);
    raise(SIGKILL);
  };
  EXPECT_EXIT(commit_and_die(), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(SoundRows(*Open()), 4'000);
}

TEST_F(GatheredLog, PagesThatSpillIntoTheLogReadBackChangeAgainAndRollBack) {
  const auto writer = Open();
  // A cache of ten pages puts most of a transaction into the log before its commit.
  writer->RunScript("PRAGMA cache_size = 10; BEGIN");
  Insert(*writer, 1, 3'000, 'a');
  EXPECT_EQ(SoundRows(*writer, 'a'), 3'000);
  writer->RunScript("ROLLBACK; BEGIN");
  Insert(*writer, 1, 2'000, 'a');
  // Pages already in the log are written again where they lie, and the commit then rewrites the frames' checksums.
  writer->Run("UPDATE t SET data = replace(hex(zeroblob(1500)), '00', char(65 + id % 26))");
  writer->RunScript("COMMIT");
  EXPECT_EQ(SoundRows(*Open()), 2'000);
}

}  // namespace
}  // namespace kovu::test
