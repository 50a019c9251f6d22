// The web host's side of the pause (hosts/support/host_pause.h): the sound handed over and the
// picture dimmed while the program is held, the page told, and its callbacks awaited.
#include <span>
#include <vector>

#include "display/pause_picture.h"
#include "display/screen_image.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_page.h"

namespace brakmor {

int64_t WebHost::HostMicros() {
    return PageNanos() / 1000;
}

void WebHost::Freeze() {
    RenderSound();
    HandOverSound();
    DrawNow();
    std::vector<uint32_t> dimmed = picture_;
    DimForPause(std::span<uint32_t, kScreenPixels>(dimmed.data(), kScreenPixels));
    page_put_rows(dimmed.data(), 0, kScreenHeight);
    page_paused(1);
}

void WebHost::WaitARound() {
    // The page's key, click and break callbacks come in during the wait.
    page_wait(1000.0, 1);
}

void WebHost::Thaw() {
    page_paused(0);
    shownPicture_.Invalidate();  // the whole picture again
    DrawNow();
}

}  // namespace brakmor
