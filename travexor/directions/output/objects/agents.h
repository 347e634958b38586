/*
 * Defines the two directions agents, one for full and one for compact directions, over a shared
 * template that owns the container. An agent starts without a container; ResetContainer makes one,
 * and get_Container hands it out. Each agent also gives its name and the document versions it can
 * be stored in.
 */
#pragma once

#include "travexor/directions/output/objects/containers.h"
#include "travexor/directions/output/objects/directions_agent.h"
#include "travexor/directions/output/objects/stored_object.h"
#include "travexor/interfaces/class_ids/directions.h"

// The directions agents that every new context gets.
namespace kovu::DirectionsX {

/// An agent that hands out a container of its own kind.
template <class IAgent, class IContainer, class Container>
class ContainerAgent : public Implements<DirectionsAgent, IAgent> {
 public:
  // The container is null until the first ResetContainer.
  HRESULT get_Container(Ref<IContainer>* container) override { return Give(container, container_); }

  HRESULT ResetContainer() override {
    // Guard comes from a base that depends on the template's parameters, so it is found only
    // through this.
    return this->Guard([&] {
      // Replaces the container instead of emptying it, so whoever still holds the earlier one
      // keeps its contents.
      container_ = Make<Container>();
      return E_UNEXPECTED;
    });
  }

 private:
  Ref<IContainer> container_;
};

class RZStreetDirectionsAgent final
    : public Implements<
          ContainerAgent<IRZStreetDirectionsAgent, IRZStreetDirectionsContainer, RZStreetDirectionsContainer>,
          IRZStandardStreetDirectionsAgentDefinition> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZStreetDirectionsAgent, L"RZStreetDirectionsAgent"};
  // The display settings must be filled in here, since the accessors below dereference them
  // without a check.
  RZStreetDirectionsAgent() { display_ = DisplaySettings(); }

  HRESULT get_AgentName(std::wstring* name) override { return Give(name, kStreetDirectionsAgentName); }
  HRESULT get_DisplayTime(bool* display) override { return Give(display, display_->display_time); }
  HRESULT put_DisplayTime(bool display) override { return Change(display_->display_time, display); }
  HRESULT get_AutoShowDirections(bool* show) override { return Give(show, display_->auto_show); }
  HRESULT put_AutoShowDirections(bool show) override { return Change(display_->auto_show, show); }

  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }
};

// Unlike the street agent, it sets up no display settings and offers no accessors for them.
class RZCompactStreetDirectionsAgent final
    : public Implements<ContainerAgent<IRZCompactStreetDirectionsAgent, IRZCompactStreetDirectionsContainer,
                                       RZCompactStreetDirectionsContainer>,
                        IRZCompactStreetDirectionsAgentDefinition> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZCompactStreetDirectionsAgent, L"RZCompactStreetDirectionsAgent"};

  HRESULT get_AgentName(std::wstring* name) override { return Give(name, kCompactStreetDirectionsAgentName); }

  bool IsSupportedAtVersion(DocumentVersion version) const override {
    // The same constant is the first version of the compact objects, so the agent and its contents
    // become storable together.
    return version >= kFirstDocumentWithCompactDirections;
  }
};

}  // namespace kovu::DirectionsX
