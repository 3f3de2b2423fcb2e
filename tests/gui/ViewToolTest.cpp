#include "DisplayColour.h"
#include "GuiFixture.h"
#include "Resource.h"
#include "StepReplay.h"

#include <QColorSpace>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

struct ViewToolTest : GuiFixture {
    static constexpr int W = 300;
    static constexpr int H = 200;
    std::string path;
    CMorvaneView* view = nullptr;
    QWidget* viewport = nullptr;

    void open(QSize client)
    {
        path = writeTga("bild.tga", W, H);
        ASSERT_TRUE(app->OpenDocumentFile(path.c_str()));
        view = activeView();
        QMdiSubWindow* sub = frame()->GetChildFrames()[0]->GetSubWindow();
        frame()->GetMainWindow()->resize(1400, 1000);
        viewport = view->GetViewport();
        // Size the window so that its client area has the wanted size; the
        // scroll bars come and go on the way.
        for (int i = 0; i < 3 && viewport->size() != client; ++i) {
            sub->resize(sub->size() + client - viewport->size());
            QApplication::processEvents();
        }
        ASSERT_EQ(viewport->size(), client);
    }

    // The same gestures through morvane-batch's runner on a fresh copy.
    std::vector<std::uint8_t> batch(const std::vector<std::string>& steps) const
    {
        CMorvaneDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path.c_str()));
        StepReplayer runner(doc);
        for (const std::string& s : steps)
            runner.Run(*ParseGestureStep(s));
        const WorkImage* w = doc.GetWorkImage();
        return {w->Bits(), w->Bits() + w->BufferSize()};
    }

    std::vector<std::uint8_t> bits() const
    {
        const WorkImage* w = view->GetDocument()->GetWorkImage();
        return {w->Bits(), w->Bits() + w->BufferSize()};
    }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }

    // The screen colour of picture pixel (x, y), y from the top.
    static QRgb pictureColour(const WorkImage& w, int x, int y)
    {
        const std::uint8_t* p = w.Bits() + (H - 1 - y) * w.stride + 3 * x;
        return qRgb(p[2], p[1], p[0]);
    }
};

TEST_F(ViewToolTest, PictureIsDrawnUnscaledAtTheTopLeft)
{
    open(QSize(500, 400));
    view->PaintAll();
    const QImage& surface = view->Surface();
    const WorkImage& w = *view->GetDocument()->GetWorkImage();
    for (const QPoint p : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(0, H - 1), QPoint(123, 77)})
        EXPECT_EQ(surface.pixel(p) & 0xFFFFFF, pictureColour(w, p.x(), p.y()) & 0xFFFFFF) << p.x() << "," << p.y();
    EXPECT_EQ(surface.pixel(W + 5, 10), surface.pixel(W + 50, H + 50)) << "background beyond the picture";
    auto* area = static_cast<QAbstractScrollArea*>(view->GetSafeHwnd());
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "no scrolling when it fits";
}

TEST_F(ViewToolTest, DragInAnUnscrolledViewEqualsTheBatchStep)
{
    open(QSize(500, 400));
    drag(QPoint(100, 60), QPoint(130, 90));
    EXPECT_EQ(bits(), batch({"a:100,60,130,90"}));
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_EQ(CView::GetCapture(), nullptr) << "released";
    // The result is on screen at once.
    EXPECT_EQ(view->Surface().pixel(120, 80) & 0xFFFFFF,
              pictureColour(*view->GetDocument()->GetWorkImage(), 120, 80) & 0xFFFFFF);
}

TEST_F(ViewToolTest, ScrolledViewConvertsWithTheScrollPosition)
{
    open(QSize(150, 120));
    auto* area = static_cast<QAbstractScrollArea*>(view->GetSafeHwnd());
    area->horizontalScrollBar()->setValue(40);
    area->verticalScrollBar()->setValue(25);
    ASSERT_EQ(static_cast<CScrollView*>(view)->GetScrollPosition(), CPoint(40, 25));
    frame()->SendCommand(ID_TOOL_POINT_B);
    drag(QPoint(30, 30), QPoint(60, 45));
    EXPECT_EQ(bits(), batch({"b:70,55,100,70"}));
}

