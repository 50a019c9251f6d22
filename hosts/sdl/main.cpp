// Brakmor for players: opens the game window on the SDL host, builds the machine on it and runs
// the program; its exit status is the program's. The program takes no arguments and ignores any
// it is given.
#include <cstdio>
#include <cstdlib>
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
        std::fprintf(stderr, "brakmor: %s\n", error.what());
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
            std::fprintf(stderr,
                         "brakmor: the game needs a graphical display, and neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set\n");
        } else {
            std::fprintf(stderr,
                         "brakmor: the game needs a graphical display; is %s=%s running "
                         "and open to this user?\n",
                         x11 != nullptr && *x11 != '\0' ? "DISPLAY" : "WAYLAND_DISPLAY",
                         x11 != nullptr && *x11 != '\0' ? x11 : wayland);
        }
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
