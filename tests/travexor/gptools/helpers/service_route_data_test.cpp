/*
 * Covers the route data archive of a service job, from its download to the copy of its directions
 * into local tables. The fixture's tests run a job against a local HTTPS server whose behaviour
 * they choose, then download the file it offers or check why that is refused. The other tests
 * build archives with Python's zipfile module and need no server. Many of them compare folder
 * contents before and after a call, because a refused download or archive must leave nothing on
 * disk.
 */
#include "travexor/gptools/helpers/service_route_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>

#include "platform/cartography/map.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/zip_archive.h"
#include "platform/http/http_client.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/streets/streets.h"
#include "tests/support/web/local_server.h"
#include "travexor/context/class_helper.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_directions.h"
#include "travexor/gptools/helpers/service_job.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;
using test::LocalServer;
using test::SelfSignedCertificate;

// The connection settings are stored under this key. The fixture overrides three of them while a
// test runs.
constexpr wchar_t kSettingsKey[] = L"Software\\KOVU\\Travexor\\RoutingServices";

HRESULT CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const HrException& error) {
    return error.Code();
  }
  return S_OK;
}

/// Every file below a folder, to show that nothing was added.
std::vector<fs::path> FilesBelow(const fs::path& folder) {
  // The listing includes folders as well as files. Directory iteration has no defined order, so
  // the paths are sorted to make two listings comparable with ==.
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(entry.path());
  std::ranges::sort(files);
  return files;
}

/// The data file output of an Echo job of the test service with `behaviour`, and the server that wrote it.
struct FinishedJob {
  // Kept with the output because the tests download the file through the same server object that
  // ran the job.
  Ref<gp::GPServer> server;
  // Stays empty if the job returns no output of type DataFile, so its address is worth checking
  // before use.
  gp::JobOutput data_file;
};

// Members are destroyed in reverse order: the settings are restored first, then the server goes,
// and last the certificate that it was started with.
class RouteDataOfAService : public testing::Test {
 protected:
  // Starts the server with the given behaviour, points the settings at it and runs the Echo task
  // to its end. The settings need the server's address, so the server has to be started first, and
  // they must be in place before the connection is read.
  FinishedJob Run(const std::string& behaviour) {
    server_.emplace("routing_service.py",
                    std::vector<std::string>{"--behaviour", behaviour, "--certificate", certificate_.certificate(),
                                             "--key", certificate_.key()});
    const std::wstring address = FromUtf8(server_->Address(true));
    settings_.emplace_back(kSettingsKey, L"PortalUrl", Json(address + L"/portal"));
    settings_.emplace_back(kSettingsKey, L"Token", Json(L"test-token"));
    // The server presents a self-signed certificate, which no certificate authority vouches for,
    // so the client has to be told to accept it.
    settings_.emplace_back(kSettingsKey, L"TrustedCertificates", Json(PathText(certificate_.certificate())));
    // Replaces sleeping with a function that returns at once, so that waiting for the job costs no
    // time. It ends with this method and does not cover the downloads that a test makes later.
    http::ScopedSleep no_waiting([](std::chrono::milliseconds) {});
    ServiceConnectionContext context(
        SolverKind::kRoute, {address + L"/server/services/Routing/NetworkAnalysis/GPServer", address + L"/portal"},
        nullptr, nullptr, nullptr);
    // The context carries the state between the steps: the task name goes in before the connection
    // is read, and the server and the job's results are taken out after the run.
    context.task_name = L"Echo";
    ReadVRPServiceConnection(context);
    EXPECT_EQ(RunServiceJob(context, {}, nullptr), S_OK);
    FinishedJob job{context.server, {}};
    // The loop does not stop at a match, so the last DataFile output would win if there were
    // several.
    for (const gp::JobOutput& output : context.job_results)
      if (output.data_type == L"DataFile") job.data_file = output;
    return job;
  }

  SelfSignedCertificate certificate_;
  std::optional<LocalServer> server_;
  // A list never moves its elements as it grows, so each setting stays where it was made until the
  // test ends.
  std::list<ScopedSetting> settings_;
};