TEST_F(ViewToolTest, PressOutsideThePictureClampsAndToolBPassesEndsUnclamped)
{
    open(QSize(500, 400));
    drag(QPoint(W + 80, H + 50), QPoint(W - 30, H - 20));
    EXPECT_EQ(bits(), batch({"a:380,250,270,180"}));
    EXPECT_EQ(view->Gestures().GetPointToolA()->GetStart(), CPoint(W - 1, H - 1));

    frame()->SendCommand(ID_TOOL_POINT_B);
    drag(QPoint(150, 100), QPoint(W + 60, 120));
    EXPECT_EQ(view->Gestures().GetPointToolB()->GetEnd(), CPoint(W + 60, 120));
}

TEST_F(ViewToolTest, GrowAndShrinkFollowTheRectangle)
{
    open(QSize(500, 400));
    frame()->SendCommand(ID_TOOL_SCALE);
    EXPECT_FALSE(buttonEnabled(ID_SCALE_GROW));
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_FALSE(buttonEnabled(ID_SCALE_GROW)) << "after the press";
    QTest::mouseMove(viewport, QPoint(200, 150));
    EXPECT_TRUE(buttonEnabled(ID_SCALE_GROW)) << "after the first move";
    EXPECT_TRUE(buttonEnabled(ID_SCALE_SHRINK));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 150));
    frame()->GetToolBarControl().GetButton(ID_SCALE_GROW)->trigger();
    frame()->GetToolBarControl().GetButton(ID_SCALE_GROW)->trigger();
    frame()->GetToolBarControl().GetButton(ID_SCALE_SHRINK)->trigger();
    EXPECT_EQ(bits(), batch({"scale:50,40,200,150,++-"}));
    frame()->SendCommand(ID_TOOL_POINT_A);
    EXPECT_FALSE(buttonEnabled(ID_SCALE_SHRINK));
}

TEST_F(ViewToolTest, RectangleOutlineInvertsEachPixelOnce)
{
    open(QSize(500, 400));
    frame()->SendCommand(ID_TOOL_SCALE);
    view->PaintAll();
    const QImage plain = view->Surface().copy();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(viewport, QPoint(60, 50));
    const QImage& shown = view->Surface();
    int inverted = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const bool onOutline = ((x == 20 || x == 60) && y >= 30 && y <= 50) ||
                                   ((y == 30 || y == 50) && x >= 20 && x <= 60);
            const QRgb expected = onOutline ? (plain.pixel(x, y) ^ 0xFFFFFF) : plain.pixel(x, y);
            if ((shown.pixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF))
                ADD_FAILURE() << "pixel " << x << "," << y;
            inverted += onOutline;
        }
    EXPECT_EQ(inverted, 2 * 41 + 2 * 19);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(60, 50));
}

