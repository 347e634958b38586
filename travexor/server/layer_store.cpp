#include <filesystem>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "platform/cartography/layer.h"
#include "platform/cartography/layer_file.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "platform/store/catalog.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/analysis_package.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/server.h"
#include "travexor/server/service_limits.h"
#include "travexor/solvers/framework/definition/solver_definition.h"
#include "travexor/solvers/framework/definition/travel_modes.h"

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

/// A solve that the server prepared leaves its solver without the build on which the rows were located, which are
/// those of the network's build of the solve. A kept layer says so, for a later solve on another build to locate its
/// rows again.
void NoteBuildOfLocations(IRZLayer& layer) {
  const Ref<IRZContext> context = Get(&layer, &IRZLayer::get_Context);
  const Ref<IRZSolver> solver = context ? Get(context, &IRZContext::get_Solver) : nullptr;
  const auto definition = As<IRZSolverDefinition>(solver);
  const Ref<NetworkDataset> network = context ? Get(context, &IRZContext::get_NetworkDataset) : nullptr;
  if (!definition || !network) return;
  if (Get(definition, &IRZSolverDefinition::get_NetworkBuildHash) != kInputsArePrepared) return;
  Check(definition->put_NetworkBuildHash(static_cast<int32_t>(network->BuildHash())));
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
  NoteBuildOfLocations(layer);
  carto::WriteLayerFile(*map_layer, ToPath(CombinePath(directory, LayerFileName(token, L"lyr"))));
  LogToHost(host_, ServerLogLevel::kFine, kSolveLogSource, kSavedLayerLogCode,
            Message::SavedLayerForToken(layer_name, token),
            static_cast<double>(PerformanceMetrics::Now() - start) / 1e7);
}

// The package goes into the service's output folder, and the client gets the URL under which the host serves it.
std::wstring RZServer::SaveLayerPackage(IRZLayer& layer) const {
  GetPerformanceMetrics().Start(RequestStage::kSaveLayerPackage);
  if (output_directory_.empty() || virtual_output_directory_.empty()) {
    throw HrException(kInvalidLayerPath, Message::PackageDirectoryEmpty);
  }
  const std::wstring file_name = LayerFileName(CreateLayerToken(BuildStampOf(layer)), L"lpkx");
  std::wstring base = virtual_output_directory_;
  if (!base.starts_with(L"http")) {
    std::wstring context_url;
    if (!host_ || host_->GetEnvironmentProperty(L"RequestContextURL", &context_url) != S_OK) {
      throw HrException(E_UNEXPECTED);
    }
    base = context_url + base;
  }
  const Ref<IRZContext> context = Get(&layer, &IRZLayer::get_Context);
  const Ref<IRZSolver> solver = context ? Get(context, &IRZContext::get_Solver) : nullptr;
  const Ref<NetworkDescription> network =
      context ? Get(Require<IRZContextImpl>(context), &IRZContextImpl::get_NetworkElement) : nullptr;
  if (!solver || !network) throw HrException(E_UNEXPECTED);
  // The package carries the settings of this solve as its travel mode.
  Check(Require<IRZSolverTravelModeDefinition>(solver)->ApplyTravelMode(
      context, CreateTravelModeFromSolverSettings(*solver, *network)));
  // The package takes a copy of the rows, which need a home only while it is written.
  const TemporaryFolder scratch;
  const std::filesystem::path package = ToPath(output_directory_) / ToPath(file_name);
  CopyLayerData(*context, *CreateWorkspace(PathText(scratch.path() / "package.gpkg")), package);
  // The host removes a package whose answer does not reach its client; one that it cannot hear of would stay for good.
  if (const HRESULT noted = host_ ? host_->NoteOutputFile(PathText(package)) : S_OK; Failed(noted)) {
    std::error_code kept;
    std::filesystem::remove(package, kept);
    Check(noted);
  }
  GetPerformanceMetrics().End(RequestStage::kSaveLayerPackage);
  return CombinePath(base, file_name);
}

}  // namespace kovu
