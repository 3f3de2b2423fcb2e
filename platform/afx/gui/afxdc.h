// Device contexts: drawing onto a view's surface or through a painter, with
// the platform's mapping modes and raster operations.
#pragma once

#include "afxtypes.h"

#include <QRect>
#include <QRegion>

class QImage;
class QPainter;
class QPaintDevice;

class CView;
class CWnd;

// Mapping modes and raster operations of device contexts.
constexpr int MM_TEXT = 1;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;
constexpr int R2_NOT = 6;
constexpr int R2_COPYPEN = 13;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Drawing onto an image (a view's surface) or through a painter (a
    // printer or the print preview).
    void AttachImage(QImage* image);
    void AttachPainter(QPainter* painter, QPaintDevice* device, bool printing);

    BOOL IsPrinting() const { return m_bPrinting; }
    int SetMapMode(int nMapMode);
    int GetMapMode() const { return m_nMapMode; }
    CSize SetWindowExt(int cx, int cy);
    CSize SetViewportExt(int cx, int cy);
    CPoint SetViewportOrg(int x, int y);
    CPoint SetWindowOrg(int x, int y);
    CPoint GetViewportOrg() const { return m_viewportOrg; }
    int GetDeviceCaps(int nIndex) const;
    void DPtoLP(CPoint* points, int count = 1) const;
    void LPtoDP(CPoint* points, int count = 1) const;
    int SetROP2(int nDrawMode);
    int GetROP2() const { return m_nROP2; }
    CPoint MoveTo(int x, int y);
    // Draws to (x, y), leaving out the end point as the platform does.
    BOOL LineTo(int x, int y);
    // Narrows drawing onto an image to the logical rectangle (right and
    // bottom excluded); FALSE when nothing is left to draw on.
    BOOL IntersectClipRect(int x1, int y1, int x2, int y2);
    BOOL IsClipped() const { return m_bClipped; }
    // The device clip rectangle; the whole image when not clipped.
    QRect ClipBox() const;

    // The device pixels drawn onto the image so far: what a client device
    // context shows when it ends.
    void AddDrawn(const QRect& rect);
    const QRegion& GetDrawn() const { return m_drawn; }

    // Logical to device, as a transform for drawing through a painter.
    void LogicalToDevice(double& sx, double& sy, double& dx, double& dy) const;
    QImage* GetImage() const { return m_pImage; }
    QPainter* GetPainter() const { return m_pPainter; }
    QPaintDevice* GetDevice() const { return m_pDevice; }

private:
    void AdjustIsotropic();

    QImage* m_pImage = nullptr;
    QPainter* m_pPainter = nullptr;
    QPaintDevice* m_pDevice = nullptr;
    bool m_bPrinting = false;
    int m_nMapMode = MM_TEXT;
    CPoint m_windowOrg;
    CPoint m_viewportOrg;
    CSize m_windowExt{1, 1};
    CSize m_viewportExt{1, 1};
    CSize m_viewportExtAsked{1, 1};
    int m_nROP2 = R2_COPYPEN;
    CPoint m_current;
    bool m_bClipped = false;
    QRect m_clip;
    QRegion m_drawn;
};

// Draws at once on a view: onto its surface. When the object ends, the
// pixels it drew are shown, and only those: a context that only converts
// points shows nothing.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    CView* m_pView;
};

// The device context of an ordinary paint.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
};
