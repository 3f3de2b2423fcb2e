// The work image as a view shows it at its zoom: unscaled at 1:1, each
// picture pixel a square of screen pixels above, and below 1:1 the
// area-averaged cache, which it keeps up to date with what the steps wrote.
#pragma once

#include "ViewZoom.h"
#include "ZoomCache.h"
#include "afxdrawdib.h"

class WorkImage;

class ZoomedPicture {
public:
    // Draws the whole picture at the logical origin of pDC at zoom z.
    void Draw(HDRAWDIB hdd, CDC* pDC, const WorkImage& image, ZoomFactor z);
    // The picture rectangle (right and bottom excluded, rows from the top)
    // whose pixels the cache shows older than the work image.
    void MarkOutdated(const CRect& written);
    // The picture is to be shown at zoom z from now on: the cache is built
    // again at once below 1:1 (image may be null: nothing is built).
    void Rezoom(const WorkImage* image, ZoomFactor z);
    void Clear();

    const ZoomCache& Cache() const { return m_cache; }

private:
    void UpdateCache(const WorkImage& image, ZoomFactor z);

    ZoomCache m_cache;
    CRect m_outdated;  // picture pixels the cache shows older
};
