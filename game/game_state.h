// GameState: every variable of the game in one record, and the procedures of one tick.
//
// Integer fields are 16-bit and signed, and sums wrap around as they do on a 16-bit
// machine: every update goes through Wrap16, which C++20 defines as modular. Flags hold 0 or 1
// and are tested for equality with 1.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace brakmor {

struct Machine;

// The kinds of enemy ship, 1 to 4; the state's shipKind is 0 before the first tick.
enum ShipKind : int16_t {
    Tanker = 1,
    UBoot = 2,
    Schnellboot = 3,
    Panzerjaeger = 4,
};

using Image = std::vector<uint8_t>;  // the byte-exact content of an image file

// The clock counts tenths: 10000 is the start value 1000.0, one tick takes 1 off, the bonus
// adds 20000. Integer tenths give the exact decimal figures a real number can only approach.
inline constexpr int32_t kClockStartTenths = 10000;
inline constexpr int32_t kClockBonusTenths = 20000;
inline constexpr int32_t kClockEndBelowTenths = 8;

// The torpedo is the vertical segment from row torpedoY up to row torpedoY - kTorpedoLength: the
// tick draws and paints it over by that length, the hit test looks just beyond its tip.
inline constexpr int16_t kTorpedoLength = 10;

struct GameState {
    int16_t accelerator = 0;
    int16_t bonusGiven = 0;
    int16_t shipDirection = 0;
    int16_t shipX = 0;
    int16_t shipY = 0;
    int16_t playerX = 0;
    int16_t playerY = 0;
    int16_t torpedoX = 0;
    int16_t torpedoY = 0;
    int16_t shipKind = 0;  // a ShipKind
    int16_t movingRight = 0;
    int16_t movingLeft = 0;
    int16_t torpedoActive = 0;
    int16_t score = 0;
    int16_t chargeActive = 0;
    int16_t chargeX = 0;
    int16_t chargeY = 0;
    std::array<Image, 4> shipImages;  // indexed by ShipKind - 1
    Image playerImage;
    Image explosionImage;
    int32_t clock = 0;  // in tenths
};

constexpr int16_t Wrap16(int32_t value) {
    return static_cast<int16_t>(value);
}

// The result: won with this many points or more.
inline constexpr int16_t kWinningScore = 10000;
inline bool Won(const GameState& game) {
    return game.score >= kWinningScore;
}

// The clock figure: the clock rounded to a whole number, halves away from zero.
constexpr int32_t ClockFigure(int32_t clockTenths) {
    return clockTenths >= 0 ? (clockTenths + 5) / 10 : -((-clockTenths + 5) / 10);
}

// One step of the game.
void GameTick(Machine& machine);
void DrawPlayer(Machine& machine);

// The key commands of a tick.
void FireTorpedo(GameState& game);
void StopPlayer(GameState& game);
void SteerLeft(GameState& game);
void SteerRight(GameState& game);
void GiveUp(GameState& game);

// The enemy's steps of a tick.
void MoveShip(Machine& machine);
void RespawnShip(Machine& machine);
void DrawShip(Machine& machine);
void UpdateDepthCharge(Machine& machine);
void CheckTorpedoHit(Machine& machine);

}  // namespace brakmor
