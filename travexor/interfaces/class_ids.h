#pragma once

#include "platform/com/guid.h"

// The IDs of the module's classes and of the categories they are found in. Stored files rely on them.

namespace kovu {

// Component categories
inline constexpr Guid CATID_Solver{"{EAE35861-A806-4100-A148-8E99F6E762B2}"};
inline constexpr Guid CATID_Agent{"{14A4B9CF-BEFA-475A-BAB2-11403ACF37A6}"};
inline constexpr Guid CATID_FunctionFactory{"{FD939A4A-955D-4094-B440-77083E410F41}"};
inline constexpr Guid CATID_DataTypeFactory{"{9E9B6AB1-38E8-46BE-B5B2-C0B1AD46E8D5}"};
inline constexpr Guid CATID_WorkspaceFactory{"{07BC056E-DB8A-11D1-AA81-00C04FA33A15}"};
inline constexpr Guid CATID_ToolGroupA{"{29F0DF2A-0BFD-49BE-90CF-5E74F3AAE8D5}"};
inline constexpr Guid CATID_ToolGroupB{"{7479DC37-304A-4078-A72F-D5C89B85822A}"};
inline constexpr Guid CATID_AnalyzeTask{"{26E079CD-6FB7-40D3-94F7-ED5438E072C5}"};

// Directions
inline constexpr Guid CLSID_RZStreetDirections{"{A0EEC634-8477-46AC-A5E9-510FF650FDAF}"};
inline constexpr Guid CLSID_RZStreetDirection{"{B786BF83-B8F6-438E-9502-517D9FF39445}"};
inline constexpr Guid CLSID_RZStreetDirectionsContainer{"{682566D2-EAF4-4904-9F7A-47CE497BB20A}"};
inline constexpr Guid CLSID_RZStreetDirectionArray{"{2CAFB614-4822-4D8B-A7E3-B965B6A58C4D}"};
inline constexpr Guid CLSID_RZStreetDirectionEventArray{"{513C4C25-8508-4E5A-92E2-1128C54EA107}"};
inline constexpr Guid CLSID_RZStreetDirectionEvent{"{A94F133B-8095-4E99-BC6C-091E53A6363C}"};
inline constexpr Guid CLSID_RZDirectionsStringTypeArray{"{CD452BF5-69D4-4BE1-B3EA-829ADF325A92}"};
inline constexpr Guid CLSID_RZStreetDirectionsAgent{"{C21BC9A1-B784-48F1-8FE7-DF7F12F77D72}"};
inline constexpr Guid CLSID_RZCompactStreetDirectionsAgent{"{F2AB0A09-43C3-4BE3-BB74-1B60E04B3DD0}"};
inline constexpr Guid CLSID_RZCompactStreetDirectionsContainer{"{794347A0-6747-4354-97D9-291B10A8A7F2}"};
inline constexpr Guid CLSID_RZCompactStreetDirectionSummary{"{53E79870-C4B9-4D8F-967E-FDEF95699723}"};
inline constexpr Guid CLSID_RZCompactStreetDirections{"{FEDE26F0-EB78-49DB-B939-EDE35AF150B6}"};
inline constexpr Guid CLSID_RZCompactStreetDirection{"{890D789F-1322-4B34-B559-F35C916149CB}"};
inline constexpr Guid CLSID_RZCompactStreetDirectionArray{"{ECFD85AD-8191-47F4-986F-C7439FA86B2C}"};
inline constexpr Guid CLSID_RZDirectionsXEngine{"{74EA0769-5F7F-47E8-9428-16680D5AB305}"};
inline constexpr Guid CLSID_RZDirectionsOutput{"{76EA017D-CD0D-4A12-BCE7-3AEC9F496E62}"};
inline constexpr Guid CLSID_RZDirectionPoint{"{B793F483-B79B-4C02-9396-4476CC422B37}"};
inline constexpr Guid CLSID_RZElementName{"{045F7DB1-69D0-4820-A794-8E81CA620DEF}"};

// Analysis layers
inline constexpr Guid CLSID_RZAnalyzer{"{13655DB9-8ADE-47BB-87BC-CFC6409BC4F6}"};
inline constexpr Guid CLSID_RZAnalyzeTask{"{BA1438C2-D958-492E-8FFD-4BFCB65B1DF9}"};
inline constexpr Guid CLSID_RZLayerEventsHelper{"{2DC9BB06-7F75-4A64-865C-AAB3AC86220A}"};
inline constexpr Guid CLSID_RZLayer{"{5FBD8571-A560-494F-9FAF-3EDCED5A7890}"};
inline constexpr Guid CLSID_RZStopRenderer{"{7CF9F6E3-376A-49B2-BAEE-C8300798AECE}"};
inline constexpr Guid CLSID_RZMapkitHelper{"{698F456B-A08E-4BC5-9374-4D03DB3E6ECF}"};

// The analysis context, its classes and locating
inline constexpr Guid CLSID_NetworkAnalysisWorkspaceFactory{"{54131ED1-D204-4212-9077-696BD6DA26C4}"};
inline constexpr Guid CLSID_NetworkAnalysisWorkspace{"{EC00B0CA-1CB9-4138-8C88-3A18FCF8D708}"};
inline constexpr Guid CLSID_RZContext{"{E322B95B-B689-4C57-997F-BDB221204738}"};
inline constexpr Guid CLSID_RZContextHelper{"{6A0B0DBD-FAE5-47F0-9D77-CEF37B8631BF}"};
inline constexpr Guid CLSID_RZContextEventsHelper{"{4E549567-AF6A-477E-AC1A-B53625011C7B}"};
inline constexpr Guid CLSID_RZContextFactory{"{C994B352-4ABE-4E39-BA58-60A5542C4F39}"};
inline constexpr Guid CLSID_RZClassDefinition{"{61E2058E-F104-47AA-8C62-33D5BF43EBE8}"};
inline constexpr Guid CLSID_RZClass{"{CF7AF4E6-4FBA-4FB2-A417-92B074B88C90}"};
inline constexpr Guid CLSID_RZLocationObject{"{AD92BC0F-CBEC-474A-982E-746FDA546674}"};
inline constexpr Guid CLSID_RZLocationFeature{"{D4D5923C-EA31-4B8D-9050-6429CF17AB41}"};
inline constexpr Guid CLSID_NamedSet{"{F6B4FE84-7A02-4969-9E72-11B4F8377155}"};
inline constexpr Guid CLSID_RZTraversalResult{"{68225260-EEB3-4DBD-B2B1-75F83EFFC972}"};
inline constexpr Guid CLSID_RZTraversalResultSource{"{708644E1-EB04-4FC3-9B2E-0A71296A82CA}"};
inline constexpr Guid CLSID_RZTraversalResultElement{"{46AC5188-85B6-4745-BDC3-7ACD7E8FFBD9}"};
inline constexpr Guid CLSID_RZTraversalResultSchemaHelper{"{82E7B6F3-2013-4D14-9BA2-03122B2CA2E1}"};
inline constexpr Guid CLSID_RZLocator{"{4319ADE1-D6E5-4818-8380-8EE389D148EA}"};
inline constexpr Guid CLSID_RZLocatorAgentArray{"{36A8B63A-8A3B-46FC-B235-43FB80DAE045}"};
inline constexpr Guid CLSID_RZLocatorFeatureAgent{"{22B4C9AB-32FA-4686-8F5E-8A2A370B3350}"};
inline constexpr Guid CLSID_RZAgentArray{"{F3CA0369-52BF-443F-8580-50BF29C727E2}"};
inline constexpr Guid CLSID_RZLocatorLocationFieldsAgent{"{9479AFF2-7FDE-4C59-B751-0CCAD38B089E}"};
inline constexpr Guid CLSID_RZClassLoader{"{96AEE16D-FAD4-4122-A58F-325777FA4244}"};
inline constexpr Guid CLSID_RZLocation{"{0E244D9B-BE33-4D3D-B921-2ADB5DE0FAE3}"};
inline constexpr Guid CLSID_RZClassObjectComparator{"{53FA915C-27C2-41F4-88E4-64A0D0E9B35A}"};
inline constexpr Guid CLSID_RZLocationRanges{"{B60C64AF-B402-4C1F-BC96-DE48AB5C9815}"};
inline constexpr Guid CLSID_RZLocationRangesObject{"{5E11B876-C41B-4004-A67D-8A9A459111DD}"};
inline constexpr Guid CLSID_RZLocationRangesFeature{"{7A640AF3-B2EF-4A08-8832-F8E55DEDD542}"};
inline constexpr Guid CLSID_RZClassHelper{"{5F2D467A-653F-499C-9098-4A70B67081AB}"};

// Geoprocessing values and factories
inline constexpr Guid CLSID_NetworkServicesSupport{"{7D01696C-1FC9-4F6D-9F75-16033A7A69A4}"};
inline constexpr Guid CLSID_GPRZLayerType{"{26E672DD-CCD4-4E66-91D7-154FE1AFBAE0}"};
inline constexpr Guid CLSID_GPRZLayer{"{F142DE90-B941-4492-8511-4412B51C2F43}"};
inline constexpr Guid CLSID_RZDataTypeFactory{"{FD1BF66F-6FE5-4444-AB3E-A2B643D92FC0}"};
inline constexpr Guid CLSID_RZClassFieldMap{"{E61C9FF8-06BF-42E5-AD66-849364B48549}"};
inline constexpr Guid CLSID_RZClassFieldMapType{"{50BB69AF-1FA9-4482-A910-984FC3BDFFFD}"};
inline constexpr Guid CLSID_RZClassFieldMapProperty{"{8F1A1F12-BC2A-4405-A838-E0B177D9E2D7}"};
inline constexpr Guid CLSID_RZClassFieldType{"{3239D924-DC00-46BC-B08D-E8BB7985028F}"};
inline constexpr Guid CLSID_GPRZDataTypeFactory{"{75005BFC-7A8C-491C-9200-BF4D791784F9}"};
inline constexpr Guid CLSID_GPRZFunctionFactory{"{00DC1255-83BA-49CB-BEEC-C809AD5D2794}"};
inline constexpr Guid CLSID_GPRZIncreaseMaximumEdges{"{A2734124-A691-436F-B6B3-DFAC1D271219}"};
inline constexpr Guid CLSID_GPRZHierarchySettingsType{"{AB30911F-114D-414A-8F66-ACA15B9169B1}"};
inline constexpr Guid CLSID_GPRZHierarchySettings{"{07F27D22-A56C-419B-9931-DD38C60897F1}"};

// Geoprocessing tools
inline constexpr Guid CLSID_GPRZAddLocations{"{EDA0DA6F-90E0-4607-87F1-A938DBD9BAF1}"};
inline constexpr Guid CLSID_GPRZDeleteNetworkAnalysisLayerFunction{"{5B0C7E94-31D6-4F8A-A2C5-96E04D7B18F3}"};
inline constexpr Guid CLSID_GPRZSolve{"{509770D1-8338-4DF4-8F75-91801AA2701A}"};
inline constexpr Guid CLSID_GPRZDirections{"{046914DF-5B8B-44D4-A3D1-FF1863CAB269}"};
inline constexpr Guid CLSID_GPRZCreateClosestFacLayer{"{125A49DA-10D3-4207-A715-7BC42F5F8ACF}"};
inline constexpr Guid CLSID_GPRZCreatePathLayer{"{43C4701A-BDAE-4CFD-A64F-615BCD0F440C}"};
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
inline constexpr Guid CLSID_GPRZUpgradeNetwork{"{843E6346-864C-4D1E-A73C-DF7D9995815B}"};
inline constexpr Guid CLSID_GPRZUpdateAnalysisLayerAttributeParameter{"{B291B813-3A0A-4A79-A36C-BEBADC94A77C}"};
inline constexpr Guid CLSID_GPRZVehicleRoutingProblem{"{A81386D6-2C84-49CF-97F0-7D79FF7DDFBC}"};
inline constexpr Guid CLSID_GPRZUpdateTrafficData{"{36474C01-32A0-40CD-A490-C6A68C805D4C}"};
inline constexpr Guid CLSID_GPRZUpdateTrafficIncidents{"{2EDE8EAC-3845-44D5-8730-0AA130888932}"};
inline constexpr Guid CLSID_GPRZCopyTraversedSourceFeatures{"{B5B7926E-DDAA-406D-BDE5-CE3DEE95D682}"};
inline constexpr Guid CLSID_GPRZMakeRouteAnalysisLayer{"{CCEE80FA-E19D-4D08-BB5D-54A05471D681}"};
inline constexpr Guid CLSID_GPRZMakeServiceAreaAnalysisLayer{"{CB4499FA-4ECB-4016-A3D5-33A47EE076CA}"};
inline constexpr Guid CLSID_GPRZMakeClosestFacilityAnalysisLayer{"{CC05328E-6774-47E4-99CB-C0BFEB23E3AF}"};
inline constexpr Guid CLSID_GPRZMakeODCostMatrixAnalysisLayer{"{CE6C0BBC-03DC-4904-BEB7-6EC35806A01B}"};
inline constexpr Guid CLSID_GPRZMakeLocationAllocationAnalysisLayer{"{C6D7C360-7BF9-4CFB-8E90-82596DE10731}"};
inline constexpr Guid CLSID_GPRZCreateNetworkDatasetFromTemplate{"{E8770C4F-9F5C-485B-9598-9572603173AF}"};
inline constexpr Guid CLSID_GPRZCreateTemplateFromNetworkDataset{"{C6E60C87-DBA7-47C2-90A6-810901B0E19A}"};
inline constexpr Guid CLSID_GPRZMakeNetworkDatasetLayer{"{C782E258-48BC-4482-8066-602CD06F8FBC}"};
inline constexpr Guid CLSID_GPRZCreateNetworkDataset{"{22D40CE3-C21B-442A-A6D2-D2F1A74464AF}"};
inline constexpr Guid CLSID_GPRZMakeVehicleRoutingProblemAnalysisLayer{"{C587C530-2F06-470A-83E6-611474DC9250}"};

// Geoprocessing helpers
inline constexpr Guid CLSID_GPRZUtilities{"{0E96E3B3-83D8-4464-BD20-C986C87764EE}"};
inline constexpr Guid CLSID_RZSolverPropertiesHelper{"{67D8804B-D290-442A-94C3-F185C4AA9A1D}"};
inline constexpr Guid CLSID_RZClassFieldMappingsHelper{"{F9B06640-B7E9-4F87-BAB9-783CF262C9E5}"};
inline constexpr Guid CLSID_GPNetworkDatasetUtilities{"{A2CC6375-1ABC-47F4-8833-298EED27A5EC}"};
inline constexpr Guid CLSID_RZDirectionsPropertiesHelper{"{5E12A3C0-0496-4BAA-8CB7-101D4DD33EC3}"};
inline constexpr Guid CLSID_DEServicesNetworkDataset{"{EE293C11-0742-4FE3-83A3-182092BA92B8}"};

// Scripting objects
inline constexpr Guid CLSID_GPRZServiceAreaSolver{"{F8085686-1394-49C6-8748-C8DED0C4C130}"};
inline constexpr Guid CLSID_GPRZServiceAreaSolverResult{"{F6EEFC56-A729-4C32-9EF3-CB2CFC7E2A84}"};
inline constexpr Guid CLSID_GPRZRouteSolver{"{E07A3825-185D-4599-B90D-F3317BFA9722}"};
inline constexpr Guid CLSID_GPRZRouteSolverResult{"{B799F5C8-CE9E-4CB5-8C23-E12A42D24CCE}"};
inline constexpr Guid CLSID_GPRZODCostMatrixSolver{"{6C8B6FA1-7888-457E-B3D8-686E5C21DD9D}"};
inline constexpr Guid CLSID_GPRZODCostMatrixSolverResult{"{4563AAD0-E830-413B-9BD8-4FFAE198BBBA}"};
inline constexpr Guid CLSID_GPRZClosestFacilitySolver{"{A1A83211-DC40-4F98-9F5A-561B1146AE7C}"};
inline constexpr Guid CLSID_GPRZClosestFacilitySolverResult{"{A33AAC10-85A9-4F24-87F4-D4E2F6E4B2B2}"};
inline constexpr Guid CLSID_GPRZVehicleRoutingProblemSolver{"{A53AF25F-E963-459D-B84E-9665DD99E549}"};
inline constexpr Guid CLSID_GPRZVehicleRoutingProblemSolverResult{"{A5A50BE9-FFDA-4D7E-BFF9-AC9536BBF203}"};
inline constexpr Guid CLSID_GPRZLastMileDeliverySolver{"{A2FEC3F9-961A-49C6-8A4C-33EB1B33B167}"};
inline constexpr Guid CLSID_GPRZLastMileDeliverySolverResult{"{AAB02D64-C33E-4FE6-9FD6-388D6C920309}"};
inline constexpr Guid CLSID_GPRZLocationAllocationSolver{"{3FB48952-DFF1-49F4-A277-14A39A2EF3C0}"};
inline constexpr Guid CLSID_GPRZLocationAllocationSolverResult{"{6259CEBE-86BB-4207-A9FB-703E1AAD80AD}"};
inline constexpr Guid CLSID_GPRZNetworkDataset{"{17125DD9-9CD7-4043-8C08-FC1FAC13DBA3}"};
inline constexpr Guid CLSID_GPRZSolverInsertCursor{"{A5C1C56A-B2AD-42CB-9A5D-46A4FA111DA7}"};
inline constexpr Guid CLSID_GPRZSolverResultSearchCursor{"{AE093B78-C9D7-4326-8FCE-ADEF920EADB0}"};
inline constexpr Guid CLSID_GPRZCatalogPath{"{B9B1A41A-286D-42C2-91BF-6531185CA5FC}"};
inline constexpr Guid CLSID_GPRZPathCosts{"{BD508D74-9899-4BC7-869D-AFCFB01B3CA7}"};

// The server and its values
inline constexpr Guid CLSID_RZCandidateFieldMap{"{CCB3F939-9A7A-4F5F-9589-E560B7EDFE6D}"};
inline constexpr Guid CLSID_RZCandidateFieldMapArray{"{28B1E5D0-C5BE-4316-A90E-73DAD41E1216}"};
inline constexpr Guid CLSID_RZClassCandidateFieldMap{"{50830225-9438-4081-A2EE-218A77C4DF30}"};
inline constexpr Guid CLSID_RZClassCandidateFieldMapArray{"{525B7FD1-CBAF-4511-84E6-BD63199C33C2}"};
inline constexpr Guid CLSID_RZCompactStreetDirectionsArray{"{E7C3518D-7740-4591-8559-CE8F0C2208A4}"};
inline constexpr Guid CLSID_RZServer{"{7B634805-F1EA-4E63-AEF6-646F0B2C73F8}"};
inline constexpr Guid CLSID_RZServerClosestFacilityParams{"{6327F8C9-7A09-4E37-81CE-7238934586D1}"};
inline constexpr Guid CLSID_RZServerClosestFacilityResults{"{0C99EDD5-93F8-4393-8A9D-E99C9589084A}"};
inline constexpr Guid CLSID_RZServerDataLayer{"{8ACB0A90-1B4B-4A43-8CD0-C4A791387436}"};
inline constexpr Guid CLSID_RZServerIP{"{E4D1413B-7C59-4645-99E8-513FD763160F}"};
inline constexpr Guid CLSID_RZServerLP{"{C097D61B-6EB0-4AB0-A1FD-D88CFE8EF1F1}"};
inline constexpr Guid CLSID_RZServerODCostMatrixParams{"{A20D921A-9FDF-4604-90B6-CF264AF9096B}"};
inline constexpr Guid CLSID_RZServerODCostMatrixResults{"{D59045E0-A947-4CF3-AB0E-2AE3690C26CD}"};
inline constexpr Guid CLSID_RZServerNetworkAttribute{"{1F0512D4-A27C-4B20-A5FB-68BE3BCB8D20}"};
inline constexpr Guid CLSID_RZServerNetworkAttributeArray{"{84BE86A3-D237-4457-9429-2F936D4E48F1}"};
inline constexpr Guid CLSID_RZServerNetworkDescription{"{2E047C31-48C9-4ADC-8091-78D9D5BA29A4}"};
inline constexpr Guid CLSID_RZServerNetworkDirections{"{5FF8B033-C449-4BB5-BE2D-0E630CC9C6DC}"};
inline constexpr Guid CLSID_RZServerNetworkSource{"{CFA913FA-52A2-40F9-AEDA-A5134F28DFA6}"};
inline constexpr Guid CLSID_RZServerNetworkSourceArray{"{CB9A595D-710A-48DE-8950-E8E05FE4C162}"};
inline constexpr Guid CLSID_RZServerProperties{"{E83CEC17-DBCA-4188-BD43-FBD1E1009765}"};
inline constexpr Guid CLSID_RZServerPropertySets{"{142B52CE-C68B-465F-9A70-52C3FDF78B6E}"};
inline constexpr Guid CLSID_RZServerRecordSet{"{285030DA-A09E-4808-B25F-ADBF0F9DBDAD}"};
inline constexpr Guid CLSID_RZServerRouteParams{"{64E3EA1D-EB78-407A-8C9C-93A8BAD3096E}"};
inline constexpr Guid CLSID_RZServerRouteResults{"{FF1029EA-9799-4642-8DE6-B2B5031FF5CB}"};
inline constexpr Guid CLSID_RZServerServiceAreaParams{"{2BE25381-F01A-4A00-88B2-73AEB402427E}"};
inline constexpr Guid CLSID_RZServerServiceAreaResults{"{AC6957F7-A239-4B35-9FBD-ED64A0B274E9}"};
inline constexpr Guid CLSID_RZServerTravelMode{"{CCF127C7-20AB-4981-B1B1-6EA20CB2AE47}"};
inline constexpr Guid CLSID_RZServerTravelModeArray{"{A623E679-0D53-48D8-AE57-E128A52A2061}"};
inline constexpr Guid CLSID_RZStreetDirectionsArray{"{993FA42B-4AAD-4940-9DD9-D6FEA20FD140}"};
inline constexpr Guid CLSID_RZServerObjectDescription{"{497E0110-7BB3-4B99-930A-8F1A4A458D73}"};

// Solvers and their helpers
inline constexpr Guid CLSID_RZRouteSolver{"{1A8AA208-3D4A-420F-B82C-F58194A72CB0}"};
inline constexpr Guid CLSID_RZServiceAreaSolver{"{CFC74D3C-998A-4D33-B7B2-5D279CAF0763}"};
inline constexpr Guid CLSID_RZClosestFacilitySolver{"{771F83D4-C698-4836-8222-C0B689A85827}"};
inline constexpr Guid CLSID_RZODCostMatrixSolver{"{865BE173-5D20-4F11-9016-FF27BCA167E2}"};
inline constexpr Guid CLSID_RZVRPSolver{"{52B62278-735F-4DA1-8A4E-2E6F4E3BCD60}"};
inline constexpr Guid CLSID_RZLastMileDeliverySolver{"{14F75519-A372-4629-915A-BED1D7AF5741}"};
inline constexpr Guid CLSID_RZLocationAllocationSolver{"{659CC65B-D656-4F32-87F2-FD0D3058DDF9}"};
inline constexpr Guid CLSID_AllocationPolygon{"{2CDC2A7A-AB8D-4943-9EEA-434E4F1C5E49}"};
inline constexpr Guid CLSID_EnumAllocationPolygon{"{92B2F0A5-32A6-440E-8509-E43F86247C9C}"};
inline constexpr Guid CLSID_AllocationPolygonGenerator{"{8AA00AC6-0F77-4E9A-B6EF-C424C22F0286}"};
inline constexpr Guid CLSID_TinInMemoryFeatureClass{"{D970A1DB-216C-4509-87C5-6242185B7C97}"};
inline constexpr Guid CLSID_PartitionAccumulationRanges{"{015FA704-1FC2-468A-BBA2-D5E81663162E}"};
inline constexpr Guid CLSID_RZAttributeParameterValue{"{F8ED3FA8-0B8B-4A56-A5B1-22973B3290C9}"};
inline constexpr Guid CLSID_RZAttributeParameterValueArray{"{61939E6B-8011-40C5-B672-73EA1E026FEC}"};
inline constexpr Guid CLSID_RZODCostMatrixResult{"{BA4E5541-32F3-4CF1-9ED6-53907AEDFE6C}"};
inline constexpr Guid CLSID_RZVRPResult{"{9927526F-D93F-4B07-97F8-F21E6607F0A3}"};
inline constexpr Guid CLSID_BitMaskCodedValueDomain{"{C4048916-410F-4DCE-9024-BE5BE6BA0A23}"};
inline constexpr Guid CLSID_RZNavigator{"{696ABF5A-F689-43C1-92C1-4BE6B525CD18}"};
inline constexpr Guid CLSID_ServiceAreaIndex{"{9D11E8C9-42FA-4F36-BBF5-D674A6E9C83D}"};
inline constexpr Guid CLSID_RZDissolvePathAgent{"{A8A1439F-EA9E-4484-825F-B95984DB565A}"};
inline constexpr Guid CLSID_RouteIndexHelper{"{F7A04A76-0983-49DF-A465-9CA37B628D04}"};
inline constexpr Guid CLSID_SpaceStringComparator{"{8DC8226E-955F-4C96-AC9F-74A21C48BCC9}"};

// Traffic
inline constexpr Guid CLSID_TrafficUpdater{"{337FF811-81EE-4960-8E62-D389DB4E50F6}"};
inline constexpr Guid CLSID_TrafficProviderCredentials{"{18C02CE6-2B89-4F73-A36E-C50053720B02}"};
inline constexpr Guid CLSID_TrafficRegion{"{48A67BAE-BE90-4E39-87A4-774B35DACA61}"};
inline constexpr Guid CLSID_TrafficFeed{"{C12AA05F-2227-4614-B258-4A8D82A7C052}"};
inline constexpr Guid CLSID_TimeSlice{"{B5CBEAC8-2F0D-48F9-AFB0-3E4F47898198}"};
inline constexpr Guid CLSID_NavteqTrafficProvider{"{1D73B9B2-EEEE-4A3F-9919-5E90C9CABA39}"};
inline constexpr Guid CLSID_TomTomTrafficProvider{"{AE41A359-7951-42E8-BA38-0D288A3B8D45}"};

}  // namespace kovu
