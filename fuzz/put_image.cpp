// Image blocks of any content at any position and in any mode, put on a patterned screen: a
// call may change only the pixels of the block's rectangle on the screen (whole rows that the
// block holds, cut at the bottom edge), only to colours 0 to 15, and may read nothing outside
// the block. A call for a picture that does not fit changes nothing.
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "display/graph.h"
#include "display/image_block.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_support.h"

namespace brakmor::fuzz {
namespace {

struct Rectangle {
    int32_t left = 0, top = 0, right = -1, bottom = -1;  // inclusive; no rows when bottom < top
};

Rectangle DrawnArea(int16_t x, int16_t y, std::span<const uint8_t> block) {
    ImageHeader header;
    if (!ReadImageHeader(block, header) || x < 0 || y < 0 || x + header.width - 1 >= kScreenWidth)
        return {};
    const int64_t rowsHeld =
        static_cast<int64_t>(block.size() - kImageHeaderSize) / header.bytesPerRow;
    const int64_t rows = std::min<int64_t>({header.height, rowsHeld, kScreenHeight - y});
    return {x, y, x + header.width - 1, static_cast<int32_t>(y + rows - 1)};
}

void PutBlocks(FuzzInput& input, Graph& graph, Video& video) {
    auto& pixels = video.graphics.pixels;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x)
            video.graphics.At(x, y) = static_cast<uint8_t>((x ^ (y * 3)) & 0x0F);
    }
    auto before = std::make_unique<std::array<uint8_t, kScreenWidth * kScreenHeight>>();
    // A few calls per input keep each run quick; the screen check after each is the cost.
    for (int call = 0; call < 8 && !input.empty(); ++call) {
        const int16_t x = input.Coordinate(kScreenWidth);
        const int16_t y = input.Coordinate(kScreenHeight);
        const uint8_t modeChoice = input.Take<uint8_t>() % 6;
        const uint16_t mode = modeChoice < 5 ? modeChoice : input.Take<uint16_t>();
        const auto bytes = input.SizedBytes();
        // A block of exactly its own size, so that the sanitizer sees any read beyond it.
        const std::vector<uint8_t> block(bytes.begin(), bytes.end());
        *before = pixels;
        graph.PutImage(x, y, block, mode);
        const Rectangle area = DrawnArea(x, y, block);
        for (int32_t row = 0; row < kScreenHeight; ++row) {
            const size_t start = static_cast<size_t>(row * kScreenWidth);
            const auto now = std::span(pixels).subspan(start, kScreenWidth);
            const auto then = std::span(*before).subspan(start, kScreenWidth);
            if (row < area.top || row > area.bottom) {
                FUZZ_CHECK(std::equal(now.begin(), now.end(), then.begin()));
                continue;
            }
            const auto left = static_cast<size_t>(area.left);
            const auto right = static_cast<size_t>(area.right) + 1;
            FUZZ_CHECK(std::equal(now.begin(), now.begin() + left, then.begin()));
            FUZZ_CHECK(std::equal(now.begin() + right, now.end(), then.begin() + right));
            FUZZ_CHECK(std::all_of(now.begin() + left, now.begin() + right,
                                   [](uint8_t colour) { return colour < kPaletteSize; }));
        }
    }
}

}  // namespace
}  // namespace brakmor::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    brakmor::fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brakmor::fuzz::FuzzInput input(data, size);
    brakmor::fuzz::Display display;
    const int status = display.Run([&] {
        FUZZ_CHECK(display.OpenScreen());
        brakmor::fuzz::PutBlocks(input, display.graph, *display.video);
    });
    FUZZ_CHECK(status == 0);
    return 0;
}
