// mkdata image: a picture text grid to a put-image file.
#include "display/image_block.h"
#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {

void WriteImage(const std::string& picturePath, const std::string& outPath) {
    const Picture picture = ReadPicture(picturePath);
    WriteFile(outPath, EncodeImageBlock(picture.width, picture.height, picture.colours));
}

}  // namespace brakmor::mkdata
