// Driver files of any content: the check accepts exactly the files that the build's encoder
// writes (what it accepts encodes back to the same bytes), and InitGraph opens the screen for
// those files and for no other.
#include "display/driver_file.h"

#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    brakmor::fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brakmor;
    const std::vector<uint8_t> bytes(data, data + size);
    const auto palette = DecodeDriverFile(bytes);
    if (palette) {
        FUZZ_CHECK(EncodeDriverFile(*palette) == bytes);
    }

    fuzz::WriteFile(kDriverFileName, bytes);
    fuzz::Display display;
    const int status = display.Run([&] {
        FUZZ_CHECK(display.OpenScreen() == palette.has_value());
        if (palette) {
            FUZZ_CHECK(display.video->graphics.palette == *palette);
        }
    });
    FUZZ_CHECK(status == 0);
    return 0;
}
