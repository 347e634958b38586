#pragma once

namespace kovu {

class SolveSession;
class RZLastMileDeliverySolver;

/// One last-mile solve: the settings check, the problem from the input classes with the costs of an internal cost
/// matrix, the engine's stages and the written answer.
void SolveLastMileDelivery(SolveSession& session, RZLastMileDeliverySolver& solver);

}  // namespace kovu
