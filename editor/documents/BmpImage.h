// Windows bitmap files: 24-bit, 8-bit (uncompressed and RLE8) and 4-bit
// pictures with an info header of 40 bytes or one of its later versions are
// read, 24-bit ones written with the 40-byte header.
#pragma once

#include "Image.h"

class BmpImage : public Image {
public:
    BmpImage() = default;
    BmpImage(std::uint32_t width, std::uint32_t height, int bitsPerPixel) : Image(width, height, bitsPerPixel) {}

    void Write(CArchive& ar, int flags, const JpegSaveOptions* options) override;
    void Read(CArchive& ar) override;

private:
    void ReadRows(CArchive& ar);
    void DecodeRle8(CArchive& ar);
};
