/*
 * Fetches the TomTom feeds of one region and converts them into local files, whose paths are added
 * to the caller's list. The sign-in is checked when a loader is built, before any download. Each
 * load then takes a new folder and goes through the feeds in turn: fetch to a temporary file,
 * convert, hand over the paths. The speed and the incident loader differ in the sign-in they
 * accept and in what is left of a feed that fails.
 */
#include "travexor/traffic/providers/tomtom_loader.h"

#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "travexor/traffic/providers/feed_download.h"
#include "travexor/traffic/providers/messages.h"
#include "travexor/traffic/providers/tomtom_flow_reader.h"

namespace kovu {

TomTomSpeedLoader::TomTomSpeedLoader(const TrafficCredentialTexts& credentials, TemporaryFolderProvider& folders)
    : key_(credentials.password), folders_(folders) {
  // Either one is enough. With a certificate, the password still becomes part of the URL, whatever
  // the user name.
  if (!EqualsNoCase(credentials.user_name, kTomTomKeyUserName) && credentials.client_certificate.empty()) {
    throw HrException(kTrafficSignInRefused, Message::TrafficSignInRefused);
  }
  // The key travels in the URL; no user name or password goes with the request.
  request_.credentials.client_certificate = credentials.client_certificate;
  if (!key_.empty()) request_.secrets.push_back(key_);
}

void TomTomSpeedLoader::Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files,
                             TrackCancel& cancel) {
  // The request outlives this call but the caller's cancel object may not, so it is set anew on
  // each load.
  request_.cancel = &cancel;
  const std::filesystem::path folder = folders_.CreateFolder();
  for (const TrafficFeedEntry& feed : region.feeds()) {
    // No separator is put between address and key: the feed's address must already end with one
    // where it is needed.
    const std::wstring url = feed.url + key_ + L"/content.proto";
    const std::unique_ptr<TemporaryFile> plain =
        FetchFeed(request_, url, folder, L"ta", true, GzipRule::kWhenCompressed);
    if (!plain) continue;
    SpeedFileWriter writer(folder);
    // A feed that fails midway still hands over the files written so far; the feeds after it are
    // not loaded.
    try {
      ReadFetchedFeed(request_, url, plain->path(), [&] { ConvertTomTomFlowFile(plain->path(), writer); });
    } catch (...) {
      // The writer's destructor closes its file; closing here could only replace the failure with another.
      files.insert(files.end(), writer.files().begin(), writer.files().end());
      throw;
    }
    // Closed before the paths are handed over: if closing throws, this feed adds none.
    writer.Close();
    files.insert(files.end(), writer.files().begin(), writer.files().end());
  }
}

TomTomIncidentLoader::TomTomIncidentLoader(const TrafficCredentialTexts& credentials, TemporaryFolderProvider& folders)
    : key_(credentials.password), folders_(folders) {
  if (!EqualsNoCase(credentials.user_name, kTomTomKeyUserName)) {
    throw HrException(kTrafficSignInRefused, Message::TrafficSignInRefused);
  }
  request_.credentials.client_certificate = credentials.client_certificate;
  if (!key_.empty()) request_.secrets.push_back(key_);
}

void TomTomIncidentLoader::Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files,
                                TrackCancel& cancel) {
  request_.cancel = &cancel;
  const std::filesystem::path folder = folders_.CreateFolder();
  for (const TrafficFeedEntry& feed : region.feeds()) {
    const std::wstring url = feed.url + key_ + L"/content.xml";
    const std::unique_ptr<TemporaryFile> plain =
        FetchFeed(request_, url, folder, L"ta", true, GzipRule::kWhenCompressed);
    if (!plain) continue;
    // The path is added only once the conversion has returned, so a failed feed adds nothing,
    // while the files of earlier feeds stay in the list.
    files.push_back(ConvertIncidents(folder, [&](IncidentFileWriter& output) {
      ReadFetchedFeed(request_, url, plain->path(), [&] { converter_.Convert(output, plain->path()); });
    }));
  }
}

// A refused sign-in is thrown here, not when the factory is built. The folder provider is held by
// reference and must outlive the loader.
std::unique_ptr<ProviderLoader> TomTomSpeedLoaderFactory::CreateLoader() {
  return std::make_unique<TomTomSpeedLoader>(credentials_, folders_);
}

}  // namespace kovu
