#include <filesystem>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "platform/cartography/layer.h"
#include "platform/cartography/layer_file.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/server.h"
#include "travexor/server/service_limits.h"

// The solved layers that the server keeps for later requests, each in a file named by its token.

namespace kovu {
namespace {

constexpr size_t kTokenDigits = 32;

std::wstring LayerFileName(std::wstring_view token, std::wstring_view extension) {
  return L"_lqs_rz" + std::wstring(token) + L"." + std::wstring(extension);
}

bool IsHexDigit(wchar_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int64_t BuildStampOf(IRZLayer& layer) {
  try {
    const Ref<IRZContext> context = Get(&layer, &IRZLayer::get_Context);
    const Ref<NetworkDataset> network = context ? Get(context, &IRZContext::get_NetworkDataset) : nullptr;
    return network ? network->BuildTime() : 0;
  } catch (const HrException&) {
    return 0;
  }
}

}  // namespace

std::wstring CreateLayerToken(int64_t build_stamp) {
  static thread_local boost::uuids::random_generator generate;
  std::string digits = boost::uuids::to_string(generate());
  std::erase(digits, '-');
  return FromUtf8(digits) + L"_" + std::to_wstring(build_stamp);
}

// A token names a file, so only the form that the server gives out is accepted.
bool IsLayerToken(std::wstring_view token) {
  if (token.size() < kTokenDigits + 2 || token[kTokenDigits] != L'_') return false;
  if (!std::all_of(token.begin(), token.begin() + kTokenDigits, IsHexDigit)) return false;
  const std::wstring_view stamp = token.substr(kTokenDigits + 1);
  return stamp.size() <= 19 && std::all_of(stamp.begin(), stamp.end(), [](wchar_t c) { return c >= '0' && c <= '9'; });
}

std::optional<int64_t> LayerTokenBuildStamp(std::wstring_view token) {
  if (!IsLayerToken(token)) return std::nullopt;
  return std::stoll(std::wstring(token.substr(kTokenDigits + 1)));
}

std::wstring CombinePath(std::wstring_view base, std::wstring_view name) {
  std::wstring path(base);
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + std::wstring(name);
}

std::wstring RZServer::LayerDirectory() const {
  const std::wstring directory = Get(properties_, &IRZServerProperties::GetLayerDirectory);
  if (directory.empty()) throw HrException(kInvalidLayerPath, Message::InvalidLayerPath);
  return directory;
}

Ref<IRZLayer> RZServer::OpenLayer(std::wstring_view token) const {
  if (!IsLayerToken(token)) throw HrException(E_INVALIDARG, Message::LayerTokenInvalid(token));
  const std::filesystem::path file = ToPath(CombinePath(LayerDirectory(), LayerFileName(token, L"lyr")));
  try {
    if (const auto layer = As<IRZLayer>(carto::OpenLayerFile(file))) return layer;
  } catch (const HrException&) {
  }
  throw HrException(kCannotOpenSavedLayer, Message::CannotOpenSavedLayer(token));
}

void RZServer::SaveLayerOnServer(IRZLayer& layer, std::wstring_view layer_name, std::wstring& token) const {
  const std::wstring directory = LayerDirectory();
  if (token.empty()) token = CreateLayerToken(BuildStampOf(layer));
  if (!IsLayerToken(token)) throw HrException(E_INVALIDARG, Message::LayerTokenInvalid(token));
  const int64_t start = PerformanceMetrics::Now();
  auto* map_layer = dynamic_cast<carto::Layer*>(&layer);
  if (!map_layer) throw HrException(E_UNEXPECTED);
  carto::WriteLayerFile(*map_layer, ToPath(CombinePath(directory, LayerFileName(token, L"lyr"))));
  LogToHost(host_, ServerLogLevel::kFine, kSolveLogSource, kSavedLayerLogCode,
            Message::SavedLayerForToken(layer_name, token),
            static_cast<double>(PerformanceMetrics::Now() - start) / 1e7);
}

std::wstring RZServer::SaveLayerPackage(IRZLayer&) const {
  GetPerformanceMetrics().Start(RequestStage::kSaveLayerPackage);
  if (output_directory_.empty() || virtual_output_directory_.empty()) {
    throw HrException(kInvalidLayerPath, Message::PackageDirectoryEmpty);
  }
  NotAvailable(L"layer packages of solved layers");
}

}  // namespace kovu
