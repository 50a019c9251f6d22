// mkdata driver: the graphics driver file, with the EGA palette.
#include "display/driver_file.h"
#include "runtime/video.h"
#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {

void WriteDriver(const std::string& outPath) {
    WriteFile(outPath, EncodeDriverFile(kEgaPalette));
}

}  // namespace brakmor::mkdata