TEST_F(ViewToolTest, CurveTakesTwoPressesWithABendInBetween)
{
    open(QSize(500, 400));
    frame()->SendCommand(ID_TOOL_CURVE);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(40, 100));
    QTest::mouseMove(viewport, QPoint(250, 110));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(250, 110));
    EXPECT_EQ(CView::GetCapture(), view) << "held for the second press";
    QTest::mouseMove(viewport, QPoint(140, 40));
    EXPECT_EQ(view->Gestures().GetCurveTool()->GetControl(), CPoint(140, 40)) << "the move without button bends";
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(140, 40));
    QTest::mouseMove(viewport, QPoint(150, 70));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(150, 70));
    EXPECT_EQ(CView::GetCapture(), nullptr);
    EXPECT_EQ(bits(), batch({"curve:40,100,250,110,140,40,150,70"}));

    // Reselecting the tool drops a half-drawn curve.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(40, 100));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(90, 100));
    ASSERT_EQ(view->Gestures().GetCurveTool()->GetPhase(), 2);
    frame()->SendCommand(ID_TOOL_CURVE);
    EXPECT_EQ(view->Gestures().GetCurveTool()->GetPhase(), 0);
    EXPECT_EQ(CView::GetCapture(), nullptr) << "the dropped curve gives the capture back";

    // Another tool chosen from the menu with the keyboard while the curve
    // waits for its second press: the capture goes, and the next click on a
    // toolbar button is a click on the button.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(40, 100));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(90, 100));
    ASSERT_EQ(CView::GetCapture(), view);
    frame()->SendCommand(ID_TOOL_POINT_A);
    EXPECT_EQ(CView::GetCapture(), nullptr);
    QToolBar* bar = frame()->GetToolBarControl().GetToolBar();
    QWidget* scaleButton = bar->widgetForAction(frame()->GetToolBarControl().GetButton(ID_TOOL_SCALE));
    // Through the window, as a real click is dispatched: a grab would take it.
    QMainWindow* window = frame()->GetMainWindow();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      scaleButton->mapTo(window, scaleButton->rect().center()));
    EXPECT_EQ(view->Gestures().GetToolMode(), ToolGestures::modeScale);
}