TEST_F(RouteDataOfAService, AHostileArchiveIsRefusedBeforeAnythingIsWritten) {
  FinishedJob job = Run("hostile_zip");
  TemporaryFolder sentinel;
  // The archive lies one folder below the sentinel, so an entry that climbs out of its own folder
  // by one step would land where the listing below sees it.
  const fs::path archive = sentinel.path() / "private" / "RouteData.zip";
  fs::create_directory(archive.parent_path());
  job.server->Download(job.data_file.file_url, archive);
  // The temporary folder is shared with the rest of the machine and may already hold a file of
  // this name. The test therefore compares before with after and does not demand that it be
  // absent.
  const bool absolute_existed = fs::exists("/tmp/absolute.txt");
  EXPECT_EQ(CodeOf([&] { OpenRouteDataWorkspace(archive); }), E_INVALIDARG);
  // The archive and its folder are all that remains, so not even an empty extraction folder may be
  // left.
  EXPECT_EQ(FilesBelow(sentinel.path()), (std::vector<fs::path>{archive.parent_path(), archive}));
  EXPECT_EQ(fs::exists("/tmp/absolute.txt"), absolute_existed);
}

TEST_F(RouteDataOfAService, TheRouteClassKeepsTheDownloadedFile) {
  FinishedJob job = Run("old_version");
  // Stops the test early if the job gave no file; otherwise the download below would fail for an
  // unrelated reason.
  ASSERT_FALSE(job.data_file.file_url.empty());
  const test::TestNetwork town = test::Streets("A---B").Build();
  TemporaryFolder folder;
  const Ref<Workspace> data = CreateWorkspace(PathText(folder.path() / "layers.lms"));
  const auto map = Make<carto::Map>();
  const auto solver = Create<IRZSolver>(CLSID_RZRouteSolver);
  const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, town->Describe().get(), L"L");
  const Ref<IRZContext> context = CreateSolverContext(*solver, *data, *pattern, L"L");

  // Sized so that the route data is the last output. While that output is empty the call returns
  // null without an error, and the job's file is then put in its place through back().
  std::vector<gp::JobOutput> outputs(RouteDataOutputPosition(SolverKind::kRoute) + 1);
  EXPECT_EQ(DownloadAndSaveRouteData(*job.server, outputs, SolverKind::kRoute, *context), nullptr);
  outputs.back() = job.data_file;
  std::unique_ptr<DownloadedRouteData> downloaded =
      DownloadAndSaveRouteData(*job.server, outputs, SolverKind::kRoute, *context);
  ASSERT_TRUE(downloaded);
  EXPECT_EQ(downloaded->archive.filename(), "RouteData.zip");
  const Ref<Table> routes =
      As<Table>(Get(Get(context, &IRZContext::get_Classes), &INamedSet::get_ItemByName, L"Routes"));
  // The archive is read back from the Routes class into a second file and compared byte for byte
  // with the download, so it must be stored unchanged.
  const fs::path kept = folder.path() / "kept.zip";
  ASSERT_EQ(Make<RZClassHelper>()->GetRouteData(routes.get(), PathText(kept)), S_OK);
  EXPECT_EQ(ReadFile(kept), ReadFile(downloaded->archive));
  // After clearing, the same read must fail, which shows that the saved file is gone from the
  // class. The later call asks for another solver kind than the context was made for and is an
  // error.
  ClearSavedRouteData(SolverKind::kRoute, *context);
  EXPECT_NE(Make<RZClassHelper>()->GetRouteData(routes.get(), PathText(kept)), S_OK);
  EXPECT_EQ(CodeOf([&] { ClearSavedRouteData(SolverKind::kServiceArea, *context); }), E_UNEXPECTED);
}

TEST_F(RouteDataOfAService, AFileOnAnotherServerIsNotFetched) {
  FinishedJob job = Run("hostile_url");
  TemporaryFolder sentinel;
  // The refusal must come before the target is opened, or an empty RouteData.zip would be left in
  // the folder.
  EXPECT_EQ(CodeOf([&] { job.server->Download(job.data_file.file_url, sentinel.path() / "RouteData.zip"); }),
            E_ACCESSDENIED);
  EXPECT_TRUE(fs::is_empty(sentinel.path()));
}

