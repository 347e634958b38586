#pragma once

#include <memory>
#include <string>

namespace kovu::http {
class TlsClientContext;
}

namespace kovu::openlr {

class Downloader;
struct DownloadTarget;

/// The TLS set-up of HTTPS downloads to the target's host, made on first use and kept for the process; null for
/// plain HTTP. It verifies the server against the system's trust store and the certificates that the user trusts
/// for traffic feeds, and presents the target's client certificate when it names a ".pem" file. One set-up serves
/// each host and client certificate, and only a complete one is kept. Throws `Exception` with `kSslValidation` for a
/// PEM file without a certificate chain or a matching private key.
std::shared_ptr<const http::TlsClientContext> GetSslContext(const Downloader& downloader, const DownloadTarget& target);

/// The PEM file of certificates that the user trusts for traffic feeds beside the system's store; empty for none.
std::string TrustedTrafficCertificates();

}  // namespace kovu::openlr