TEST_F(ViewToolTest, UndoAfterAToolSwitchRevertsTheDrag)
{
    open(QSize(500, 400));
    const auto original = bits();
    drag(QPoint(100, 60), QPoint(130, 90));
    frame()->SendCommand(ID_TOOL_CURVE);
    frame()->SendCommand(ID_EDIT_UNDO);
    EXPECT_EQ(bits(), original);
    view->GetDocument()->SetModifiedFlag(FALSE);
    frame()->SendCommand(ID_EDIT_UNDO);
    EXPECT_EQ(bits(), original);
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

TEST_F(ViewToolTest, ADragRepaintsOnlyItsOwnWindow)
{
    open(QSize(500, 400));
    CMorvaneView* first = view;
    frame()->SendCommand(ID_WINDOW_NEW);
    CMorvaneView* second = activeView();
    ASSERT_NE(first, second);
    QApplication::processEvents();  // the new window's first paint
    second->PaintAll();
    const QImage before = second->Surface().copy();
    drag(QPoint(100, 60), QPoint(130, 90));  // in the first window's viewport
    EXPECT_EQ(second->Surface(), before) << "the other window waits for its next paint";
    second->PaintAll();
    EXPECT_NE(second->Surface(), before) << "and then shows the shared picture";
    EXPECT_EQ(first->Surface().pixel(120, 80), second->Surface().pixel(120, 80));
}

// What a drag in one window wrote is repainted in the other with that
// window's own next step: its surface is then the one a whole repaint gives.
TEST_F(ViewToolTest, TheOtherWindowsNextStepAlsoShowsWhatThisOneWrote)
{
    open(QSize(500, 400));
    frame()->SendCommand(ID_WINDOW_NEW);
    CMorvaneView* second = activeView();
    ASSERT_NE(view, second);
    QApplication::processEvents();
    second->PaintAll();
    QWidget* firstViewport = viewport;
    drag(QPoint(60, 40), QPoint(90, 70));
    viewport = second->GetViewport();
    drag(QPoint(240, 160), QPoint(220, 150));
    const QImage stepped = second->Surface().copy();
    second->PaintAll();
    EXPECT_EQ(stepped, second->Surface());
    viewport = firstViewport;
}

// The regions the viewport paints, as the window system shows them.
struct PaintRecorder : QObject {
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

TEST_F(ViewToolTest, EachStepShowsWhatAWholeRepaintShows)
{
    open(QSize(260, 170));
    auto* area = static_cast<QAbstractScrollArea*>(view->GetSafeHwnd());
    area->horizontalScrollBar()->setValue(20);
    area->verticalScrollBar()->setValue(12);
    QApplication::processEvents();
    QWidget* window = frame()->GetMainWindow();
    // What the window shows of the view, from the window system's buffer.
    auto shown = [&] {
        const QPoint at = viewport->mapTo(window, QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage();
    };
    auto expectAsWhole = [&](const char* what) {
        const QImage step = shown();
        viewport->repaint();
        EXPECT_EQ(step, shown()) << what;
    };
    auto moves = [&](std::initializer_list<QPoint> points) {
        for (const QPoint p : points)
            QTest::mouseMove(viewport, p);
    };
    ASSERT_FALSE(shown().isNull());

    PaintRecorder recorder;
    viewport->installEventFilter(&recorder);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_EQ(recorder.paints, 0) << "a press only converts its point";
    moves({QPoint(108, 66)});
    EXPECT_EQ(recorder.paints, 1) << "a move shows its change once";
    EXPECT_LT(recorder.painted.boundingRect().width() * recorder.painted.boundingRect().height(), 60 * 60)
        << "one small move shows its own change";
    viewport->removeEventFilter(&recorder);
    moves({QPoint(130, 90), QPoint(80, 40)});
    expectAsWhole("tool A while dragging");
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(90, 50));
    expectAsWhole("tool A released");

    frame()->SendCommand(ID_TOOL_SCALE);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 30));
    moves({QPoint(60, 50), QPoint(150, 120), QPoint(40, 100), QPoint(25, 35)});
    expectAsWhole("scale rectangle");
    {
        // A rubber band shows its own lines, old and new, not what they enclose.
        PaintRecorder band;
        viewport->installEventFilter(&band);
        moves({QPoint(180, 140)});
        viewport->removeEventFilter(&band);
        EXPECT_EQ(band.paints, 1);
        int area = 0;
        for (const QRect& r : band.painted)
            area += r.width() * r.height();
        EXPECT_GT(area, 2 * (160 + 110));
        EXPECT_LT(area, 4 * 2 * (160 + 110)) << "the rectangle encloses " << 160 * 110;
        EXPECT_TRUE(band.painted.contains(QPoint(100, 140)));   // new bottom edge
        EXPECT_FALSE(band.painted.contains(QPoint(100, 100)));  // inside it
    }
    moves({QPoint(25, 35)});
    expectAsWhole("scale rectangle moved back");
    moves({QPoint(200, 140)});
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 140));
    frame()->GetToolBarControl().GetButton(ID_SCALE_GROW)->trigger();
    expectAsWhole("grown, rectangle gone");

    frame()->SendCommand(ID_TOOL_CURVE);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(30, 100));
    moves({QPoint(120, 110), QPoint(220, 60)});
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(230, 110));
    moves({QPoint(120, 40), QPoint(140, 160)});
    expectAsWhole("curve bent");
    moves({QPoint(130, 20)});
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(130, 20));
    moves({QPoint(140, 50), QPoint(120, 70)});
    expectAsWhole("curve dragged");
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(120, 70));

    frame()->SendCommand(ID_EDIT_UNDO);
    expectAsWhole("undone");
    frame()->SendCommand(ID_TOOL_SCALE);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(10, 10));
    moves({QPoint(90, 80)});
    frame()->SendCommand(ID_TOOL_POINT_A);
    expectAsWhole("rectangle dropped with its tool");
}

TEST_F(ViewToolTest, PrintingScalesToThePageWithoutFeedback)
{
    open(QSize(500, 400));
    frame()->SendCommand(ID_TOOL_SCALE);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(viewport, QPoint(60, 50));
    const PrintedPage printed = PrintToPage(view);
    EXPECT_EQ(printed.mapMode, MM_ISOTROPIC);
    const QImage& page = printed.page;
    // Landscape picture on a portrait page: the width fills, aspect kept.
    const WorkImage& w = *view->GetDocument()->GetWorkImage();
    const double scale = 850.0 / W;
    for (const QPoint p : {QPoint(10, 10), QPoint(150, 100), QPoint(290, 190)}) {
        const QPoint onPage(static_cast<int>((p.x() + 0.5) * scale), static_cast<int>((p.y() + 0.5) * scale));
        EXPECT_EQ(page.pixel(onPage) & 0xFFFFFF, pictureColour(w, p.x(), p.y()) & 0xFFFFFF) << p.x() << "," << p.y();
    }
    EXPECT_EQ(page.pixel(400, static_cast<int>(H * scale) + 20) & 0xFFFFFF, 0xFFFFFFu) << "nothing below the picture";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(60, 50));
}

}  // namespace