TEST_F(RouteDataOfAService, AFileThatCannotBeWrittenIsToldWhy) {
  FinishedJob job = Run("old_version");
  TemporaryFolder folder;
  try {
    // The folder "missing" is never created and Download does not create it, so opening the target
    // fails with the system's own reason.
    job.server->Download(job.data_file.file_url, folder.path() / "missing" / "RouteData.zip");
    ADD_FAILURE() << "written";
  } catch (const HrException& error) {
    // The folder's path changes from run to run, so only the end of the description is compared:
    // the file name followed by the reason.
    EXPECT_THAT(error.GetErrorDescription(), testing::EndsWith(L"RouteData.zip: No such file or directory."));
  }
}

TEST_F(RouteDataOfAService, TheTokenIsNotShownWhereAFileAddressThatHoldsItCannotBeFetched) {
  FinishedJob job = Run("old_version");
  const std::wstring server = FromUtf8(server_->Address(true));
  TemporaryFolder folder;
  // A service may give the token back in the address of a file, on its own server, elsewhere or over http, or in an
  // address that is none.
  for (const std::wstring& url : {server + L"/files/none/RouteData.zip?token=test-token",
                                  std::wstring(L"https://elsewhere.invalid/files/RouteData.zip?token=test-token"),
                                  L"http://" + server.substr(8) + L"/files/x/RouteData.zip?token=test-token",
                                  L"https://user:test-token@" + server.substr(8) + L"/files/x/RouteData.zip",
                                  L"http://alice:s3cret@" + server.substr(8) + L"/files/x/RouteData.zip",
                                  server + L"/files/test-token /RouteData.zip"}) {
    try {
      job.server->Download(url, folder.path() / "RouteData.zip");
      ADD_FAILURE() << "fetched " << ToUtf8(url);
    } catch (const HrException& error) {
      // Both the token and the password of the address with a user name are looked for, whichever
      // address failed.
      for (const wchar_t* secret : {L"test-token", L"s3cret"})
        EXPECT_EQ(error.GetErrorDescription().find(secret), std::wstring::npos) << ToUtf8(error.GetErrorDescription());
      // Dropping the whole address would pass the check above, so the file name must survive to
      // keep the message useful.
      EXPECT_NE(error.GetErrorDescription().find(L"RouteData.zip"), std::wstring::npos) << "the file is still named";
    }
  }
}

TEST(ServiceRouteDataArchive, OpensTheFileDatabaseThatItHolds) {
  TemporaryFolder folder;
  CreateWorkspace(PathText(folder.path() / "Directions.lms"));
  // Python runs inside the folder so that the entries get names relative to it. The quotes keep a
  // path with spaces in one piece.
  const std::string zip = "cd '" + folder.path().string() + "' && python3 -m zipfile -c RouteData.zip Directions.lms";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  Ref<Workspace> workspace = OpenRouteDataWorkspace(folder.path() / "RouteData.zip");
  ASSERT_TRUE(workspace);
  EXPECT_EQ(ToPath(workspace->Path()).filename(), "Directions.lms");
  // A database without direction classes, as route data made without directions once was, opens; its directions
  // cannot be copied, and the copy says which class it lacks.
  Ref<Workspace> memory = CreateMemoryWorkspace(L"Layer");
  // The target tables exist, if without fields, so the error below can only be about the class
  // that the archive lacks.
  const Ref<Table> points = memory->CreateTable({.name = L"DirectionPoints", .fields = {}});
  const Ref<Table> lines = memory->CreateTable({.name = L"DirectionLines", .fields = {}});
  try {
    CopyDirectionResultToClasses(folder.path() / "RouteData.zip", *points, *lines, {});
    ADD_FAILURE() << "Directions were copied from a database without them";
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), E_UNEXPECTED);
    EXPECT_EQ(failure.GetErrorDescription(), L"The route data has no \"DirectionPoints\".");
  }
}

