// A document's work image in the reference decoders' form.
#pragma once

#include "ReferencePictures.h"
#include "WorkImage.h"

// The work image as a top-first RGB picture.
inline RgbPicture PictureOf(const WorkImage& image)
{
    RgbPicture picture{image.width, image.height, {}};
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* row = image.Bits() + y * image.stride;
        for (int x = 0; x < image.width; ++x)
            picture.rgb.insert(picture.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return picture;
}