namespace {

// Logical to device and back under a mapping that moves, stretches and
// squeezes: each direction rounds half away from zero on its own.
TEST(DcMappingTest, LogicalAndDevicePointsMapBothWays)
{
    CDC dc;
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(10, 20);
    dc.SetWindowExt(100, 200);
    dc.SetViewportOrg(5, -5);
    dc.SetViewportExt(300, 100);
    const struct {
        CPoint logical, device;
    } toDevice[] = {
        {{10, 20}, {5, -5}},
        {{110, 220}, {305, 95}},
        {{11, 21}, {8, -4}},
        {{9, 19}, {2, -6}},
    };
    for (const auto& c : toDevice) {
        CPoint p = c.logical;
        dc.LPtoDP(&p);
        EXPECT_EQ(p, c.device) << c.logical.x << "," << c.logical.y;
    }
    const struct {
        CPoint device, logical;
    } toLogical[] = {
        {{5, -5}, {10, 20}},
        {{305, 95}, {110, 220}},
        {{8, -4}, {11, 22}},
        {{3, -6}, {9, 18}},
    };
    for (const auto& c : toLogical) {
        CPoint p = c.device;
        dc.DPtoLP(&p);
        EXPECT_EQ(p, c.logical) << c.device.x << "," << c.device.y;
    }
}

}  // namespace

namespace {

// Picture rows onto a surface, unscaled: every surface pixel is the picture
// pixel under it, opaque, or is left as it was where the destination, the
// clip or the picture ends. The rows are packed without padding, so that a
// read past a row's last pixel runs off the buffer under the sanitizers.
TEST(DrawDibTest, UnscaledRowsLandPixelForPixelWhereThePictureAndTheClipAllow)
{
    const struct Case {
        int width, height;
        int xDst, yDst, xSrc, ySrc, dx, dy;
        QRect clip;  // empty: none
    } cases[] = {
        {1, 1, 0, 0, 0, 0, 1, 1, {}},
        {5, 3, 0, 0, 0, 0, 5, 3, {}},
        {7, 4, 2, 1, 0, 0, 7, 4, {}},
        {7, 4, 0, 0, 3, 1, 4, 3, {}},
        {7, 4, 1, 0, -2, 0, 9, 4, {}},  // columns left and right of the picture
        {7, 4, 0, 0, 0, -1, 7, 6, {}},  // rows above and below it
        {9, 5, 0, 0, 0, 0, 9, 5, QRect(3, 1, 4, 3)},
        {9, 5, -3, -2, 0, 0, 9, 5, {}},  // partly off the surface
        {9, 5, 6, 4, 0, 0, 9, 5, {}},
    };
    for (const Case& c : cases) {
        const std::int64_t stride = 3 * c.width;
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride * c.height));
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<std::uint8_t>(i * 37 + 11);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        constexpr QRgb untouched = 0xFF345678u;
        QImage surface(12, 8, QImage::Format_RGB32);
        surface.fill(untouched);
        CDC dc;
        dc.AttachImage(&surface);
        if (!c.clip.isEmpty())
            dc.IntersectClipRect(c.clip.left(), c.clip.top(), c.clip.right() + 1, c.clip.bottom() + 1);
        HDRAWDIB hdd = DrawDibOpen();
        ASSERT_TRUE(AfxDrawDibRows(hdd, &dc, c.xDst, c.yDst, c.dx, c.dy, &header, rows.data(), stride, c.xSrc, c.ySrc,
                                   c.dx, c.dy));
        DrawDibClose(hdd);
        const QRect shown = QRect(c.xDst, c.yDst, c.dx, c.dy) & (c.clip.isEmpty() ? surface.rect() : c.clip);
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const int column = c.xSrc + (x - c.xDst);
                const int fromTop = c.ySrc + (y - c.yDst);
                QRgb expected = untouched;
                if (shown.contains(x, y) && column >= 0 && column < c.width && fromTop >= 0 && fromTop < c.height) {
                    const std::uint8_t* p = rows.data() + (c.height - 1 - fromTop) * stride + 3 * column;
                    expected = qRgb(p[2], p[1], p[0]);
                }
                ASSERT_EQ(reinterpret_cast<const QRgb*>(surface.constScanLine(y))[x], expected)
                    << "picture " << c.width << "x" << c.height << " at " << c.xDst << "," << c.yDst << " from "
                    << c.xSrc << "," << c.ySrc << ": pixel " << x << "," << y;
            }
    }
}

}  // namespace

