#include "hosts/server/server_config.h"

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <optional>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/http/http_client.h"

namespace kovu::server {
namespace {

Json ReadJsonFile(const std::filesystem::path& file) {
  try {
    return Json::ParseUtf8(ReadFile(file));
  } catch (const HrException& error) {
    throw HrException(E_INVALIDARG, Format(L"{}: {}", PathText(file), error.GetErrorDescription()));
  }
}

[[noreturn]] void Refuse(const std::filesystem::path& file, std::wstring_view member, std::wstring_view problem) {
  throw HrException(E_INVALIDARG, Format(L"{}: \"{}\" {}", PathText(file), member, problem));
}

[[noreturn]] void RefuseEntry(const std::filesystem::path& file, size_t entry, std::wstring_view problem) {
  throw HrException(E_INVALIDARG, Format(L"{}: entry {} {}", PathText(file), entry, problem));
}

/// A text member; none when it is absent or null.
std::optional<std::wstring> TextMember(const std::filesystem::path& file, const Json& json, std::wstring_view member) {
  const Json& value = json[member];
  if (value.IsNull()) return std::nullopt;
  // Not quoted: a value in the wrong place may be a secret, such as the tokens of users.
  if (!value.IsString()) Refuse(file, member, L"must be a text");
  return value.AsString();
}

/// Notes each member of an object that is not one of those known, such as a misspelt name, which would otherwise leave
/// its setting at its default without a word.
void NoteUnknownMembers(const std::filesystem::path& file, const Json& json, std::wstring_view where,
                        std::initializer_list<std::wstring_view> known, std::vector<std::wstring>& warnings) {
  if (!json.IsObject()) return;
  for (const auto& [name, value] : json.members()) {
    if (std::ranges::find(known, name) != known.end()) continue;
    warnings.push_back(
        Format(L"{}: {}\"{}\" is not a setting of the server and is not used.", PathText(file), where, name));
  }
}

std::filesystem::path Resolve(const std::filesystem::path& base, const std::wstring& path) {
  const std::filesystem::path given = ToPath(path);
  return given.is_absolute() ? given : base / given;
}

/// The name of a folder given by a normal path, which may end in a separator.
std::wstring FolderName(const std::filesystem::path& folder) {
  return PathText(folder.filename().empty() ? folder.parent_path().filename() : folder.filename());
}

/// {"token": {"user": "name", "privileges": ["..."]}}. The tokens are secrets, so a refusal names an entry by its
/// place in the file and never quotes the file's text.
std::map<std::wstring, KnownUser> ReadUsers(const std::filesystem::path& file) {
  Json users;
  try {
    users = Json::ParseUtf8(ReadFile(file));
  } catch (const HrException& error) {
    throw HrException(E_INVALIDARG,
                      Format(L"{}: {}", PathText(file), Json::RefusalWithoutText(error.GetErrorDescription())));
  }
  if (!users.IsObject()) Refuse(file, L"users", L"must be an object of tokens");
  std::map<std::wstring, KnownUser> known;
  size_t entry = 0;
  for (const auto& [token, user] : users.members()) {
    ++entry;
    if (token.empty())
      RefuseEntry(file, entry, L"has an empty token, which would be that of every request without one.");
    if (!user.IsObject()) RefuseEntry(file, entry, L"must give a token its user and privileges.");
    const auto read = [&]<class Value>(std::wstring_view member, Value fallback) {
      try {
        return user.Get<Value>(member, std::move(fallback));
      } catch (const HrException& error) {
        RefuseEntry(file, entry, Format(L"has a \"{}\" of the wrong kind: {}", member, error.GetErrorDescription()));
      }
    };
    known[token] = {read(L"user", std::wstring()), read(L"privileges", std::vector<std::wstring>())};
  }
  return known;
}

/// Whether a service property is one of the limits of solves, such as "Route_MaxStops" or
/// "ServiceArea_MaxBreakValue_Time", which count or measure and so are never below 0.
bool IsServiceLimit(std::wstring_view name) {
  for (size_t at = name.find(L'_'); at != std::wstring_view::npos; at = name.find(L'_', at + 1)) {
    if (StartsWithNoCase(name.substr(at + 1), L"Max")) return true;
  }
  return false;
}

/// A limit below 0 would refuse every solve, saying that it exceeded it.
void CheckServiceLimit(const std::filesystem::path& file, const std::wstring& name, const std::wstring& text) {
  if (!IsServiceLimit(name)) return;
  wchar_t* end = nullptr;
  const double value = std::wcstod(text.c_str(), &end);
  if (end != text.c_str() && value < 0) {
    Refuse(file, name, Format(L"is {}, and a limit of the service cannot be below 0", text));
  }
}

ServiceConfig ReadService(const std::filesystem::path& file, const Json& json, std::vector<std::wstring>& warnings) {
  if (!json.IsObject() || !json[L"project"].IsString()) Refuse(file, L"services", L"need a \"project\" each");
  ServiceConfig service;
  service.project =
      std::filesystem::absolute(Resolve(file.parent_path(), json[L"project"].AsString())).lexically_normal();
  if (!std::filesystem::is_directory(service.project)) {
    Refuse(file, L"project", Format(L"names {}, which is no folder", PathText(service.project)));
  }
  service.name = TextMember(file, json, L"name").value_or(FolderName(service.project));
  // The name is a part of the service's addresses and the name of its output folder.
  if (service.name.empty() || service.name == L"." || service.name == L".." ||
      service.name.find_first_of(L"/\\") != std::wstring::npos) {
    Refuse(file, L"name",
           Format(L"of a service cannot be \"{}\": it is a part of the service's addresses", service.name));
  }
  service.description = TextMember(file, json, L"description").value_or(L"");
  const Json& properties = json[L"properties"];
  if (!properties.IsNull() && !properties.IsObject()) Refuse(file, L"properties", L"must be an object");
  NoteUnknownMembers(file, json, L"a service's ", {L"project", L"name", L"description", L"properties"}, warnings);
  for (const auto& [name, value] : properties.members()) {
    service.properties[name] = value.IsString() ? value.AsString() : value.ToString();
    CheckServiceLimit(file, name, service.properties[name]);
  }
  return service;
}

/// {"url": "https://portal", "tokenFile": "token.txt", "trustedCertificates": "ca.pem"}: the token stays in a file of
/// its own, never in the configuration.
gp::PortalSignIn ReadOwningSystem(const std::filesystem::path& file, const Json& json,
                                  std::vector<std::wstring>& warnings) {
  if (!json.IsObject() || !json[L"url"].IsString()) Refuse(file, L"owningSystem", L"needs a \"url\"");
  NoteUnknownMembers(file, json, L"\"owningSystem\" member ", {L"url", L"tokenFile", L"trustedCertificates"}, warnings);
  gp::PortalSignIn sign_in;
  sign_in.portal_url = json[L"url"].AsString();
  if (const std::optional<std::wstring> token = TextMember(file, json, L"tokenFile")) {
    std::string text = ReadFile(Resolve(file.parent_path(), *token));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    sign_in.token = std::move(text);
  }
  if (const std::optional<std::wstring> trusted = TextMember(file, json, L"trustedCertificates")) {
    sign_in.extra_trust_file = Resolve(file.parent_path(), *trusted).string();
  }
  return sign_in;
}

}  // namespace

ServerConfig ConfigForProject(const std::filesystem::path& project) {
  ServerConfig config;
  const std::filesystem::path folder = std::filesystem::absolute(project).lexically_normal();
  if (!std::filesystem::is_directory(folder)) {
    throw HrException(E_INVALIDARG, Format(L"{} is no project folder.", PathText(folder)));
  }
  config.services.push_back({FolderName(folder), folder, {}, {}});
  return config;
}

namespace {

/// Where the server listens, how many workers answer, and what each request may take and fetch.
void ReadServingMembers(const std::filesystem::path& file, const Json& json, ServerConfig& config) {
  // A member of the wrong kind or out of range is refused by its name.
  const auto read = [&]<class Value>(std::wstring_view member, Value fallback) {
    try {
      return json.Get<Value>(member, fallback);
    } catch (const HrException& error) {
      Refuse(file, member, error.GetErrorDescription());
    }
  };
  config.port = read(L"port", config.port);
  config.root = read(L"root", std::wstring());
  // Addresses are matched against the root as it stands, so one that would match none is refused.
  if (!config.root.empty() && config.root.front() != L'/') Refuse(file, L"root", L"must begin with \"/\"");
  while (config.root.ends_with(L'/')) config.root.pop_back();
  config.workers = read(L"workers", config.workers);
  config.queue_limit = read(L"queueLimit", config.queue_limit);
  config.request_time_limit =
      std::chrono::milliseconds(read(L"requestTimeLimitMilliseconds", int64_t{config.request_time_limit.count()}));
  config.max_request_bytes = read(L"maxRequestBytes", config.max_request_bytes);
  config.fetch_hosts = read(L"fetchHosts", std::vector<std::wstring>());
  if (const std::optional<std::wstring> output = TextMember(file, json, L"outputDirectory")) {
    config.output_directory = Resolve(file.parent_path(), *output);
  }
  if (config.workers < 1) Refuse(file, L"workers", L"must be at least 1");
  if (config.queue_limit < 1) Refuse(file, L"queueLimit", L"must be at least 1");
  if (config.request_time_limit.count() < 1) Refuse(file, L"requestTimeLimitMilliseconds", L"must be positive");
}

void ReadServices(const std::filesystem::path& file, const Json& json, ServerConfig& config) {
  const Json& services = json[L"services"];
  if (!services.IsNull() && !services.IsArray()) Refuse(file, L"services", L"must be an array of services");
  for (const Json& service : services.items()) {
    ServiceConfig read = ReadService(file, service, config.warnings);
    // Addresses find a service by its name in any case: a second of the same name would never be reached.
    if (std::ranges::any_of(config.services,
                            [&](const ServiceConfig& earlier) { return EqualsNoCase(earlier.name, read.name); })) {
      Refuse(file, L"name", Format(L"\"{}\" is that of an earlier service", read.name));
    }
    config.services.push_back(std::move(read));
  }
}

}  // namespace

ServerConfig ReadConfigFile(const std::filesystem::path& file) {
  const Json json = ReadJsonFile(file);
  if (!json.IsObject()) Refuse(file, L"", L"must be a JSON object");
  ServerConfig config;
  NoteUnknownMembers(file, json, L"",
                     {L"services", L"port", L"root", L"workers", L"queueLimit", L"requestTimeLimitMilliseconds",
                      L"maxRequestBytes", L"fetchHosts", L"outputDirectory", L"users", L"owningSystem"},
                     config.warnings);
  ReadServingMembers(file, json, config);
  if (const std::optional<std::wstring> users = TextMember(file, json, L"users")) {
    config.users = ReadUsers(Resolve(file.parent_path(), *users));
  }
  if (const Json& owner = json[L"owningSystem"]; !owner.IsNull()) {
    config.owning_system = ReadOwningSystem(file, owner, config.warnings);
  }
  ReadServices(file, json, config);
  if (config.services.empty()) Refuse(file, L"services", L"must name at least one project");
  return config;
}

std::wstring OutputUrlPrefix(const ServerConfig& config) { return config.root + L"/rest/directories/output/"; }

void PrepareOutputFolders(ServerConfig& config) {
  for (ServiceConfig& service : config.services) {
    service.output_directory = config.output_directory / ToPath(service.name);
    // A name such as "town centre" is percent-encoded, as every address that answers give must be.
    service.output_url = OutputUrlPrefix(config) + FromUtf8(http::PercentEncode(ToUtf8(service.name))) + L"/";
    std::error_code error;
    std::filesystem::create_directories(service.output_directory, error);
    if (error || !std::filesystem::is_directory(service.output_directory)) {
      const std::wstring reason = error ? FromUtf8(error.message()) : L"it is no folder";
      throw HrException(E_INVALIDARG, Format(L"The output folder {} cannot be made: {}.",
                                             PathText(service.output_directory), reason));
    }
  }
}

}  // namespace kovu::server
