#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "travexor/traffic/providers/temporary_folders.h"
#include "travexor/traffic/providers/traffic_download.h"

namespace kovu {

/// Whether a vendor sends its files compressed with gzip always, or only sometimes.
enum class GzipRule { kRequired, kWhenCompressed };

/// Downloads one feed into the folder and unpacks it: the plain file, removed when the result goes, or none when the
/// server sent nothing. A refused sign-in fails with 0x80045001, any other failed download with 0x80045002; a file
/// that must be compressed and is not, or a damaged one, with E_FAIL, naming the feed as ReadFetchedFeed does.
std::unique_ptr<TemporaryFile> FetchFeed(const TrafficFileRequest& request, std::wstring_view url,
                                         const std::filesystem::path& folder, std::wstring_view prefix,
                                         bool accept_gzip, GzipRule gzip);

/// Runs `read` over `file`, which FetchFeed gave for `url`. A failure names the feed by its address, its secrets
/// masked, where it named the file: the file is a temporary one, gone by the time anybody reads the message.
void ReadFetchedFeed(const TrafficFileRequest& request, std::wstring_view url, const std::filesystem::path& file,
                     const std::function<void()>& read);

}  // namespace kovu
