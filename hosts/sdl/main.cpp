// Brakmor for players: opens the game window on the SDL host, builds the machine on it and runs
// the program; its exit status is the program's. Like the original, it takes no arguments and
// ignores any it is given.
#include <cstdio>
#include <exception>
#include <memory>

#include "game/machine.h"
#include "game/program.h"
#include "hosts/sdl/sdl_host.h"

int main() {
    std::unique_ptr<brakmor::SdlHost> host;
    try {
        host = std::make_unique<brakmor::SdlHost>();
    } catch (const brakmor::SdlHostError& error) {
        std::fprintf(stderr,
                     "brakmor: %s\n"
                     "brakmor: the game needs a graphical display to open its window on "
                     "(is DISPLAY or WAYLAND_DISPLAY set?)\n",
                     error.what());
        return 1;
    }
    try {
        // The machine is large and lives on the heap; it goes before the host it runs on.
        auto machine = std::make_unique<brakmor::Machine>(*host);
        return brakmor::RunBrakmor(*machine);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brakmor: %s\n", error.what());
        return 1;
    }
}
