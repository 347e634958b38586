/*
 * Lists the IDs by which the geoprocessing tools are known, each a compile-time constant. A tool's
 * class declaration puts its constant into a static constexpr ClassInfo, together with the tool's
 * name and error source, so the values must stay constexpr for those declarations to compile. An
 * ID and its tool are tied together only there: a new entry here has no effect until a class uses
 * it.
 */
#pragma once

#include "platform/com/guid.h"

// The IDs of the geoprocessing tools. Stored files rely on them.

namespace kovu {

inline constexpr Guid CLSID_GPRZAddLocations{"{EDA0DA6F-90E0-4607-87F1-A938DBD9BAF1}"};
// Ends in Function, unlike the other tool constants here, so a search by the usual naming pattern
// can miss it.
inline constexpr Guid CLSID_GPRZDeleteNetworkAnalysisLayerFunction{"{5B0C7E94-31D6-4F8A-A2C5-96E04D7B18F3}"};
inline constexpr Guid CLSID_GPRZSolve{"{509770D1-8338-4DF4-8F75-91801AA2701A}"};
inline constexpr Guid CLSID_GPRZDirections{"{046914DF-5B8B-44D4-A3D1-FF1863CAB269}"};
inline constexpr Guid CLSID_GPRZCreateClosestFacLayer{"{125A49DA-10D3-4207-A715-7BC42F5F8ACF}"};
inline constexpr Guid CLSID_GPRZCreatePathLayer{"{43C4701A-BDAE-4CFD-A64F-615BCD0F440C}"};
// Not interchangeable with CLSID_GPRZMakeServiceAreaAnalysisLayer further down: this is 0DB1699E,
// that one CB4499FA. The Create...Layer and Make...AnalysisLayer names stand for separate tools,
// and both sets of values have to be kept.
inline constexpr Guid CLSID_GPRZCreateServiceAreaLayer{"{0DB1699E-D4E9-459F-9446-548B8C2D8480}"};
inline constexpr Guid CLSID_GPRZCreateDistanceMatrixLayer{"{5EFC224B-B7DF-4C17-90A7-340954C862D9}"};
inline constexpr Guid CLSID_GPRZCreateVehicleRoutingProblemLayer{"{83E9033C-5A7B-4B4F-B379-54289CDCEFF1}"};
inline constexpr Guid CLSID_GPRZCreateLocationAllocationLayer{"{4E6CDBC4-9713-4B6B-961E-FA9E5516820E}"};
inline constexpr Guid CLSID_GPRZAddFieldToAnalysisLayer{"{C0254ADC-6965-4E86-9650-03C852E15BFC}"};
inline constexpr Guid CLSID_GPRZCalculateLocationFields{"{92DE0A6F-2E40-4E52-AD27-DB282D07F14C}"};
inline constexpr Guid CLSID_GPRZCreateTurnFeatureClass{"{AD7AB13F-93F0-4EC6-9FFF-90B4F5B4B3A5}"};
inline constexpr Guid CLSID_GPRZPopulateAlternateIDFields{"{A0E9E4C1-B3F7-4AFD-ABA2-16EFD739F50E}"};
inline constexpr Guid CLSID_GPRZTurnTableToTurnFeatureClass{"{A2CA2325-1332-461C-8174-67E4BC137807}"};
inline constexpr Guid CLSID_GPRZUpdateByAlternateIDFields{"{AB0BD9CD-FC35-41F5-BC3C-95F1AB1BCEB0}"};
inline constexpr Guid CLSID_GPRZUpdateByGeometry{"{ABBD6AE3-C963-4DDF-BA36-FFEC8106BF6C}"};
inline constexpr Guid CLSID_GPRZBuildNetwork{"{A253F0A5-BCD2-4F1D-8AC4-A150A3319AA7}"};
inline constexpr Guid CLSID_GPRZBuildOpenLRCache{"{7D3F1A92-6C58-4E0B-9B27-E4A1C05D8F36}"};
inline constexpr Guid CLSID_GPRZDissolveNetwork{"{C0ED9330-E42B-4B09-BC48-1F483635468B}"};
// Used by GPRZUpgradeNetwork::kClass, which pairs it with the name L"GPRZUpgradeNetwork". The name
// is a separate string, so renaming this constant does not change it.
inline constexpr Guid CLSID_GPRZUpgradeNetwork{"{843E6346-864C-4D1E-A73C-DF7D9995815B}"};
inline constexpr Guid CLSID_GPRZUpdateAnalysisLayerAttributeParameter{"{B291B813-3A0A-4A79-A36C-BEBADC94A77C}"};
// One of three constants with VehicleRoutingProblem in the name. This one has neither Create nor
// Make before it and no Layer after it, and its value differs from both of the others.
inline constexpr Guid CLSID_GPRZVehicleRoutingProblem{"{A81386D6-2C84-49CF-97F0-7D79FF7DDFBC}"};
inline constexpr Guid CLSID_GPRZUpdateTrafficData{"{36474C01-32A0-40CD-A490-C6A68C805D4C}"};
inline constexpr Guid CLSID_GPRZUpdateTrafficIncidents{"{2EDE8EAC-3845-44D5-8730-0AA130888932}"};
inline constexpr Guid CLSID_GPRZCopyTraversedSourceFeatures{"{B5B7926E-DDAA-406D-BDE5-CE3DEE95D682}"};
inline constexpr Guid CLSID_GPRZMakeRouteAnalysisLayer{"{CCEE80FA-E19D-4D08-BB5D-54A05471D681}"};
inline constexpr Guid CLSID_GPRZMakeServiceAreaAnalysisLayer{"{CB4499FA-4ECB-4016-A3D5-33A47EE076CA}"};
inline constexpr Guid CLSID_GPRZMakeClosestFacilityAnalysisLayer{"{CC05328E-6774-47E4-99CB-C0BFEB23E3AF}"};
inline constexpr Guid CLSID_GPRZMakeODCostMatrixAnalysisLayer{"{CE6C0BBC-03DC-4904-BEB7-6EC35806A01B}"};
inline constexpr Guid CLSID_GPRZMakeLocationAllocationAnalysisLayer{"{C6D7C360-7BF9-4CFB-8E90-82596DE10731}"};
// The next constant has nearly the same words in the opposite direction, from network dataset to
// template. Check which way is meant, since swapping the two still compiles.
inline constexpr Guid CLSID_GPRZCreateNetworkDatasetFromTemplate{"{E8770C4F-9F5C-485B-9598-9572603173AF}"};
inline constexpr Guid CLSID_GPRZCreateTemplateFromNetworkDataset{"{C6E60C87-DBA7-47C2-90A6-810901B0E19A}"};
inline constexpr Guid CLSID_GPRZMakeNetworkDatasetLayer{"{C782E258-48BC-4482-8066-602CD06F8FBC}"};
inline constexpr Guid CLSID_GPRZCreateNetworkDataset{"{22D40CE3-C21B-442A-A6D2-D2F1A74464AF}"};
inline constexpr Guid CLSID_GPRZMakeVehicleRoutingProblemAnalysisLayer{"{C587C530-2F06-470A-83E6-611474DC9250}"};
inline constexpr Guid CLSID_GPRZMakeLastMileDeliveryAnalysisLayer{"{0C78F601-758D-4D62-8CBB-4EC94870F8E3}"};

}  // namespace kovu
