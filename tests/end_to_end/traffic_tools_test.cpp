/*
 * Runs the traffic tools as separate programs and checks what they print, how they end and what
 * they leave on disk. A test first writes a providers file, then a settings file that names it,
 * and puts the path of the settings into TRAVEXOR_SETTINGS before it starts the program. The
 * variable belongs to the whole test process, so it is unset again before another test can see it.
 * One group of tests fails quickly on a refused argument or an unreachable feed, and the last one
 * interrupts a download that a local server holds open.
 */
#include <gmock/gmock.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/program/program.h"
#include "tests/support/web/local_server.h"

namespace kovu::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

/// A project whose settings name a providers file of one TomTom region for both tools, on a server that answers
/// nothing, and an empty database for the incidents.
class TrafficTools : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(project_.path() / "providers.xml", R"(<TrafficProviders>
        <UpdateTrafficData><provider name="TomTom" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}">
          <region name="East"><feed url="https://127.0.0.1:1/tomtom/east/"/></region></provider></UpdateTrafficData>
        <UpdateTrafficIncidents><provider name="TomTom" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}">
          <region name="East"><feed url="https://127.0.0.1:1/tomtom/east/"/></region></provider></UpdateTrafficIncidents>
      </TrafficProviders>)");
    WriteFile(project_.path() / "settings.json",
              R"({"Software": {"KOVU": {"Travexor": {"Traffic": {"ProvidersFile": ")" +
                  ToUtf8(project_ / "providers.xml") + R"("}}}}})");
    setenv("TRAVEXOR_SETTINGS", ToUtf8(project_ / "settings.json").c_str(), 1);
    CreateWorkspace(project_ / "traffic.lms");
    // The folder exists before a run so that is_empty can look into it afterwards, as it throws
    // for a path that does not exist.
    std::filesystem::create_directory(project_.path() / "live");
  }
  void TearDown() override { unsetenv("TRAVEXOR_SETTINGS"); }

  ProjectFolder project_;
};

TEST_F(TrafficTools, AreListedAndRunFromTheCommandLineWithoutShowingTheKey) {
  const ProgramResult tools = project_.Run({"tools"});
  // Both are tools of the server's toolset.
  const std::string server = tools.out.substr(tools.out.find("\nServer\n"));
  // The text is cut between the two headings, so a tool listed under another toolset fails. The
  // line break and indent before a name and the space after it make the whole name match at the
  // start of its line.
  EXPECT_THAT(server.substr(0, server.find("\nTurn Feature Class\n")),
              AllOf(HasSubstr("\n  UpdateTrafficData "), HasSubstr("\n  UpdateTrafficIncidents ")));

  // A user name other than APIKEY is refused before anything is downloaded.
  const ProgramResult refused =
      project_.Run({"UpdateTrafficIncidents", "TomTom", "someone", "K3Y-SECRET", "East", "traffic.lms", "Incidents"});
  EXPECT_THAT(refused.err, HasSubstr("ERROR 030102"));
  EXPECT_FALSE(FindCatalogItem(project_ / "traffic.lms/Incidents").has_value());

  // This user name is accepted, so the run gets as far as the download and ends with another error
  // than the refusal above.
  const ProgramResult unreachable =
      project_.Run({"UpdateTrafficData", "TomTom", "APIKEY", "K3Y-SECRET", "East", "live", "5", "60", "NO_COMPRESS"});
  EXPECT_NE(unreachable.status, 0);
  EXPECT_THAT(unreachable.err, HasSubstr("ERROR 030103"));
  EXPECT_TRUE(std::filesystem::is_empty(project_.path() / "live"));
  // A failure that no region reported is told beside the error, which points to it and not to the regions.
  const ProgramResult negative = project_.Run({"UpdateTrafficData", "TomTom", "APIKEY", "K3Y-SECRET", "East", "live",
                                               "expected_update_interval=-5", "prediction_cutoff=60", "NO_COMPRESS"});
  EXPECT_NE(negative.status, 0);
  EXPECT_THAT(negative.err, HasSubstr("cannot be negative"));
  EXPECT_THAT(negative.err, HasSubstr("ERROR 030103: The traffic data was not updated. The other messages tell why."));
  // The key was an argument of both runs, and neither output stream may repeat it.
  for (const ProgramResult* run : {&refused, &unreachable}) {
    EXPECT_THAT(run->out + run->err, Not(HasSubstr("K3Y-SECRET")));
  }
}

// The vendor's server holds its answer for a minute, and the program waits for the download when Ctrl-C comes.
TEST(TrafficDownloads, CtrlCDuringADownloadEndsTheRunAtOnceAndWritesNothing) {
  // The server is destroyed before the folder and the certificate, whose paths it was given,
  // because locals go in reverse order of their declaration.
  const SelfSignedCertificate certificate;
  const ProjectFolder project;
  const LocalServer server("traffic_feeds.py",
                           {"--folder", project.path().string(), "--user", "analyst", "--password", "s3cret",
                            "--certificate", certificate.certificate().string(), "--key", certificate.key().string()});
  WriteFile(project.path() / "providers.xml", R"(<TrafficProviders><UpdateTrafficData>
        <provider name="Navteq" clsid="{1D73B9B2-EEEE-4A3F-9919-5E90C9CABA39}"><region name="North"><feed url=")" +
                                                  server.Address(true) + R"(/ver3.2/north.xml.gz?hold=60"/></region>
        </provider></UpdateTrafficData></TrafficProviders>)");
  // The certificate is self-signed, so the settings name it as trusted. Otherwise the connection
  // could fail at once, and there would be no waiting download to interrupt.
  WriteFile(project.path() / "settings.json", R"({"Software": {"KOVU": {"Travexor": {"Traffic": {"ProvidersFile": ")" +
                                                  ToUtf8(project / "providers.xml") + R"(", "TrustedCertificates": ")" +
                                                  certificate.certificate().string() + R"("}}}}})");
  setenv("TRAVEXOR_SETTINGS", ToUtf8(project / "settings.json").c_str(), 1);
  std::filesystem::create_directory(project.path() / "live");

  RunningProgram update(
      project.path(), {"UpdateTrafficData", "Navteq", "analyst", "s3cret", "North", "live", "5", "60", "NO_COMPRESS"});
  // A SIGINT that came before the program handles it would end the process by default, without the
  // message that is checked below.
  update.AwaitInterruptHandler();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // until the download waits for the answer
  // The clock starts just before the signal, so neither the start of the program nor the pause
  // above counts.
  const auto start = std::chrono::steady_clock::now();
  kill(update.pid(), SIGINT);
  const ProgramResult result = update.Wait();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  unsetenv("TRAVEXOR_SETTINGS");
  // The process has to end by the signal itself, not with an exit code, and still have written its
  // message first.
  EXPECT_EQ(result.signal, SIGINT) << result;
  EXPECT_THAT(result.err, HasSubstr("Cancelled function"));
  // A cancelled run is not to be reported as a failure of the region it was downloading.
  EXPECT_THAT(result.err, Not(HasSubstr("North")));
  // The server answers after 60 seconds, so a run that waited for the answer would take far longer
  // than these 20.
  EXPECT_LT(took.count(), 20) << "within the server's hold";
  EXPECT_TRUE(std::filesystem::is_empty(project.path() / "live"));
}

}  // namespace
}  // namespace kovu::test
