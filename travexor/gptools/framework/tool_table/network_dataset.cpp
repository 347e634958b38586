/*
 * Holds the rows of the network dataset toolset, which ToolTable appends third, after the turn
 * feature class rows and before the server rows.
 */
#include "travexor/gptools/framework/tool_table/toolsets.h"

#include "travexor/gptools/framework/toolbox_messages.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {
namespace {

// Two number ranges meet here: the first four rows count from 13020001, while the last four carry
// 13010015, 13010016, 13010022 and 13010023, out of the range that the analysis rows use. The
// number therefore does not tell the toolset; only the row's fourth value does.
constexpr gp::GPName kTools[] = {
    {L"BuildNetwork", Message::BuildNetworkTitle, Message::BuildNetworkSummary, Message::NetworkDatasetToolset,
     CLSID_GPRZBuildNetwork, 13020001},
    {L"BuildOpenLRCache", Message::BuildOpenLRCacheTitle, Message::BuildOpenLRCacheSummary,
     Message::NetworkDatasetToolset, CLSID_GPRZBuildOpenLRCache, 13020004},
    {L"DissolveNetwork", Message::DissolveNetworkTitle, Message::DissolveNetworkSummary, Message::NetworkDatasetToolset,
     CLSID_GPRZDissolveNetwork, 13020002},
    {L"UpgradeNetwork", Message::UpgradeNetworkTitle, Message::UpgradeNetworkSummary, Message::NetworkDatasetToolset,
     CLSID_GPRZUpgradeNetwork, 13020003},
    {L"CreateNetworkDatasetFromTemplate", Message::CreateNetworkDatasetFromTemplateTitle,
     Message::CreateNetworkDatasetFromTemplateSummary, Message::NetworkDatasetToolset,
     CLSID_GPRZCreateNetworkDatasetFromTemplate, 13010015},
    {L"CreateTemplateFromNetworkDataset", Message::CreateTemplateFromNetworkDatasetTitle,
     Message::CreateTemplateFromNetworkDatasetSummary, Message::NetworkDatasetToolset,
     CLSID_GPRZCreateTemplateFromNetworkDataset, 13010016},
    {L"MakeNetworkDatasetLayer", Message::MakeNetworkDatasetLayerTitle, Message::MakeNetworkDatasetLayerSummary,
     Message::NetworkDatasetToolset, CLSID_GPRZMakeNetworkDatasetLayer, 13010022},
    {L"CreateNetworkDataset", Message::CreateNetworkDatasetTitle, Message::CreateNetworkDatasetSummary,
     Message::NetworkDatasetToolset, CLSID_GPRZCreateNetworkDataset, 13010023},
};

}  // namespace

// The array's length travels with the span, so a new row needs no count changed.
std::span<const gp::GPName> NetworkDatasetTools() { return kTools; }

}  // namespace kovu
