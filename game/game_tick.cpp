// GameTick and the player's side of it: the clock, the key commands, the submarine and its
// torpedo. The enemy's steps live in enemy.cpp.
#include <string>

#include "game/colours.h"
#include "game/machine.h"

namespace brakmor {
namespace {

constexpr uint8_t kEnterKey = 13;
constexpr uint8_t kEscKey = 27;
constexpr int16_t kPlayerSpeed = 5;
constexpr int16_t kRightRestX = 541;  // a player at or beyond this column stops moving right
constexpr int16_t kTorpedoSpeed = 3;
constexpr int16_t kTorpedoOffsetX = 48;  // the conning tower, where the torpedo leaves
constexpr int16_t kTorpedoStartY = 275;
constexpr int16_t kLaneTop = 299;
constexpr int16_t kLaneBottom = 321;

void ObeyKey(GameState& game, uint8_t key) {
    switch (key) {
        case kEnterKey:
            FireTorpedo(game);
            break;
        case 'w':
            StopPlayer(game);
            break;
        case 'a':
            SteerLeft(game);
            break;
        case 'd':
            SteerRight(game);
            break;
        case kEscKey:
            GiveUp(game);
            break;
        default:
            break;  // upper case and every other key are read and ignored
    }
}

void FlyTorpedo(Machine& machine) {
    GameState& game = machine.game;
    Graph& graph = machine.graph;
    graph.SetColor(kSea);
    graph.Line(game.torpedoX, game.torpedoY, game.torpedoX, Wrap16(game.torpedoY - kTorpedoLength));
    if (game.torpedoY <= 0) {
        game.torpedoActive = 0;
        return;
    }
    graph.SetColor(kWhite);
    game.torpedoY = Wrap16(game.torpedoY - kTorpedoSpeed - game.accelerator);
    graph.Line(game.torpedoX, game.torpedoY, game.torpedoX, Wrap16(game.torpedoY - kTorpedoLength));
}

}  // namespace

void FireTorpedo(GameState& game) {
    if (game.torpedoActive != 0) {
        return;
    }
    game.torpedoActive = 1;
    game.torpedoX = Wrap16(game.playerX + kTorpedoOffsetX);
    game.torpedoY = kTorpedoStartY;
}

void StopPlayer(GameState& game) {
    game.movingRight = 0;
    game.movingLeft = 0;
}

void SteerLeft(GameState& game) {
    game.movingRight = 0;
    game.movingLeft = 1;
}

void SteerRight(GameState& game) {
    game.movingLeft = 0;
    game.movingRight = 1;
}

void GiveUp(GameState& game) {
    game.clock = 0;
}

void DrawPlayer(Machine& machine) {
    Graph& graph = machine.graph;
    graph.SetFillStyle(kSolidFill, kBlack);
    graph.Bar(0, kLaneTop, graph.GetMaxX(), kLaneBottom);
    graph.PutImage(machine.game.playerX, machine.game.playerY, machine.game.playerImage, 0);
}

void GameTick(Machine& machine) {
    GameState& game = machine.game;
    Crt& crt = machine.crt;

    game.clock -= 1;

    // The clock also goes to the text console, which is hidden while the game draws.
    crt.GotoXY(9, 1);
    crt.Write("    ");
    crt.GotoXY(9, 1);
    crt.Write(ClockFigure(game.clock));

    if (crt.KeyPressed()) {
        ObeyKey(game, crt.ReadKey());
    }

    if (game.movingRight == 1) {
        if (game.playerX >= kRightRestX) {
            game.movingRight = 0;
        } else {
            game.playerX = Wrap16(game.playerX + kPlayerSpeed + game.accelerator);
            DrawPlayer(machine);
        }
    }
    if (game.movingLeft == 1) {
        if (game.playerX <= 0) {
            game.movingLeft = 0;
        } else {
            game.playerX = Wrap16(game.playerX - kPlayerSpeed - game.accelerator);
            DrawPlayer(machine);
        }
    }

    if (game.torpedoActive == 1) {
        FlyTorpedo(machine);
    }

    MoveShip(machine);
    DrawShip(machine);
    UpdateDepthCharge(machine);
    CheckTorpedoHit(machine);
}

}  // namespace brakmor
