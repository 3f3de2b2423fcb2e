#include "LoadingRows.h"

#include "WorkImage.h"

#include <algorithm>

void LoadingRows::Draw(HDRAWDIB hdd, CDC* pDC, const PictureLoad::Rows& rows, ZoomFactor z)
{
    if (!rows.bits || rows.top >= rows.bottom)
        return;
    // The picture's size; the rows lie as the reader packs them.
    const BITMAPINFOHEADER header = WorkImage::HeaderFor(rows.width, rows.height);
    if (!z.Below1()) {
        const int top = ZoomedLength(rows.top, z);
        AfxDrawDibRows(hdd, pDC, 0, top, ZoomedLength(rows.width, z), ZoomedLength(rows.bottom, z) - top, &header,
                       rows.bits, rows.stride, 0, rows.top, rows.width, rows.bottom - rows.top);
        return;
    }
    if (m_cache.IsEmpty() || m_cache.GetZoom() != z || m_cache.Width() != ZoomedLength(rows.width, z) ||
        m_cache.Height() != ZoomedLength(rows.height, z)) {
        m_cache.Prepare(rows.width, rows.height, z);
        m_nCacheTop = m_nCacheBottom = m_nCacheFirst = m_nCacheLast = 0;
    }
    // Only the rows read since the last paint are averaged, with a margin
    // for the zoomed row that straddled the band's old edge.
    const ZoomCache::Source source{rows.width, rows.height, rows.stride, rows.bits};
    const int reach = z.den / z.num + 2;
    const auto compute = [&](int from, int to) {
        int first, last;
        m_cache.ComputeWithin(source, std::max(from, rows.top), std::min(to, rows.bottom), first, last);
        if (first >= last)
            return;
        const bool none = m_nCacheFirst >= m_nCacheLast;
        m_nCacheFirst = none ? first : std::min(m_nCacheFirst, first);
        m_nCacheLast = none ? last : std::max(m_nCacheLast, last);
    };
    // A new pass has changed every row.
    if (m_nCacheTop >= m_nCacheBottom || rows.pass.number != m_nCachePass) {
        compute(rows.top, rows.bottom);
    } else {
        if (rows.top < m_nCacheTop)
            compute(rows.top, m_nCacheTop + reach);
        if (rows.bottom > m_nCacheBottom)
            compute(m_nCacheBottom - reach, rows.bottom);
    }
    m_nCacheTop = rows.top;
    m_nCacheBottom = rows.bottom;
    m_nCachePass = rows.pass.number;
    if (m_nCacheFirst >= m_nCacheLast)
        return;
    const BITMAPINFOHEADER cached = m_cache.Header();
    DrawDibDraw(hdd, pDC, 0, m_nCacheFirst, cached.biWidth, m_nCacheLast - m_nCacheFirst, &cached, m_cache.Bits(), 0,
                m_nCacheFirst, cached.biWidth, m_nCacheLast - m_nCacheFirst, DDF_NORMAL);
}

bool LoadingRows::TakeNewRows(const PictureLoad& load, int& from, int& to)
{
    int top = 0, bottom = 0, pass = 0;
    load.WithRows([&](const PictureLoad::Rows& rows) {
        if (rows.bits) {
            top = rows.top;
            bottom = rows.bottom;
            pass = rows.pass.number;
        }
    });
    const bool newPass = pass != m_nShownPass;
    if (top >= bottom || (top == m_nShownTop && bottom == m_nShownBottom && !newPass))
        return false;
    // The band grows from one edge: what is new lies above or below the
    // rows shown; a new pass has changed them all.
    from = top;
    to = bottom;
    m_nShownPass = pass;
    if (m_nShownTop < m_nShownBottom && !newPass) {
        from = top < m_nShownTop ? top : m_nShownBottom;
        to = top < m_nShownTop ? m_nShownTop : bottom;
    }
    m_nShownTop = top;
    m_nShownBottom = bottom;
    return true;
}

void LoadingRows::Reset()
{
    *this = LoadingRows();
}
