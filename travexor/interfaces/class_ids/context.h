/*
 * Gives the classes of the analysis context and of locating their fixed IDs, as compile-time Guid
 * values built from braced text. The constants are inline, so many source files can include the
 * header and the program still has one definition of each. None refers to another, so their order
 * carries no meaning, but each value has to stay as it is and differ from the rest.
 */
#pragma once

#include "platform/com/guid.h"

// The IDs of the analysis context, its classes and locating. Stored files rely on them.

namespace kovu {

inline constexpr Guid CLSID_NetworkAnalysisWorkspaceFactory{"{54131ED1-D204-4212-9077-696BD6DA26C4}"};
inline constexpr Guid CLSID_NetworkAnalysisWorkspace{"{EC00B0CA-1CB9-4138-8C88-3A18FCF8D708}"};
inline constexpr Guid CLSID_RZContext{"{E322B95B-B689-4C57-997F-BDB221204738}"};
inline constexpr Guid CLSID_RZContextHelper{"{6A0B0DBD-FAE5-47F0-9D77-CEF37B8631BF}"};
inline constexpr Guid CLSID_RZContextEventsHelper{"{4E549567-AF6A-477E-AC1A-B53625011C7B}"};
inline constexpr Guid CLSID_RZContextFactory{"{C994B352-4ABE-4E39-BA58-60A5542C4F39}"};
// Identifies a class to create, not an interface to ask for: IRZClassDefinition::kIid begins
// 33BD1554, this value 61E2058E. Both are written as braced text, so take care not to copy one in
// place of the other.
inline constexpr Guid CLSID_RZClassDefinition{"{61E2058E-F104-47AA-8C62-33D5BF43EBE8}"};
inline constexpr Guid CLSID_RZClass{"{CF7AF4E6-4FBA-4FB2-A417-92B074B88C90}"};
// A class ID must not be all zero, because IRZClassDefinition::get_ClassCLSID uses that value to
// say that the row class is left to the context.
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

}  // namespace kovu
