#include <gmock/gmock.h>

#include "platform/network/network_dataset.h"
#include "platform/store/edit_scope.h"
#include "tests/end_to_end/small_city.h"

namespace kovu::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using TurnTools = SmallCity;

/// Gives every street the object ID `shift` higher, and a stable ID beyond 32 bits that stays.
void RenumberStreets(const ProjectFolder& project, int64_t shift) {
  const Ref<Table> streets = OpenTable(project / "city.lms/Streets");
  std::vector<Ref<Row>> rows;
  for (const Row& row : streets->Search()) {
    const Ref<Row> copy = streets->CreateRowBuffer();
    copy->CopyValuesFrom(row);
    copy->SetId(row.Id() + shift);
    rows.push_back(copy);
  }
  EditScope edit(streets->GetWorkspace());
  streets->DeleteAllRows();
  for (const Ref<Row>& row : rows) streets->InsertKeepingId(*row);
  edit.Commit();
}

TEST_F(TurnTools, TurnsFollowRenumberedStreetsFromTheCommandLine) {
  {
    const Ref<Table> streets = OpenTable(project_ / "city.lms/Streets");
    streets->AddField({L"StableID", FieldType::kBigInteger});
    for (Row& street : streets->Update()) {
      street.Set(L"StableID", int64_t{9'000'000'000} + street.Id());
      street.Store();
    }
  }
  ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "city.xml", "city.lms/main");
  ASSERT_RUNS(project_, "PopulateAlternateIDFields", "city.lms/main/Streets_ND", "StableID");
  RenumberStreets(project_, 20);

  ASSERT_RUNS(project_, "UpdateByAlternateIDFields", "city.lms/main/Streets_ND", "StableID");
  const Ref<Row> turn = OpenTable(project_ / "city.lms/Turns")->Search()->Next();
  EXPECT_EQ(turn->Int(turn->FindField(L"Edge1FID")), 21);
  EXPECT_EQ(turn->Int(turn->FindField(L"Edge2FID")), 22);
  ASSERT_RUNS(project_, "UpdateByGeometry", "city.lms/main/Turns");
  const ProgramResult built = project_.Run({"BuildNetwork", "city.lms/main/Streets_ND"});
  ASSERT_EQ(built.status, 0) << built;
  EXPECT_THAT(built.err, Not(HasSubstr("030116")));
  EXPECT_EQ(OpenNetworkDataset(project_ / "city.lms/main/Streets_ND")->ElementCount(ElementType::kTurn), 1);
}

TEST_F(TurnTools, ACreatedTurnClassJoinsTheNetwork) {
  ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "city.xml", "city.lms/main");
  const ProgramResult created = project_.Run(
      {"CreateTurnFeatureClass", "city.lms/main", "MoreTurns", "in_network_dataset=city.lms/main/Streets_ND"});
  ASSERT_EQ(created.status, 0) << created;
  EXPECT_EQ(created.out, "out_turn_features=city.lms/main/MoreTurns\n");
  EXPECT_THAT(created.err, HasSubstr("WARNING 030384: The turns are a source of the network \"Streets_ND\" now"));
  EXPECT_NE(OpenNetworkDataset(project_ / "city.lms/main/Streets_ND")->schema().FindSource(L"MoreTurns"), nullptr);
  EXPECT_EQ(project_.Run({"CreateTurnFeatureClass", "city.lms/main", "MoreTurns"}).status, 1);

  // Not even --overwrite replaces a class of the network: the network would lose its turns. Without it, the refusal
  // says the same, and does not send the user to --overwrite.
  const int64_t turns = OpenTable(project_ / "city.lms/Turns")->RowCount();
  ASSERT_GT(turns, 0);
  for (const bool overwrite : {false, true}) {
    std::vector<std::string> arguments{"CreateTurnFeatureClass", "city.lms/main", "Turns"};
    if (overwrite) arguments.insert(arguments.begin(), "--overwrite");
    const ProgramResult replaced = project_.Run(arguments);
    EXPECT_EQ(replaced.status, 1);
    EXPECT_THAT(replaced.err,
                HasSubstr("\"Turns\" is a source of the network \"Streets_ND\", which no output replaces."));
    EXPECT_THAT(replaced.err, Not(HasSubstr("as --overwrite allows")));
  }
  EXPECT_EQ(OpenTable(project_ / "city.lms/Turns")->RowCount(), turns);

  // Nor a feature dataset, which would go with the network and its streets.
  for (const bool overwrite : {false, true}) {
    std::vector<std::string> arguments{"CreateTurnFeatureClass", "city.lms", "main"};
    if (overwrite) arguments.insert(arguments.begin(), "--overwrite");
    const ProgramResult over_dataset = project_.Run(arguments);
    EXPECT_EQ(over_dataset.status, 1);
    EXPECT_THAT(over_dataset.err, HasSubstr("which is no table and which no output replaces"));
    EXPECT_THAT(over_dataset.err, Not(HasSubstr("as --overwrite allows")));
  }
  EXPECT_NE(OpenNetworkDataset(project_ / "city.lms/main/Streets_ND")->schema().FindSource(L"MoreTurns"), nullptr);
  EXPECT_GT(OpenTable(project_ / "city.lms/Streets")->RowCount(), 0);
}

// The name of the new class is a name, not a path: it cannot lead out of the output location, into the database's root
// or into another database.
TEST_F(TurnTools, AClassNameThatIsAPathIsRefused) {
  CreateDatabase("other.lms");
  for (const char* given : {"../Loose", "../../other.lms/Far", "a/b", "a\\b"}) {
    const ProgramResult refused = project_.Run({"CreateTurnFeatureClass", "city.lms/main", given});
    EXPECT_EQ(refused.status, 1) << given << refused;
    EXPECT_THAT(refused.err, HasSubstr("is not a valid name for a dataset.")) << given;
  }
  EXPECT_FALSE(OpenWorkspace(project_ / "city.lms")->Contains(L"Loose"));
  EXPECT_FALSE(OpenWorkspace(project_ / "other.lms")->Contains(L"Far"));
}

// A coordinate system that cannot be read is told as the value of its parameter, before anything is made.
TEST_F(TurnTools, AnUnknownCoordinateSystemIsAnInvalidValueOfItsParameter) {
  for (const char* given : {"spatial_reference=EPSG:99999", "spatial_reference=nowhere"}) {
    const ProgramResult refused = project_.Run({"CreateTurnFeatureClass", "city.lms", "NewTurns", given});
    EXPECT_EQ(refused.status, 1) << given;
    EXPECT_THAT(refused.err, HasSubstr("ERROR 000840: spatial_reference: ")) << given;
    EXPECT_FALSE(OpenWorkspace(project_ / "city.lms")->Contains(L"NewTurns")) << given;
  }
  EXPECT_EQ(project_.Run({"CreateTurnFeatureClass", "city.lms", "NewTurns", "spatial_reference=EPSG:4326"}).status, 0);
}

}  // namespace
}  // namespace kovu::test