// What it extracted goes with the folder that it made for that, and a folder that was there keeps what it held.
TEST(ServiceRouteDataArchive, AnArchiveThatCannotBeOpenedLeavesNothingBehind) {
  TemporaryFolder folder;
  for (const char* name : {"One.lms", "Two.lms"}) CreateWorkspace(PathText(folder.path() / name));
  // The databases are removed once they are packed, so any .lms found later was extracted by the
  // call under test. Two of them in one archive leave open which one to use, and that is refused.
  const std::string zip =
      "cd '" + folder.path().string() + "' && python3 -m zipfile -c Both.zip One.lms Two.lms && rm -r One.lms Two.lms";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  WriteFile(folder.path() / "Text.zip", "no archive");
  // A zip file keeps its directory at the end, so the first 100 bytes hold the start of an entry
  // but no directory.
  WriteFile(folder.path() / "Cut.zip", ReadFile(folder.path() / "Both.zip").substr(0, 100));
  const fs::path kept = folder.path() / "Both_extracted" / "mine.txt";
  // The first pass runs without the folder Both_extracted and the second with it. The order
  // matters, since the folder stays once it is made; the listing is taken anew in each pass for
  // the same reason.
  for (const bool existed : {false, true}) {
    if (existed) {
      fs::create_directory(kept.parent_path());
      WriteFile(kept, "mine");
    }
    const std::vector<fs::path> before = FilesBelow(folder.path());
    for (const char* archive : {"Both.zip", "Text.zip", "Cut.zip"}) {
      EXPECT_NE(CodeOf([&] { OpenRouteDataWorkspace(folder.path() / archive); }), S_OK) << archive;
      EXPECT_EQ(FilesBelow(folder.path()), before) << archive << existed;
    }
  }
  EXPECT_EQ(ReadFile(kept), "mine");
}

TEST(ServiceRouteDataArchive, EachKindOfHostileEntryIsRefused) {
  // Python writes each archive: one harmless entry, then one that must not be extracted.
  for (const char* entry : {"zipfile.ZipInfo('../up.txt')", "zipfile.ZipInfo('/tmp/travexor-absolute.txt')",
                            "zipfile.ZipInfo('a/../../up.txt')", "zipfile.ZipInfo('C:/up.txt')",
                            "zipfile.ZipInfo('..\\\\up.txt')", "link()"}) {
    TemporaryFolder folder;
    const std::string script =
        "import zipfile\n"
        "def link():\n"
        "    info = zipfile.ZipInfo('x.lms/link'); info.create_system = 3; info.external_attr = 0o120777 << 16\n"
        "    return info\n"
        "with zipfile.ZipFile('hostile.zip', 'w') as z:\n"
        "    z.writestr('x.lms/harmless.txt', 'x')\n"
        "    z.writestr(" +
        std::string(entry) + ", '/')\n";
    WriteFile(folder.path() / "make.py", script);
    ASSERT_EQ(std::system(("cd '" + folder.path().string() + "' && python3 make.py").c_str()), 0) << entry;
    fs::create_directory(folder.path() / "out");
    EXPECT_EQ(CodeOf([&] { ExtractZip(folder.path() / "hostile.zip", folder.path() / "out"); }), E_INVALIDARG) << entry;
    // The harmless entry comes first in the archive, so an empty folder shows that it was not
    // extracted either.
    EXPECT_TRUE(fs::is_empty(folder.path() / "out")) << entry;
  }
  EXPECT_FALSE(fs::exists("/tmp/travexor-absolute.txt"));
}

