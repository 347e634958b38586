/*
 * Makes self-signed certificates with OpenSSL and runs Python scripts as child servers. A server's
 * constructor spawns the script with pipes on its standard input and output, then blocks until the
 * first line of output tells the port. The open input pipe is the sign that the test still lives.
 * Stop closes that pipe, terminates the child and reaps it, both from the destructor and after a
 * start without a port line.
 */
#include "tests/support/web/local_server.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace kovu::test {
namespace {

// Makes a C library's free function part of the unique_ptr's type, so the pointer carries no
// deleter of its own; the function's result is dropped.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* pointer) const {
    Free(pointer);
  }
};

#ifdef TRAVEXOR_SCRIPT_PYTHON
constexpr char kPython[] = TRAVEXOR_SCRIPT_PYTHON;
#else
constexpr char kPython[] = "python3";
#endif

/// This process's environment, and in a sanitized build what Python must load first to import the package.
std::vector<char*> ScriptEnvironment() {
  std::vector<char*> variables;
  // Borrows the pointers of environ, so the environment must not change until the child is
  // spawned.
  for (char** variable = environ; *variable; ++variable) variables.push_back(*variable);
#ifdef TRAVEXOR_SCRIPT_PRELOAD
  // Static, since the returned vector points into it.
  static char preload[] = TRAVEXOR_SCRIPT_PRELOAD;
  // Drops an inherited LD_PRELOAD first, or the child would get the variable twice.
  std::erase_if(variables, [](const char* variable) { return std::string_view(variable).starts_with("LD_PRELOAD="); });
  variables.push_back(preload);
#endif
  variables.push_back(nullptr);
  return variables;
}

void AddExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate stands as both issuer and subject, as it signs itself.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>> extension(
      X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  // X509_add_ext stores a copy, so the extension is still freed here; -1 appends it.
  if (!extension || !X509_add_ext(certificate, extension.get(), -1)) throw std::runtime_error("certificate extension");
}

// `write` returns 0 on failure, as OpenSSL's PEM writers do.
void WritePem(const std::filesystem::path& path, const std::function<int(FILE*)>& write) {
  std::unique_ptr<FILE, Deleter<fclose>> file(fopen(path.c_str(), "w"));
  if (!file || !write(file.get())) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

SelfSignedCertificate::SelfSignedCertificate(const std::string& names) {
  std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, Deleter<X509_free>> certificate(X509_new());
  if (!key || !certificate) throw std::runtime_error("cannot make a key");
  // The field counts from zero: 2 means X.509 version 3, which extensions need.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  // Valid from an hour ago until a day from now, which leaves room for clocks that differ a
  // little.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_set_pubkey(certificate.get(), key.get());
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), name);
  AddExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(certificate.get(), NID_subject_alt_name, names.c_str());
  // Signing comes last, because the signature covers all the fields and extensions set above.
  if (!X509_sign(certificate.get(), key.get(), EVP_sha256())) throw std::runtime_error("cannot sign the certificate");
  // The local `key` hides the method of that name, hence `this->`.
  WritePem(this->key(),
           [&](FILE* file) { return PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  WritePem(this->certificate(), [&](FILE* file) { return PEM_write_X509(file, certificate.get()); });
}

std::filesystem::path WebSupportFile(const std::string& name) {
  return std::filesystem::path(TRAVEXOR_WEB_SUPPORT) / name;
}

LocalServer::LocalServer(const std::string& script, std::vector<std::string> arguments) {
  // With -u Python does not buffer its output; otherwise the port line could sit in the buffer
  // while the constructor waits for it.
  arguments.insert(arguments.begin(), {kPython, "-u", WebSupportFile(script).string()});
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, which must stay unchanged until the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int input[2], output[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. If the child held the write end
  // of its own input, that input would never end. The copies made by dup2 below do not inherit the
  // flag.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  const int error = posix_spawnp(&pid_, kPython, &actions, nullptr, argv.data(), ScriptEnvironment().data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends, so that fgets sees the end of the output if the script
  // dies before it prints.
  close(input[0]);
  close(output[1]);
  to_server_ = input[1];
  if (error != 0) throw std::system_error(error, std::generic_category(), kPython);

  std::unique_ptr<FILE, Deleter<fclose>> from_server(fdopen(output[0], "r"));
  char line[128] = {};
  if (!fgets(line, sizeof line, from_server.get()) || sscanf(line, "port %d", &port_) != 1) {
    // A constructor that throws gets no destructor call, so the child must be stopped here.
    Stop();
    throw std::runtime_error("the server " + script + " did not start");
  }
}

LocalServer::~LocalServer() { Stop(); }

void LocalServer::Stop() {
  if (to_server_ >= 0) close(to_server_);
  to_server_ = -1;
  // The test also guards kill: a pid of 0 would signal the whole process group. Resetting both
  // members makes a second call harmless.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = 0;
}

std::string LocalServer::Address(bool secure) const {
  return (secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

}  // namespace kovu::test
