// PNG files through libpng. Every colour type and depth is read as 24 bits
// (transparency composited over white, gamma and colour profiles ignored);
// pictures are written as 8-bit RGB with their resolution. Both go through
// the document's archive. Failures are reported with the JPEG code's causes
// and messages.
#pragma once

#include "Image.h"

class PngImage : public Image {
public:
    PngImage() = default;
    PngImage(std::uint32_t width, std::uint32_t height) : Image(width, height, 24) {}

    void Write(CArchive& ar, int flags, const JpegSaveOptions* options) override;
    void Read(CArchive& ar) override;
};