TEST(ServiceRouteDataArchive, ItsDirectionsAreCopiedWithTheirRoutesKeyedAgain) {
  TemporaryFolder folder;
  Ref<Workspace> archive_data = CreateWorkspace(PathText(folder.path() / "Directions.lms"));
  auto integer = [](const wchar_t* name) { return Field{.name = name, .type = FieldType::kInteger}; };
  Ref<Table> archive_points =
      archive_data->CreateTable({.name = L"DirectionPoints", .fields = {integer(L"RouteID"), integer(L"Sequence")}});
  Ref<Table> archive_lines = archive_data->CreateTable(
      {.name = L"DirectionLines", .fields = {integer(L"RouteID"), integer(L"DirectionPointID")}});
  const int64_t first_point = archive_points->Insert({{L"RouteID", Variant(int32_t{40})}, {L"Sequence", Variant(1)}});
  const int64_t second_point = archive_points->Insert({{L"RouteID", Variant(int32_t{40})}, {L"Sequence", Variant(2)}});
  // Deleting the first point leaves one whose id is not the first, so a copy that assumed
  // numbering from the start would give itself away.
  archive_points->GetRow(first_point)->Delete();
  archive_lines->Insert({{L"RouteID", Variant(int32_t{40})}, {L"DirectionPointID", Variant(int32_t(second_point))}});
  // The test lets go of the tables before the workspace, and of both before Python reads the
  // database, so that nothing here still holds it open.
  archive_points = nullptr;
  archive_lines = nullptr;
  archive_data = nullptr;
  const std::string zip = "cd '" + folder.path().string() + "' && python3 -m zipfile -c RouteData.zip Directions.lms";
  ASSERT_EQ(std::system(zip.c_str()), 0);

  Ref<Workspace> memory = CreateMemoryWorkspace(L"Layer");
  Ref<Table> points =
      memory->CreateTable({.name = L"DirectionPoints", .fields = {integer(L"RouteID"), integer(L"Sequence")}});
  Ref<Table> lines =
      memory->CreateTable({.name = L"DirectionLines", .fields = {integer(L"RouteID"), integer(L"DirectionPointID")}});
  points->Insert({{L"Sequence", Variant(99)}});  // so that the copied point gets another ObjectID than in the archive
  // Route 40 becomes 3 in both classes. The line's point reference is not in this map; it must
  // follow the id that the point receives on insertion.
  CopyDirectionResultToClasses(folder.path() / "RouteData.zip", *points, *lines, {{40, 3}});
  std::vector<std::tuple<int64_t, int32_t, int32_t>> copied;
  for (Row& row : points->Search())
    copied.emplace_back(row.Id(), row.Int(row.FindField(L"RouteID")), row.Int(row.FindField(L"Sequence")));
  // The row with sequence 99 is still there, so directions are added to what the tables hold and
  // do not replace it. The copied point is the second row.
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(std::get<1>(copied[1]), 3);
  EXPECT_EQ(std::get<2>(copied[1]), 2);
  std::vector<std::pair<int32_t, int32_t>> copied_lines;
  for (Row& row : lines->Search())
    copied_lines.emplace_back(row.Int(row.FindField(L"RouteID")), row.Int(row.FindField(L"DirectionPointID")));
  // The expected point id is read from the copied row, not from the archive, where the same point
  // has another number.
  EXPECT_EQ(copied_lines,
            (std::vector<std::pair<int32_t, int32_t>>{{3, static_cast<int32_t>(std::get<0>(copied[1]))}}));
}

TEST(ServiceRouteDataArchive, DamagedArchivesAreRefused) {
  TemporaryFolder folder;
  CreateWorkspace(PathText(folder.path() / "Directions.lms"));
  const std::string zip = "cd '" + folder.path().string() + "' && python3 -m zipfile -c RouteData.zip Directions.lms";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  std::string bytes = ReadFile(folder.path() / "RouteData.zip");
  // The intact archive can be listed, so the refusals below are due to the damage done to it.
  ASSERT_FALSE(ListZip(folder.path() / "RouteData.zip").empty());
  // Both cuts lose the directory at the end of the file: one keeps half of the content, the other
  // is too short to hold even one entry.
  for (size_t cut : {bytes.size() / 2, size_t{10}}) {
    WriteFile(folder.path() / "cut.zip", bytes.substr(0, cut));
    EXPECT_EQ(CodeOf([&] { ExtractZip(folder.path() / "cut.zip", folder.path()); }), E_INVALIDARG) << cut;
  }
  std::string flipped = bytes;
  // XOR with a value other than zero is certain to change the byte, and the length stays the same,
  // so this damage cannot be noticed by size.
  flipped[bytes.size() / 3] = static_cast<char>(flipped[bytes.size() / 3] ^ 0x55);
  WriteFile(folder.path() / "flipped.zip", flipped);
  fs::create_directory(folder.path() / "out");
  EXPECT_EQ(CodeOf([&] { ExtractZip(folder.path() / "flipped.zip", folder.path() / "out"); }), E_INVALIDARG);
  // This archive is intact, so the refusal comes from the third argument, a limit of 10 that its
  // content exceeds.
  EXPECT_EQ(CodeOf([&] { ExtractZip(folder.path() / "RouteData.zip", folder.path() / "out", 10); }), E_INVALIDARG);
}

}  // namespace
}  // namespace kovu
