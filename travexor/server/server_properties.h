#pragma once

#include <map>
#include <string>

#include "platform/framework/text.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/server.h"
#include "travexor/interfaces/server_parameters.h"

namespace kovu {

/// The properties that a service was configured with, by name without regard to case, kept as texts and read as
/// typed values. A property whose text is empty counts as absent.
class RZServerProperties final : public Implements<Unknown, IRZServerProperties> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerProperties, L"RZServerProperties", ErrorSource::kNameAndHelp};

  HRESULT Initialize(IRZServerHost* host, PropertySet* properties) override;
  HRESULT GetMapName(std::wstring* name) override { return Give(name, map_name_); }
  HRESULT GetLayerDirectory(std::wstring* path) override { return Give(path, layer_directory_); }

  HRESULT GetBooleanProperty(std::wstring_view name, bool fallback, bool* value) override;
  HRESULT GetDoubleProperty(std::wstring_view name, double fallback, double* value) override;
  HRESULT GetLongProperty(std::wstring_view name, int32_t fallback, int32_t* value) override;
  HRESULT GetStringProperty(std::wstring_view name, std::wstring_view fallback, std::wstring* value) override;
  HRESULT GetUnitsProperty(std::wstring_view name, int32_t fallback, int32_t* value) override;
  HRESULT GetTimeUnitsProperty(std::wstring_view name, int32_t fallback, int32_t* value) override;

 private:
  const std::wstring* Find(std::wstring_view name) const;
  void LoadPropertyMap(const PropertySet* properties);
  void SetLayerDirectoryIfDirectory(std::wstring_view path);
  void CheckLayerDirectory(IRZServerHost& host) const;

  std::wstring map_name_;
  std::wstring layer_directory_;
  std::map<std::wstring, std::wstring, NoCaseLess> properties_;
};

/// Whether the host runs in a deployment that keeps its files in a blob store.
bool IsVeyrantServer(IRZServerHost* host);

}  // namespace kovu
