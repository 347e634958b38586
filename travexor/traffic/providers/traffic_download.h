#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kovu {

class TrackCancel;

/// The user's sign-in for a vendor: held in memory only, never written to a file or a message.
struct TrafficCredentialTexts {
  std::wstring user_name;
  std::wstring password;
  std::wstring client_certificate;  ///< The path of a PEM file; empty for none.
};

/// What a loader asks of one vendor download besides its address.
struct TrafficFileRequest {
  /// Appended to the URL in this order, as they stand: "name=value", or "name" for an empty value.
  std::vector<std::pair<std::wstring, std::wstring>> parameters;
  TrafficCredentialTexts credentials;
  std::wstring referer;
  /// Texts that must not appear in any error or log, such as a key that travels in the URL.
  std::vector<std::wstring> secrets;
  /// How long the whole download may take, from resolving the host to the last byte.
  std::chrono::seconds time_out{300};
  /// Stops the download within a moment once it asks to, and the download then fails with E_ABORT; null for none.
  TrackCancel* cancel = nullptr;

  std::wstring BuildUrl(std::wstring_view url) const;
};

/// Downloads one vendor file into `destination`, asking for gzip content encoding when told to, within the request's
/// time-out. Leaves the file whole, or fails and leaves none: 0x8004530D for a URL that is no http or https URL,
/// 0x80045302 when the server refuses the credentials and 0x80045303 when it refuses the file, E_ABORT when the
/// request's cancel stopped it, E_FAIL otherwise, with the reason. With a client certificate the body of any status is
/// kept, and only a failed transfer fails.
void DownloadTrafficFile(const TrafficFileRequest& request, std::wstring_view url,
                         const std::filesystem::path& destination, bool accept_gzip);

}  // namespace kovu
