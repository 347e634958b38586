#include "travexor/directions/output/engine/directions_engine.h"

#include "travexor/directions/output/engine/directions_run.h"
#include "travexor/directions/output/engine/mapping_descriptors.h"
#include "travexor/directions/output/engine/metrics_timer.h"
#include "travexor/directions/output/output_classes.h"

namespace kovu::DirectionsX {
namespace {

DirectionsOutputSettings& SettingsOf(IRZDirectionsOutput* output) {
  const auto own = As<RZDirectionsOutput>(output);
  if (!own) throw HrException(E_UNEXPECTED);
  return own->GetSettings();
}

template <class Create>
void CreateClasses(IUnknown* container, SpatialReference* reference, IRZContext* context, IRZDirectionsOutput* output,
                   Create create) {
  if (!container || !context || !output) throw HrException(E_INVALIDARG);
  create(OutputClassRequest{*container, reference, ReadRouteContextSchema(*context), SettingsOf(output)});
}

}  // namespace

HRESULT RZDirectionsXEngine::get_SupportedLanguages(Ref<StringArray>* languages) {
  return Guard([&] {
    const auto tags = Make<StringArray>();
    for (const LanguageTag tag : resources_.LoadDirectionsResources().ListDirectionsLanguages()) {
      tags->push_back(FormatLanguageTag(tag));
    }
    return Give(languages, tags);
  });
}

HRESULT RZDirectionsXEngine::get_SupportedStyles(Ref<StringArray>* styles) {
  const auto names = {kDesktopDirectionsStyle, kNavigationDirectionsStyle, kCampusDirectionsStyle};
  return Give(styles, Make<StringArray>(std::vector<std::wstring>(names.begin(), names.end())));
}

HRESULT RZDirectionsXEngine::BestLanguageMatch(std::wstring_view requested, std::wstring* language) {
  return Guard([&] {
    const directions_resources& resources = resources_.LoadDirectionsResources();
    LanguageTag match = resources.FindBestLanguageMatch(ParseLanguageTag(requested));
    if (match.language == 0) match = resources.FindBestLanguageMatch(ParseLanguageTag(InterfaceLanguage()));
    return match.language == 0 ? E_UNEXPECTED : Give(language, FormatLanguageTag(match));
  });
}

HRESULT RZDirectionsXEngine::get_AttributeMappingDescriptors(Ref<ObjectArray>* descriptors) {
  return Give(descriptors, AttributeMappingDescriptors());
}

HRESULT RZDirectionsXEngine::get_FieldMappingDescriptors(Ref<ObjectArray>* descriptors) {
  return Give(descriptors, FieldMappingDescriptors());
}

HRESULT RZDirectionsXEngine::get_RoadClassDescriptor(Ref<IDirectionsAttributeMappingDescriptor>* descriptor) {
  return Give(descriptor, RoadClassDescriptor());
}

HRESULT RZDirectionsXEngine::get_AdministrativeAreaDescriptor(Ref<IDirectionsFieldMappingDescriptor>* descriptor) {
  return Give(descriptor, AdministrativeAreaDescriptor());
}

HRESULT RZDirectionsXEngine::CreateDirectionFeatureOutputsInSpatialReference(
    IUnknown* container, SpatialReference* reference, std::wstring_view points_name, std::wstring_view lines_name,
    IRZContext* context, IRZDirectionsOutput* output) {
  return Guard([&] {
    CreateClasses(container, reference, context, output, [&](const OutputClassRequest& request) {
      CreateDirectionFeatureClasses(request, points_name, lines_name, false);
    });
  });
}

HRESULT RZDirectionsXEngine::CreateDirectionFeatureOutputsWithStopIdentities(IUnknown* container,
                                                                             std::wstring_view points_name,
                                                                             std::wstring_view lines_name,
                                                                             IRZContext* context,
                                                                             IRZDirectionsOutput* output) {
  return Guard([&] {
    CreateClasses(container, nullptr, context, output, [&](const OutputClassRequest& request) {
      CreateDirectionFeatureClasses(request, points_name, lines_name, true);
    });
  });
}

HRESULT RZDirectionsXEngine::CreateDirectionsTextOutputInSpatialReference(IUnknown* container,
                                                                          SpatialReference* reference,
                                                                          std::wstring_view name, IRZContext* context,
                                                                          IRZDirectionsOutput* output) {
  return Guard([&] {
    CreateClasses(container, reference, context, output,
                  [&](const OutputClassRequest& request) { CreateDirectionsTextClass(request, name); });
  });
}

HRESULT RZDirectionsXEngine::GenerateContextDirections(ObjectArray* routes, IRZContext* context, TrackCancel* cancel,
                                                       IRZDirectionsOutput* output, Messages* messages) {
  if (!messages || !context || !output) return E_INVALIDARG;
  return Guard([&] {
    const DirectionsMetricsTimer timer(*context, *messages);
    const directions_resources& resources = resources_.LoadDirectionsResources(messages);
    DirectionsRun run(resources, *context, *messages, cancel);
    const DirectionsRunOutputs outputs(SettingsOf(output), resources, run.context(), run.data(), *messages, cancel);
    run.DescribeRoutes(routes, *OpenDirectionsWriters(outputs));
  });
}

}  // namespace kovu::DirectionsX
