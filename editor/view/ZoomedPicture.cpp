#include "ZoomedPicture.h"

#include "WorkImage.h"

void ZoomedPicture::Draw(HDRAWDIB hdd, CDC* pDC, const WorkImage& image, ZoomFactor z)
{
    BITMAPINFOHEADER header;
    const std::uint8_t* bits;
    image.GetDib(&header, &bits);
    if (z.IsOne()) {
        DrawDibDraw(hdd, pDC, 0, 0, -1, -1, &header, bits, 0, 0, header.biWidth, header.biHeight, DDF_NORMAL);
    } else if (!z.Below1()) {
        // Each picture pixel a square of zoomed pixels: the grid shows.
        DrawDibDraw(hdd, pDC, 0, 0, ZoomedLength(header.biWidth, z), ZoomedLength(header.biHeight, z), &header, bits, 0,
                    0, header.biWidth, header.biHeight, DDF_NORMAL);
    } else {
        UpdateCache(image, z);
        const BITMAPINFOHEADER cached = m_cache.Header();
        DrawDibDraw(hdd, pDC, 0, 0, -1, -1, &cached, m_cache.Bits(), 0, 0, cached.biWidth, cached.biHeight, DDF_NORMAL);
    }
}

void ZoomedPicture::MarkOutdated(const CRect& written)
{
    m_outdated.UnionRect(&m_outdated, &written);
}

void ZoomedPicture::UpdateCache(const WorkImage& image, ZoomFactor z)
{
    if (m_cache.IsEmpty() || m_cache.GetZoom() != z || m_cache.Width() != ZoomedLength(image.width, z) ||
        m_cache.Height() != ZoomedLength(image.height, z))
        m_cache.Rebuild(image, z);
    else if (!m_outdated.IsRectEmpty())
        m_cache.Refresh(image, m_outdated.left, m_outdated.top, m_outdated.right, m_outdated.bottom);
    m_outdated = CRect();
}

void ZoomedPicture::Rezoom(const WorkImage* image, ZoomFactor z)
{
    m_cache.Clear();
    if (image && z.Below1()) {
        m_cache.Rebuild(*image, z);
        m_outdated = CRect();
    }
}

void ZoomedPicture::Clear()
{
    m_cache.Clear();
}
