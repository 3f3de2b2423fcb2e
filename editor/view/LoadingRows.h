// The rows of a picture still being read, as a view shows them: what is
// read so far at the view's zoom, and which rows are new since they were
// last shown. Below 1:1 the rows go through a cache of their own, averaged
// only where new rows came in.
#pragma once

#include "PictureLoad.h"
#include "ViewZoom.h"
#include "ZoomCache.h"
#include "afxdrawdib.h"

class LoadingRows {
public:
    // Draws the rows read so far at the logical origin of pDC at zoom z.
    void Draw(HDRAWDIB hdd, CDC* pDC, const PictureLoad::Rows& rows, ZoomFactor z);
    // The picture rows [from, to) read since the last call; false when
    // there are none.
    bool TakeNewRows(const PictureLoad& load, int& from, int& to);
    // Nothing shown, nothing cached: the read is over, or starts again.
    void Reset();

private:
    // The picture rows (from the top) shown so far, and of which pass.
    int m_nShownTop = 0, m_nShownBottom = 0, m_nShownPass = 0;
    // Those the cache holds, and the zoomed rows they made.
    int m_nCacheTop = 0, m_nCacheBottom = 0, m_nCachePass = 0;
    int m_nCacheFirst = 0, m_nCacheLast = 0;
    ZoomCache m_cache;
};
