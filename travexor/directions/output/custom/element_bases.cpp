/*
 * Supplies the facts of an ordinary traveled element and the names of the restrictions that it
 * violates.
 */
#include "travexor/directions/output/custom/element_bases.h"

namespace kovu::DirectionsX {

TraveledElement::TravelFacts TraveledElement::Facts() const {
  const element_base& element = At().element();
  return {element.type, element, element.row_id, element.restrictions};
}

HRESULT TraveledElement::get_SoftRestrictionNames(Ref<StringArray>* names) {
  return Answer(names, [&] {
    const std::vector<std::wstring>& all = At().route().restriction_names;
    const auto violated = Make<StringArray>();
    for (size_t i = 0; i < all.size(); ++i) {
      // A restriction's index is its place in the route's restriction_names. Facts() is virtual,
      // so a turn is tested by its own restrictions, not its junction's.
      if (Violates(Facts().restrictions, i)) violated->push_back(all[i]);
    }
    return violated;
  });
}

}  // namespace kovu::DirectionsX
