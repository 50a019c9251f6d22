// GameState as JSON.
#include "game/state_json.h"

#include <sstream>

namespace brakmor {

std::string GameStateJson(const GameState& g) {
    // The clock counts tenths. Division truncates toward zero, so -5 splits into 0 and -5: the
    // whole part has lost the sign, which is why it is written apart, giving "-0.5" and not
    // "0.-5". 9999 gives "999.9".
    const int32_t whole = g.clock / 10;
    const int32_t tenth = g.clock % 10;
    std::ostringstream clock;
    if (g.clock < 0)
        clock << '-';
    clock << (whole < 0 ? -whole : whole) << '.' << (tenth < 0 ? -tenth : tenth);
    std::ostringstream out;
    // The clock goes in without quotes, as a JSON number like the other fields.
    out << "{\"accelerator\":" << g.accelerator << ",\"bonusGiven\":" << g.bonusGiven
        << ",\"shipDirection\":" << g.shipDirection << ",\"shipX\":" << g.shipX
        << ",\"shipY\":" << g.shipY << ",\"playerX\":" << g.playerX << ",\"playerY\":" << g.playerY
        << ",\"torpedoX\":" << g.torpedoX << ",\"torpedoY\":" << g.torpedoY
        << ",\"shipKind\":" << g.shipKind << ",\"movingRight\":" << g.movingRight
        << ",\"movingLeft\":" << g.movingLeft << ",\"torpedoActive\":" << g.torpedoActive
        << ",\"score\":" << g.score << ",\"chargeActive\":" << g.chargeActive
        << ",\"chargeX\":" << g.chargeX << ",\"chargeY\":" << g.chargeY
        << ",\"clock\":" << clock.str() << "}";
    return out.str();
}

}  // namespace brakmor
