// The web host as a whole: its start, and the program's output channels, which go into the page
// under the canvas.
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include "display/screen_image.h"
#include "hosts/web/web_page.h"
#include "runtime/cp437.h"

namespace brakmor {
namespace {

WebHost* activeHost = nullptr;

// The program's output bytes (code page 437, lines ended by CR LF) as UTF-8 lines.
std::string OutputText(std::string_view bytes) {
    std::string text;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
            continue;
        }
        text += Cp437ToUtf8(bytes.substr(start, i - start));
        if (i < bytes.size() && bytes[i] == '\n') {
            text += '\n';
        }
        start = i + 1;
    }
    return text;
}

void WriteToPage(std::string_view bytes, bool isError) {
    const std::string text = OutputText(bytes);
    page_write(text.data(), static_cast<int>(text.size()), isError ? 1 : 0);
}

}  // namespace

WebHost::WebHost() : picture_(kScreenPixels), shown_(kScreenPixels) {
    epochMillis_ = emscripten_get_now();
    activeHost = this;
}

WebHost::~WebHost() {
    if (activeHost == this) {
        activeHost = nullptr;
    }
}

WebHost* WebHost::active() {
    return activeHost;
}

void WebHost::WriteStdout(std::string_view bytes) {
    WriteToPage(bytes, false);
}

void WebHost::WriteStderr(std::string_view bytes) {
    WriteToPage(bytes, true);
}

}  // namespace brakmor
