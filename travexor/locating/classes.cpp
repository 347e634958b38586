/*
 * Puts together the class entries of locating and loading, one for each class named here, and
 * hands the caller a fresh vector on each call.
 */
#include "travexor/locating/classes.h"

#include "travexor/locating/class_field_map.h"
#include "travexor/locating/class_loader.h"
#include "travexor/locating/feature_agent.h"
#include "travexor/locating/location_fields_agent.h"
#include "travexor/locating/location_ranges.h"
#include "travexor/locating/location_row.h"
#include "travexor/locating/locator.h"
#include "travexor/locating/navigator.h"

namespace kovu {

std::vector<ClassEntry> LocatingClasses() {
  // A new creatable class needs its own entry here and its header among the includes above,
  // because Creatable takes the type itself, not its name.
  return {
      Creatable<RZLocation>(),
      Creatable<RZLocationRanges>(),
      Creatable<RZLocationObject>(),
      Creatable<RZLocationFeature>(),
      Creatable<RZLocationRangesObject>(),
      Creatable<RZLocationRangesFeature>(),
      Creatable<RZLocator>(),
      Creatable<RZLocatorFeatureAgent>(),
      Creatable<RZLocatorLocationFieldsAgent>(),
      Creatable<RZNavigator>(),
      Creatable<RZClassLoader>(),
      Creatable<RZClassFieldMap>(),
      Creatable<RZClassFieldMapProperty>(),
  };
}

}  // namespace kovu
