// The enemy's steps of a tick: the ship crossing the sea, the Panzerjaeger's depth charge, and
// the torpedo's hit test with the explosion, the score and the time bonus.
//
// Collision is decided by screen colour alone, so these steps read pixels only after everything
// of the tick has been drawn, and every sum wraps at 16 bits like the fields it lands in.
#include "game/colours.h"
#include "game/machine.h"
#include "game/status_line.h"

namespace brakmor {
namespace {

struct ShipTraits {
    int16_t stillSpeed;   // pixels per tick while the player stands still
    int16_t movingSpeed;  // while the player moves
    int16_t points;
};

// Indexed by ShipKind - 1.
constexpr ShipTraits kShipTraits[] = {
    {1, 2, 100},  // Tanker
    {2, 4, 300},  // UBoot
    {4, 7, 700},  // Schnellboot
    {3, 5, 500},  // Panzerjaeger
};

constexpr int16_t kShipFirstX = 1;  // a ship moves while its left edge lies in 1 to 540
constexpr int16_t kShipLastX = 540;
constexpr int16_t kSunkShipX = 600;  // outside the range, so that the next tick brings a new ship
constexpr int16_t kShipTopMin = 20;
constexpr uint16_t kShipTopRows = 200;  // ships come in with their top edge at rows 20 to 219
constexpr int16_t kBoxWidth = 100;      // the box painted over is 101 x 51 pixels
constexpr int16_t kBoxHeight = 50;
constexpr int16_t kShipMovesRight = 1;  // 2 moves left, and so does any other direction

constexpr int16_t kChargeOffset = 40;  // dropped from (shipX + 40, shipY + 40)
constexpr uint16_t kChargeRadius = 4;
constexpr int16_t kChargeGoneBelow = 280;
constexpr int16_t kChargeProbesBelow = 260;
constexpr int16_t kChargeProbeDistance = 5;  // the pixel just under the circle's lowest row

constexpr int16_t kTorpedoProbeDistance = kTorpedoLength + 1;  // just above the tip
constexpr int16_t kBonusAbove = 5000;
constexpr char kExplosionNote[] = "mf o0 l64;g";
constexpr uint16_t kExplosionMillis = 130;

const ShipTraits* TraitsOf(int16_t kind) {
    if (kind < Tanker || kind > Panzerjaeger) {
        return nullptr;
    }
    return &kShipTraits[kind - Tanker];
}

bool PlayerMoving(const GameState& game) {
    return game.movingRight == 1 || game.movingLeft == 1;
}

void PaintOverShipBox(Machine& machine) {
    const GameState& game = machine.game;
    machine.graph.SetFillStyle(kSolidFill, kSea);
    machine.graph.Bar(game.shipX, game.shipY, Wrap16(game.shipX + kBoxWidth),
                      Wrap16(game.shipY + kBoxHeight));
}

void DrawCharge(Machine& machine, uint16_t colour) {
    machine.graph.SetColor(colour);
    machine.graph.Circle(machine.game.chargeX, machine.game.chargeY, kChargeRadius);
}

void SinkShip(Machine& machine) {
    GameState& game = machine.game;
    Graph& graph = machine.graph;
    // The note is handed over first so that it sounds from the next timer tick, during the pause.
    machine.music.PlayMusic(kExplosionNote);
    graph.PutImage(game.shipX, game.shipY, game.explosionImage, 0);
    machine.crt.Delay(kExplosionMillis);
    PaintOverShipBox(machine);
    game.shipX = kSunkShipX;
    const ShipTraits* traits = TraitsOf(game.shipKind);
    game.score = Wrap16(game.score + (traits != nullptr ? traits->points : 0));
    if (game.score > kBonusAbove && game.bonusGiven == 0) {
        game.clock += kClockBonusTenths;
        game.bonusGiven = 1;
    }
    RedrawStatusFigure(graph, kScoreColumn, game.score);
}

}  // namespace

void MoveShip(Machine& machine) {
    GameState& game = machine.game;
    if (game.shipX > kShipLastX || game.shipX < kShipFirstX) {
        RespawnShip(machine);
        return;
    }
    const ShipTraits* traits = TraitsOf(game.shipKind);
    if (traits == nullptr) {
        return;
    }
    const int16_t speed = PlayerMoving(game) ? traits->movingSpeed : traits->stillSpeed;
    if (game.shipDirection == kShipMovesRight) {
        game.shipX = Wrap16(game.shipX + speed + game.accelerator);
    } else {
        game.shipX = Wrap16(game.shipX - speed - game.accelerator);
    }
}

void RespawnShip(Machine& machine) {
    GameState& game = machine.game;
    PaintOverShipBox(machine);
    // Three draws, always in this order, so that a seed replays the same fleet.
    game.shipDirection = static_cast<int16_t>(machine.random.Next(2) + 1);
    game.shipX = game.shipDirection == kShipMovesRight ? kShipFirstX : kShipLastX;
    game.shipY = static_cast<int16_t>(machine.random.Next(kShipTopRows) + kShipTopMin);
    game.shipKind = static_cast<int16_t>(machine.random.Next(4) + 1);
}

void DrawShip(Machine& machine) {
    const GameState& game = machine.game;
    if (TraitsOf(game.shipKind) == nullptr) {
        return;
    }
    machine.graph.PutImage(game.shipX, game.shipY, game.shipImages[game.shipKind - Tanker], 0);
}

void UpdateDepthCharge(Machine& machine) {
    GameState& game = machine.game;
    if (game.shipKind != Panzerjaeger && game.chargeActive != 1) {
        return;
    }
    if (game.chargeActive == 1) {
        DrawCharge(machine, kSea);
        const int16_t fall = PlayerMoving(game) ? 2 : 1;
        game.chargeY = Wrap16(game.chargeY + fall + game.accelerator);
        DrawCharge(machine, kBlack);
    } else {
        // A charge does not fall in the tick it is launched.
        game.chargeX = Wrap16(game.shipX + kChargeOffset);
        game.chargeY = Wrap16(game.shipY + kChargeOffset);
        game.chargeActive = 1;
        DrawCharge(machine, kBlack);
    }
    if (game.chargeY > kChargeGoneBelow) {
        DrawCharge(machine, kSea);
        game.chargeActive = 0;
    }
    // Also in the tick of removal: a fast charge's last probe can land in the black lane band.
    // A probe past the bottom row reads the sea (kOffScreenColour) and strikes nobody.
    if (game.chargeY > kChargeProbesBelow &&
        machine.graph.GetPixel(game.chargeX, Wrap16(game.chargeY + kChargeProbeDistance)) ==
            kBlack) {
        game.clock = 0;
    }
}

void CheckTorpedoHit(Machine& machine) {
    GameState& game = machine.game;
    if (game.torpedoActive != 1) {
        return;
    }
    const int16_t probeY = Wrap16(game.torpedoY - kTorpedoProbeDistance);
    if (machine.graph.GetPixel(game.torpedoX, probeY) == kSea) {
        return;
    }
    // Any colour but sea below the status line is a hit on the current ship, wherever it is;
    // the white status-line text only stops the torpedo.
    if (probeY > kStatusLineBottom) {
        SinkShip(machine);
    }
    game.torpedoActive = 0;
    machine.graph.SetColor(kSea);
    machine.graph.Line(game.torpedoX, game.torpedoY, game.torpedoX,
                       Wrap16(game.torpedoY - kTorpedoLength));
}

}  // namespace brakmor
