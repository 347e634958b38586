#pragma once

#include "travexor/base/unknown.h"
#include "travexor/directions/data/resource_loading.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/directions_engine.h"

namespace kovu::DirectionsX {

/// Gives turn-by-turn directions for the routes of solved contexts.
class RZDirectionsXEngine final : public Implements<Unknown, IRZDirectionsEngine> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZDirectionsXEngine, L"RZDirectionsXEngine"};

  HRESULT get_SupportedLanguages(Ref<StringArray>* languages) override;
  HRESULT get_SupportedStyles(Ref<StringArray>* styles) override;
  HRESULT get_DefaultLanguage(std::wstring* language) override { return BestLanguageMatch({}, language); }
  HRESULT get_DefaultStyle(std::wstring* style) override { return Give(style, kDesktopDirectionsStyle); }
  HRESULT BestLanguageMatch(std::wstring_view requested, std::wstring* language) override;

  HRESULT get_AttributeMappingDescriptors(Ref<ObjectArray>* descriptors) override;
  HRESULT get_FieldMappingDescriptors(Ref<ObjectArray>* descriptors) override;
  HRESULT get_RoadClassDescriptor(Ref<IDirectionsAttributeMappingDescriptor>* descriptor) override;
  HRESULT get_AdministrativeAreaDescriptor(Ref<IDirectionsFieldMappingDescriptor>* descriptor) override;

  HRESULT CreateDirectionFeatureOutputs(IUnknown* container, std::wstring_view points_name,
                                        std::wstring_view lines_name, IRZContext* context,
                                        IRZDirectionsOutput* output) override {
    return CreateDirectionFeatureOutputsInSpatialReference(container, nullptr, points_name, lines_name, context,
                                                           output);
  }
  HRESULT CreateDirectionFeatureOutputsInSpatialReference(IUnknown* container, SpatialReference* reference,
                                                          std::wstring_view points_name, std::wstring_view lines_name,
                                                          IRZContext* context, IRZDirectionsOutput* output) override;
  HRESULT CreateDirectionFeatureOutputsWithStopIdentities(IUnknown* container, std::wstring_view points_name,
                                                          std::wstring_view lines_name, IRZContext* context,
                                                          IRZDirectionsOutput* output) override;
  HRESULT CreateDirectionsTextOutput(IUnknown* container, std::wstring_view name, IRZContext* context,
                                     IRZDirectionsOutput* output) override {
    return CreateDirectionsTextOutputInSpatialReference(container, nullptr, name, context, output);
  }
  HRESULT CreateDirectionsTextOutputInSpatialReference(IUnknown* container, SpatialReference* reference,
                                                       std::wstring_view name, IRZContext* context,
                                                       IRZDirectionsOutput* output) override;

  HRESULT GenerateContextDirections(ObjectArray* routes, IRZContext* context, TrackCancel* cancel,
                                    IRZDirectionsOutput* output, Messages* messages) override;

 private:
  DirectionsResourceHolder resources_;
};

}  // namespace kovu::DirectionsX
