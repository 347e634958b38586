#pragma once

#include <string>
#include <string_view>

#include "platform/framework/units.h"
#include "travexor/interfaces/agent.h"
#include "travexor/interfaces/enums.h"

// The two agents that keep a context's directions settings.
namespace kovu {

class SpatialReference;
class StringArray;
struct IRZCompactStreetDirectionsContainer;
struct IRZStreetDirectionsContainer;

inline constexpr std::wstring_view kStreetDirectionsAgentName = L"StreetDirectionsAgent";
inline constexpr std::wstring_view kCompactStreetDirectionsAgentName = L"CompactStreetDirectionsAgent";

struct IRZStreetDirectionsAgentDefinition : virtual IRZAgentDefinition {
  static constexpr Iid<IRZStreetDirectionsAgentDefinition> kIid{"{B0DEAD24-617F-4A52-BB6F-8C67AA677A42}"};

  virtual HRESULT get_LengthUnits(Units* units) = 0;
  /// Refuses unknown units.
  virtual HRESULT put_LengthUnits(Units units) = 0;
  virtual HRESULT get_TimeAttributeName(std::wstring* name) = 0;
  virtual HRESULT put_TimeAttributeName(std::wstring_view name) = 0;
  virtual HRESULT get_Language(std::wstring* language) = 0;
  virtual HRESULT put_Language(std::wstring_view language) = 0;
  virtual HRESULT get_StyleName(std::wstring* name) = 0;
  /// Refuses an empty name.
  virtual HRESULT put_StyleName(std::wstring_view name) = 0;
  virtual HRESULT get_OutputType(DirectionsOutputType* type) = 0;
  virtual HRESULT put_OutputType(DirectionsOutputType type) = 0;
  /// May be null. XML and JSON keep it; streams do not.
  virtual HRESULT get_OutputSpatialReference(Ref<SpatialReference>* reference) = 0;
  virtual HRESULT putref_OutputSpatialReference(SpatialReference* reference) = 0;
};

struct IRZStandardStreetDirectionsAgentDefinition : virtual IRZStreetDirectionsAgentDefinition {
  static constexpr Iid<IRZStandardStreetDirectionsAgentDefinition> kIid{"{EE1E36C5-0268-4BB2-AF6A-D6D35CA41B3D}"};

  virtual HRESULT get_DisplayTime(bool* display) = 0;
  virtual HRESULT put_DisplayTime(bool display) = 0;
  virtual HRESULT get_AutoShowDirections(bool* show) = 0;
  virtual HRESULT put_AutoShowDirections(bool show) = 0;
};

struct IRZCompactStreetDirectionsAgentDefinition : virtual IRZStreetDirectionsAgentDefinition {
  static constexpr Iid<IRZCompactStreetDirectionsAgentDefinition> kIid{"{10A2A0A2-5535-4E26-A58D-3CAF54B7FC2B}"};
};

/// What both agents do beside keeping settings.
struct IDirectionsAgent : virtual IUnknown {
  static constexpr Iid<IDirectionsAgent> kIid{};

  /// Replaces the container with an empty one, and answers E_UNEXPECTED: only the engine makes directions.
  virtual HRESULT ResetContainer() = 0;
  /// Those that the directions engine supports.
  virtual HRESULT get_Languages(Ref<StringArray>* languages) = 0;
  virtual HRESULT get_StyleNames(Ref<StringArray>* names) = 0;
};

struct IRZStreetDirectionsAgent : virtual IDirectionsAgent {
  static constexpr Iid<IRZStreetDirectionsAgent> kIid{"{67B62ED9-2EBB-488B-AE93-13C137BA4A84}"};

  /// Null until the first ResetContainer.
  virtual HRESULT get_Container(Ref<IRZStreetDirectionsContainer>* container) = 0;
};

struct IRZCompactStreetDirectionsAgent : virtual IDirectionsAgent {
  static constexpr Iid<IRZCompactStreetDirectionsAgent> kIid{"{FD2ADB84-43C1-48E6-910E-8E2C7EBE63A9}"};

  virtual HRESULT get_Container(Ref<IRZCompactStreetDirectionsContainer>* container) = 0;
};

}  // namespace kovu
