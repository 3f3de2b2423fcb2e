// TARGA files: 24-bit uncompressed (type 2) and run-length encoded (type 10)
// pictures are read; uncompressed type-2 files are written.
#pragma once

#include "Image.h"

class TgaImage : public Image {
public:
    TgaImage() = default;
    TgaImage(std::uint32_t width, std::uint32_t height, int bitsPerPixel) : Image(width, height, bitsPerPixel) {}

    void Write(CArchive& ar, int flags, const JpegSaveOptions* options) override;
    void Read(CArchive& ar) override;

private:
    void DecodeRunLength(CArchive& ar);
};
