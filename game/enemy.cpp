// The enemy's steps of a tick: the ship, the depth charge and the torpedo's hit test. They keep
// their place in the tick; the enemy fleet itself is still to come, so for now they do nothing.
#include "game/machine.h"

namespace brakmor {

void MoveShip(Machine& /*machine*/) {}
void DrawShip(Machine& /*machine*/) {}
void UpdateDepthCharge(Machine& /*machine*/) {}
void CheckTorpedoHit(Machine& /*machine*/) {}

}  // namespace brakmor
