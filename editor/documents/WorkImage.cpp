#include "WorkImage.h"

#include <cstring>

WorkImage::WorkImage(int width, int height, const std::uint8_t* packed)
    : width(width), height(height), header{}, bits(nullptr), stride(StrideOf(width)), sourceBits(nullptr)
{
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(BufferSize());

    m_bits = AfxAllocBytes(BufferSize());
    m_sourceBits = AfxAllocZeroed(BufferSize());
    bits = m_bits.get();
    sourceBits = m_sourceBits.get();

    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    for (int row = 0; row < height; ++row)
        std::memcpy(sourceBits + row * stride, packed + row * rowBytes, rowBytes);
    std::memcpy(bits, sourceBits, BufferSize());
}

WorkImage::~WorkImage() = default;

void WorkImage::GetDib(BITMAPINFOHEADER* out, std::uint8_t** outBits) const
{
    std::memcpy(out, &header, sizeof header);
    *outBits = bits;
}
