// A document's work image in the reference decoders' form.
#pragma once

#include "PicturePlanes.h"
#include "ReferencePictures.h"
#include "WorkImage.h"

#include <vector>

// The work image as a top-first RGB picture; with its extra plane (of that
// layout), flattened as a save into a format without one writes it.
inline RgbPicture PictureOf(const WorkImage& image, const PlaneLayout& layout = {})
{
    RgbPicture picture{image.width, image.height, {}};
    std::vector<std::uint8_t> flat(3 * static_cast<std::size_t>(image.width));
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* row = image.Bits() + y * image.stride;
        if (image.Extra() && !layout.Empty()) {
            FlattenRow(row, image.Extra()->Bits() + y * image.Extra()->stride, layout,
                       static_cast<std::uint32_t>(image.width), flat.data());
            row = flat.data();
        }
        for (int x = 0; x < image.width; ++x)
            picture.rgb.insert(picture.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return picture;
}
