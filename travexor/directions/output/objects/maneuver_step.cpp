/*
 * Holds the XML reading and writing that both kinds of maneuver share. Writing is split in two, so
 * a derived class can put members of its own between the parts, while one reader takes in
 * everything by name.
 */
#include "travexor/directions/output/objects/maneuver_step.h"

#include "travexor/directions/output/objects/event_list.h"
#include "travexor/directions/output/objects/stored_names.h"

namespace kovu::DirectionsX {

void ManeuverStep::SerializeType(XMLSerializeData& data) const {
  // The type is first fitted to the document: kRampLeft at version 3 is written as
  // kovuDMTBearLeft.
  data.Add(L"ManeuverType", StoredName(ManeuverTypeAt(data.Version(), type_)));
}

void ManeuverStep::SerializeAnglesAndEvents(XMLSerializeData& data) const {
  data.Add(L"TurnAngle", turn_angle_).Add(L"DepartBearing", depart_bearing_).Add(L"GeneralBearing", general_bearing_);
  if (!events_) events_ = Make<ObjectArray>();
  SerializeEventList(data, *events_);
}

void ManeuverStep::DeserializeManeuver(const XMLSerializeData& data) {
  data.Read(L"Length", length_);
  data.Read(L"Time", time_);
  if (std::wstring name; data.Read(L"ManeuverType", name)) type_ = ManeuverTypeNamed(name);
  data.Read(L"TurnAngle", turn_angle_);
  data.Read(L"DepartBearing", depart_bearing_);
  data.Read(L"GeneralBearing", general_bearing_);
  DeserializeEventList(data, events_);
  DeserializeTexts(data);
}

}  // namespace kovu::DirectionsX
