/*
 * Checks that a stored graph is refused when its bytes, its indices or its file are not what they
 * should be, and that the error says what to do. The first tests encode and decode a graph in
 * memory, where a changed bit, a cut or a bad index must be noticed. The others build a network in
 * a temporary folder, spoil its graph file on disk and open the dataset again by its path. Opening
 * succeeds even then; the error comes when a forward star is asked for.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "platform/framework/files.h"
#include "platform/network/graph_format.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/nobody.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/test_network.h"

namespace kovu::test {
namespace {

// The fixed seed gives the same map on each call. Traffic is on so that the arrays for it have
// entries to spoil.
TestNetwork SmallNetwork(Ref<Workspace> workspace = nullptr) {
  std::mt19937 random(1);
  return TestNetwork(RandomStreetMap(random, {.columns = 3, .rows = 3, .traffic = true}), workspace);
}

TEST(GraphFile, EveryChangedByteAndEveryCutIsNoticed) {
  std::vector<std::byte> bytes = EncodeGraph(SmallNetwork()->graph());
  ASSERT_NO_THROW(DecodeGraph(bytes));
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Cuts run from no bytes at all to one byte short of the whole.
    ASSERT_THROW(DecodeGraph(std::span(bytes).first(i)), HrException) << i;
    // The bit to flip moves with the index, so byte 9 has bit 1 changed. The same flip below
    // restores the byte before the next round.
    bytes[i] ^= std::byte{1} << i % 8;
    ASSERT_THROW(DecodeGraph(bytes), HrException) << i;
    bytes[i] ^= std::byte{1} << i % 8;
  }
}

TEST(GraphFile, AnIndexOutOfRangeIsNoticedDespiteAGoodChecksum) {
  const TestNetwork town = SmallNetwork();
  using G = GraphArrays;
  for (const auto member : {&G::first_arc, &G::junctions_by_feature, &G::head, &G::opposite, &G::arc_edge,
                            &G::along_arc, &G::first_turn_arc, &G::turn_arcs, &G::arc_traffic, &G::day_profiles}) {
    GraphArrays arrays = town->graph();
    std::vector<uint32_t> changed((arrays.*member).begin(), (arrays.*member).end());
    // Encoding computes a new checksum over the changed array, so only the range checks can catch
    // the 1000. at() also throws should an array have fewer than two entries.
    changed.at(1) = 1000;
    arrays.*member = changed;
    EXPECT_FAILS(kGraphFileDamaged, DecodeGraph(EncodeGraph(arrays)));
  }
}

TEST(GraphFile, ADamagedFileSaysToRebuildAndRebuildingMendsIt) {
  const TemporaryFolder folder;
  const std::filesystem::path database = folder.path() / "town.lms";
  // The network itself is let go at the end of this statement; only its path is kept, so the
  // rounds below read from disk.
  const std::wstring path = SmallNetwork(CreateWorkspace(PathText(database)))->CatalogPath();
  // Listed afresh on each call, since the rebuild in each round writes a graph file and must leave
  // exactly one.
  const auto graph_files = [&] {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(database)) {
      if (entry.path().extension() == ".graph") files.push_back(entry.path());
    }
    return files;
  };
  for (const int size : {1000, 0, -1}) {
    ASSERT_EQ(graph_files().size(), 1u);
    // A size below 0 removes the file. The cast to void gives both branches the same type, as
    // resize_file returns nothing.
    size < 0 ? void(std::filesystem::remove(graph_files()[0])) : std::filesystem::resize_file(graph_files()[0], size);
    const Ref<NetworkDataset> network = OpenNetworkDataset(path);
    EXPECT_EQ(network->Describe()->travel_modes.size(), 3u) << "the description needs no graph";
    EXPECT_THAT(OutcomeOf([&] { network->CreateForwardStar(); }).description,
                testing::HasSubstr("Rebuild the network dataset."));
    network->Build();
    EXPECT_GT(network->ElementCount(ElementType::kEdge), 0);
  }
}

TEST(GraphFile, AGraphFileOfAnotherBuildOrNoRegularFileIsRefused) {
  const TemporaryFolder folder;
  const auto graph_file = [&](const std::filesystem::path& database) {
    for (const auto& entry : std::filesystem::directory_iterator(database)) {
      if (entry.path().extension() == ".graph") return entry.path();
    }
    throw std::runtime_error("no graph file");
  };
  const std::wstring path = SmallNetwork(CreateWorkspace(PathText(folder.path() / "town.lms")))->CatalogPath();
  std::mt19937 random(7);
  const TestNetwork other(RandomStreetMap(random, {.columns = 4, .rows = 2}),
                          CreateWorkspace(PathText(folder.path() / "other.lms")));
  const std::filesystem::path own = graph_file(folder.path() / "town.lms");
  // The copy is whole and its checksum good, so only the build it belongs to can give it away.
  std::filesystem::copy_file(graph_file(folder.path() / "other.lms"), own,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_THAT(OutcomeOf([&] { OpenNetworkDataset(path)->CreateForwardStar(); }).description,
              testing::HasSubstr("from another build of a network. Rebuild the network dataset."));

  std::filesystem::remove(own);
  // A plain open of a pipe for reading waits until something opens it for writing, so a reader
  // that did not look at the kind of file first would hang here.
  ASSERT_EQ(mkfifo(own.c_str(), 0600), 0);
  EXPECT_THAT(OutcomeOf([&] { OpenNetworkDataset(path)->CreateForwardStar(); }).description,
              testing::HasSubstr("Rebuild the network dataset."));
  // A file that is not there is told apart from one that is damaged.
  std::filesystem::remove(own);
  EXPECT_THAT(OutcomeOf([&] { OpenNetworkDataset(path)->CreateForwardStar(); }).description,
              testing::HasSubstr("cannot be read: No such file or directory. Rebuild the network dataset."));
}

// One that the user may not read, as in a folder of someone else's, says so; a build would not mend it.
TEST(GraphFile, AGraphFileThatMayNotBeReadSaysWhyAndNotToRebuild) {
  const TemporaryFolder folder;
  const std::filesystem::path database = folder.path() / "town.lms";
  const std::wstring path = SmallNetwork(CreateWorkspace(PathText(database)))->CatalogPath();
  std::filesystem::path graph;
  for (const auto& entry : std::filesystem::directory_iterator(database)) {
    // The other files and the folders are opened to everyone, so that the graph file alone can
    // cause the refusal.
    std::filesystem::permissions(entry.path(), std::filesystem::perms(0644));
    if (entry.path().extension() == ".graph") graph = entry.path();
  }
  ASSERT_FALSE(graph.empty());
  for (const auto& open : {folder.path(), database}) std::filesystem::permissions(open, std::filesystem::perms(0755));
  // No rights at all, so that an owner who is not the superuser may not read it either.
  std::filesystem::permissions(graph, std::filesystem::perms::none);
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto open_as_nobody = [&] {
    BecomeNobody();
    const std::string said = OutcomeOf([&] { OpenNetworkDataset(path)->CreateForwardStar(); }).description;
    std::fputs(said.c_str(), stderr);
    // Nothing may follow the reason, so advice to rebuild would fail the match. _exit ends the
    // child without running destructors or exit handlers, so the folder stays for the parent.
    _exit(said.ends_with("\"" + graph.string() + "\" cannot be read: Permission denied.") ? 0 : 1);
  };
  EXPECT_EXIT(open_as_nobody(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kovu::test
