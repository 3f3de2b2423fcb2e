// A TARGA document whose picture a test puts in place.
#pragma once

#include "MorvaneDoc.h"
#include "PictureFiles.h"

#include <memory>

class PictureDoc : public CMorvaneDoc {
public:
    PictureDoc() = default;
    PictureDoc(int width, int height) { SetPicture(width, height, patternRows(width, height)); }

    void SetPicture(int width, int height, const std::vector<std::uint8_t>& packed)
    {
        m_pWorkImage = std::make_unique<WorkImage>(width, height, packed.data());
        m_size = CSize(width, height);
    }

    std::vector<std::uint8_t> Bits() const
    {
        const WorkImage* w = GetWorkImage();
        return {w->Bits(), w->Bits() + w->BufferSize()};
    }
    std::vector<std::uint8_t> SourceBits() const
    {
        const WorkImage* w = GetWorkImage();
        return w->SourceCopy();
    }
};
