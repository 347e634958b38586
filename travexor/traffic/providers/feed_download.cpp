/*
 * Downloads one feed into a temporary file, unpacks it when it is gzip, and rewrites failures so
 * that they name the feed rather than a temporary path. `FetchFeed` runs the download, the empty
 * check and the unpacking in that order. It unpacks through `ReadFetchedFeed`, which callers can
 * use in the same way for their own reading of the result.
 */
#include "travexor/traffic/providers/feed_download.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/http/http_client.h"
#include "travexor/traffic/providers/gzip_file.h"
#include "travexor/traffic/providers/messages.h"

namespace kovu {
namespace {

/// The feed as messages name it: its address without the request's secrets, the password or the values of its query.
std::wstring FeedName(const TrafficFileRequest& request, std::wstring_view url) {
  std::vector<std::string> secrets{ToUtf8(request.credentials.password)};
  for (const std::wstring& secret : request.secrets) secrets.push_back(ToUtf8(secret));
  return FromUtf8(http::MaskQuery(http::MaskSecrets(ToUtf8(url), secrets)));
}

/// The download's reason with the full address it names, its secrets already masked, shown as `FeedName` shows it.
std::wstring WithoutQueryValues(const TrafficFileRequest& request, std::wstring_view url, const std::wstring& reason) {
  std::vector<std::string> secrets{ToUtf8(request.credentials.password)};
  for (const std::wstring& secret : request.secrets) secrets.push_back(ToUtf8(secret));
  // This must come out exactly as the download wrote the address into its reason, masks included,
  // or `ReplaceAll` finds nothing to replace. Only then are the query's values masked as well.
  const std::string full = http::MaskSecrets(ToUtf8(request.BuildUrl(url)), secrets);
  return ReplaceAll(reason, FromUtf8(full), FromUtf8(http::MaskQuery(full)));
}

}  // namespace

std::unique_ptr<TemporaryFile> FetchFeed(const TrafficFileRequest& request, std::wstring_view url,
                                         const std::filesystem::path& folder, std::wstring_view prefix,
                                         bool accept_gzip, GzipRule gzip) {
  auto download = std::make_unique<TemporaryFile>(CreateUniqueFile(folder, prefix, L".tmp"));
  try {
    DownloadTrafficFile(request, url, download->path(), accept_gzip);
  } catch (const HrException& failure) {
    const HRESULT code = failure.Code();
    // Both refusals of a sign-in become one code, without the download's own reason.
    if (code == kDownloadUnauthorized || code == kDownloadForbidden) {
      throw HrException(kTrafficSignInRefused, Message::TrafficSignInRefused);
    }
    if (code == E_NOTIMPL) throw;  // a transport that is not there yet says so itself
    // A cancelled download keeps its code, since `ProviderLoader::Load` promises E_ABORT for it.
    if (code == E_ABORT) throw;
    throw HrException(kTrafficStorageUnusable, std::wstring(Message::TrafficStorageUnusable) + L" " +
                                                   WithoutQueryValues(request, url, failure.GetErrorDescription()));
  }
  std::error_code error;
  // An empty answer is settled before the gzip check; otherwise a feed under `GzipRule::kRequired`
  // would fail as not compressed instead of giving no file.
  if (!std::filesystem::exists(download->path()) || std::filesystem::file_size(download->path(), error) == 0) {
    return nullptr;
  }
  if (!IsGzipFile(download->path())) {
    if (gzip == GzipRule::kWhenCompressed) return download;
    throw HrException(E_FAIL, L"The traffic feed " + FeedName(request, url) + L" is not compressed with gzip.");
  }
  auto plain = std::make_unique<TemporaryFile>(CreateUniqueFile(folder, prefix, L".tmp"));
  ReadFetchedFeed(request, url, download->path(), [&] { ExtractGzipFile(download->path(), plain->path()); });
  return plain;
}

void ReadFetchedFeed(const TrafficFileRequest& request, std::wstring_view url, const std::filesystem::path& file,
                     const std::function<void()>& read) {
  try {
    read();
  } catch (const HrException& failure) {
    const std::wstring& description = failure.GetErrorDescription();
    const std::wstring file_name = PathText(file);
    // The search works because messages such as those of `ExtractGzipFile` also write the path
    // with `PathText`. A failure that does not mention the file goes on unchanged; a renamed one
    // keeps its code.
    if (description.find(file_name) == std::wstring::npos) throw;
    throw HrException(failure.Code(), ReplaceAll(description, file_name, FeedName(request, url)));
  }
}

}  // namespace kovu
