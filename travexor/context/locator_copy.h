#pragma once

namespace kovu {

class RZContext;
struct IRZContext;

/// Gives `target` copies of the default and class locators of `source`, bound to the target's network, so that a copied
/// analysis locates its rows as the original does: with its tolerances, the sources it searches and their queries.
/// Class locators that only the target had are dropped. A source without a default locator leaves the target's.
void CopyLocators(RZContext& target, IRZContext& source);

}  // namespace kovu
