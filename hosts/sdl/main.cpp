// Brakmor for players: opens the game window on the SDL host, builds the machine on it and runs
// the program; its exit status is the program's. --help prints the controls and ends with 0;
// every other argument is ignored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "game/machine.h"
#include "game/program.h"
#include "hosts/sdl/sdl_host.h"

namespace {

constexpr const char* kHelp =
    "Usage: brakmor [--help]\n"
    "\n"
    "Type the accelerator at the prompt (0 is the standard speed) and Enter, read the mission,\n"
    "press a key. The clock runs down from 1000; 10000 points win.\n"
    "\n"
    "Keys:\n"
    "  a / d             steer left / right\n"
    "  w                 stop\n"
    "  Enter             fire\n"
    "  Esc               give up\n"
    "  P, F1, Pause      pause; any key or a click resumes (the key is not typed)\n"
    "  Alt+Enter         fullscreen on and off\n"
    "  PrintScreen, F12  screenshot\n"
    "  Ctrl+C, Ctrl+Break, closing the window: end at once, also while paused\n"
    "\n"
    "The game also pauses when its window loses the focus or is minimised, and when the\n"
    "gamepad in use is unplugged; coming back to the window alone does not resume.\n"
    "\n"
    "Gamepad (any number; the first one that moves is used):\n"
    "  D-pad or left stick left / right   steer (a / d); letting go stops (w)\n"
    "  B                                  stop (w)\n"
    "  A                                  fire (Enter)\n"
    "  Back / Select                      give up (Esc)\n"
    "  Start                              pause; any button resumes\n"
    "  at the prompt: A or Start          standard speed (0 and Enter)\n"
    "  mission text and result: any button goes on (Enter)\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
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
