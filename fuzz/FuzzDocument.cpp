// The whole load procedure: a document of the type the first byte picks
// opens the rest as its file, through the framework's open sequence, the
// reader, the conversion to 24 bits and the work image.
#include "FuzzSupport.h"
#include "MorvaneDoc.h"

#include <memory>
#include <vector>

namespace {

std::unique_ptr<CMorvaneDoc> DocumentOfType(std::uint8_t selector)
{
    switch (selector % 4) {
    case 0: return std::make_unique<CMorvaneDoc>();
    case 1: return std::make_unique<CMorvaneDocBmp>();
    case 2: return std::make_unique<CMorvaneDocJpg>();
    default: return std::make_unique<CMorvaneDocPng>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return -1;
    const std::uint8_t selector = data[0];
    static InputFile input;
    input.Replace(data + 1, size - 1);

    const std::unique_ptr<CMorvaneDoc> doc = DocumentOfType(selector);
    if (doc->OnOpenDocument(input.Path().c_str())) {
        // A picture that opened must be whole: size, header and every row.
        if (const WorkImage* image = doc->GetWorkImage()) {
            if (doc->GetImageSize() != CSize(image->width, image->height) || image->header.biWidth != image->width ||
                image->header.biHeight != image->height)
                __builtin_trap();
            CheckBufferIsWhole(image->Bits(), image->BufferSize());
            // Alpha and low bytes the reader kept: a plane of the picture's
            // size, whole, that a step warps with the picture.
            if (WorkImage* plane = image->Extra()) {
                if (plane->width != image->width || plane->height != image->height ||
                    plane->PixelBytes() != doc->GetPlaneLayout().Bytes())
                    __builtin_trap();
                CheckBufferIsWhole(plane->Bits(), plane->BufferSize());
                doc->GetWorkImage()->MovePointA(0, 0, image->width / 2, image->height / 2);
                CheckBufferIsWhole(plane->Bits(), plane->BufferSize());
            }
            // The source reads from the working pixels until a step copies it.
            std::uint8_t corner[3];
            image->ReadSourcePixel(0, 0, corner);
            image->ReadSourcePixel(image->width - 1, image->height - 1, corner);
        }
    } else if (doc->GetWorkImage()) {
        __builtin_trap();  // a failed open must leave no picture behind
    }
    return 0;
}
