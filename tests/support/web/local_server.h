#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/files.h"

namespace kovu::test {

/// A key and a certificate of its own, made for one test and trusted by nothing. `names` are its subject's
/// alternative names.
class SelfSignedCertificate {
 public:
  explicit SelfSignedCertificate(const std::string& names = "IP:127.0.0.1,DNS:localhost");

  std::filesystem::path certificate() const { return folder_.path() / "certificate.pem"; }
  std::filesystem::path key() const { return folder_.path() / "key.pem"; }

 private:
  TemporaryFolder folder_;
};

/// A Python script of tests/support/web, serving on 127.0.0.1 in a process of its own. The script prints "port N"
/// once it listens, and stops when its standard input closes, so it never outlives the test.
class LocalServer {
 public:
  LocalServer(const std::string& script, std::vector<std::string> arguments);
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;
  ~LocalServer();

  int port() const { return port_; }
  /// "http://127.0.0.1:PORT" or with https when `secure`.
  std::string Address(bool secure = false) const;

 private:
  void Stop();

  pid_t pid_ = 0;
  int to_server_ = -1;
  int port_ = 0;
};

/// The path of a file of tests/support/web.
std::filesystem::path WebSupportFile(const std::string& name);

}  // namespace kovu::test
