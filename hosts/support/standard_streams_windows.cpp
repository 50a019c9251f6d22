// The standard streams of the Windows programs, set up before main: the bytes the program writes
// go out as they are, as on POSIX (the C library would make each "\n" a "\r\n", and a report that
// ends in "\r\n" already would end in "\r\r\n"); a console shows the UTF-8 they are in while the
// program runs; and brakmor.exe, a windowed program, which Windows starts without standard
// streams, writes into the console it was started from, if any (cmd.exe does not wait for a
// windowed program, so its lines may come after the next prompt).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

bool Usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Points the C library's stream and the system's standard handle at the console.
void ToConsole(std::FILE* stream, DWORD which) {
    if (Usable(GetStdHandle(which)))
        return;
    if (std::freopen("CONOUT$", "w", stream) != nullptr)
        SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

class StandardStreams {
public:
    StandardStreams() {
        if ((!Usable(GetStdHandle(STD_OUTPUT_HANDLE)) || !Usable(GetStdHandle(STD_ERROR_HANDLE))) &&
            AttachConsole(ATTACH_PARENT_PROCESS)) {
            ToConsole(stdout, STD_OUTPUT_HANDLE);
            ToConsole(stderr, STD_ERROR_HANDLE);
        }
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        DWORD mode = 0;
        if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
            savedCodePage_ = GetConsoleOutputCP();
            SetConsoleOutputCP(CP_UTF8);
        }
    }
    // The console is the user's: its code page goes back as it was.
    ~StandardStreams() {
        if (savedCodePage_ != 0) {
            std::fflush(stdout);
            SetConsoleOutputCP(savedCodePage_);
        }
    }

private:
    UINT savedCodePage_ = 0;
};

const StandardStreams standardStreams;

}  // namespace
