// The fuzz targets' scratch folder and failure report.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "display/driver_file.h"

namespace brakmor::fuzz {
namespace {

std::filesystem::path& ScratchPath() {
    // Shared by EnterScratchFolder and its exit handler, whose lambda captures nothing because
    // atexit takes a plain function pointer.
    static std::filesystem::path path;
    return path;
}

}  // namespace

void EnterScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brakmor-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so from here on `pattern` holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot make a scratch folder", __FILE__, __LINE__);
    }
    ScratchPath() = pattern;
    std::filesystem::current_path(ScratchPath());
    // A relative name, so this must follow the change of current folder.
    WriteFile(kDriverFileName, EncodeDriverFile(kEgaPalette));
    // Registered after ScratchPath's static is built, so the handler runs before that path is
    // destroyed.
    std::atexit([] {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during exit, which would
        // terminate the process.
        std::filesystem::remove_all(ScratchPath(), ignored);
    });
}

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        Fail(("cannot write " + path.string()).c_str(), __FILE__, __LINE__);
    }
}

int Display::Run(const std::function<void()>& body) {
    return runtime.Run([&] {
        crt.Start();
        body();
    });
}

// Needs the driver file that EnterScratchFolder writes.
bool Display::OpenScreen() {
    int16_t driver = graph.InstallUserDriver("egaVGA", nullptr);
    int16_t mode = kEgaHiMode;
    graph.InitGraph(driver, mode, "");
    return graph.state().screenOpen;
}

void Fail(std::string_view what, std::string_view file, int line) {
    // A string_view need not end in a null, so each length is passed as the precision.
    std::fprintf(stderr, "%.*s:%d: broken: %.*s\n", static_cast<int>(file.size()), file.data(),
                 line, static_cast<int>(what.size()), what.data());
    // abort skips atexit handlers, so a failing run leaves its scratch folder behind.
    std::abort();
}

}  // namespace brakmor::fuzz