namespace {

// A PNG whose profile is Adobe RGB: the view shows its pixels converted to
// sRGB, after a drag too and below 1:1, while the work image keeps the
// file's values.
TEST_F(ViewToolTest, APictureInAnotherColourSpaceIsShownInSrgb)
{
    QImage picture(W, H, QImage::Format_RGB888);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / W, y * 255 / H, 200 - x / 3));
    picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    path = dir.file("adobe.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    ASSERT_TRUE(app->OpenDocumentFile(path.c_str()));
    view = activeView();
    viewport = view->GetViewport();
    frame()->GetMainWindow()->resize(1400, 1000);
    frame()->GetChildFrames()[0]->GetSubWindow()->resize(700, 600);
    QApplication::processEvents();
    CMorvaneDoc* doc = view->GetDocument();
    const DisplayColour* colour = doc->GetDisplayColour();
    ASSERT_TRUE(colour);
    const auto expectShown = [&](const char* when) {
        SCOPED_TRACE(when);
        const WorkImage& w = *doc->GetWorkImage();
        const QImage& surface = view->Surface();
        for (const QPoint p : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(40, 30), QPoint(123, 77), QPoint(W - 1, H - 1)}) {
            const QRgb stored = pictureColour(w, p.x(), p.y());
            if (std::string(when) == "opened") {
                EXPECT_EQ(stored & 0xFFFFFF, picture.pixel(p) & 0xFFFFFF) << "the file's values";
            }
            std::uint32_t shown = 0xFF000000u | stored;
            colour->ToSrgb(&shown, 1);
            EXPECT_EQ(surface.pixel(p) & 0xFFFFFF, shown & 0xFFFFFF) << p.x() << "," << p.y();
        }
    };
    view->PaintAll();
    expectShown("opened");
    drag(QPoint(100, 60), QPoint(130, 90));
    expectShown("after a drag");
    const std::uint32_t plain = 0xFF000000u | pictureColour(*doc->GetWorkImage(), 123, 77);
    std::uint32_t converted = plain;
    colour->ToSrgb(&converted, 1);
    EXPECT_NE(converted, plain) << "Adobe RGB differs from sRGB";
    // Below 1:1 the cache's means are converted as they are shown.
    view->SetZoomStep(view->GetZoomStep() - 1);
    view->PaintAll();
    const ZoomCache& cache = view->GetZoomCache();
    ASSERT_FALSE(cache.IsEmpty());
    const std::uint8_t* mean = cache.Bits() + (cache.Header().biHeight - 1 - 10) * cache.Stride() + 3 * 10;
    std::uint32_t shownMean = 0xFF000000u | qRgb(mean[2], mean[1], mean[0]);
    colour->ToSrgb(&shownMean, 1);
    EXPECT_EQ(view->Surface().pixel(10, 10) & 0xFFFFFF, shownMean & 0xFFFFFF);
}

}  // namespace
