// The view's display zoom in the real window: drawing, the mouse, the
// commands, and that what the tools do stays in picture pixels.
#include "GuiFixture.h"
#include "Resource.h"
#include "afxdrawdib.h"
#include "afxhelp.h"

#include <QColorSpace>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <fstream>

namespace {

int stepOf(ZoomFactor z)
{
    for (std::size_t i = 0; i < ZoomSteps().size(); ++i)
        if (ZoomSteps()[i] == z)
            return static_cast<int>(i);
    ADD_FAILURE() << "no step " << z.num << "/" << z.den;
    return ZoomStepOne();
}

struct ZoomViewTest : GuiFixture {
    static constexpr int W = 300;
    static constexpr int H = 200;
    std::string path;
    CMorvaneView* view = nullptr;
    QWidget* viewport = nullptr;

    void open(const std::string& name, QSize client)
    {
        path = writeTga(name, W, H);
        ASSERT_TRUE(app->OpenDocumentFile(path.c_str()));
        view = activeView();
        frame()->GetMainWindow()->resize(1400, 1000);
        QMdiSubWindow* sub = frame()->MDIGetActive()->GetSubWindow();
        viewport = view->GetViewport();
        for (int i = 0; i < 4 && viewport->size() != client; ++i) {
            sub->resize(sub->size() + client - viewport->size());
            QApplication::processEvents();
        }
        ASSERT_EQ(viewport->size(), client);
    }

    void zoomTo(ZoomFactor z)
    {
        view->SetZoomStep(stepOf(z));
        QApplication::processEvents();
    }

    void drag(std::initializer_list<QPoint> points)
    {
        const QPoint* p = points.begin();
        QTest::mousePress(viewport, Qt::LeftButton, {}, *p);
        for (++p; p != points.end(); ++p)
            QTest::mouseMove(viewport, *p);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, *(points.end() - 1));
    }

    std::string statusPane() const
    {
        frame()->OnIdleUpdateCmdUI();
        return frame()->GetStatusBarControl().GetPaneText(4);
    }

    // The screen colour of picture pixel (x, y), y from the top.
    QRgb pictureColour(int x, int y) const
    {
        const WorkImage& w = *view->GetDocument()->GetWorkImage();
        const std::uint8_t* p = w.Bits() + (H - 1 - y) * w.stride + 3 * x;
        return qRgb(p[2], p[1], p[0]);
    }
};

TEST_F(ZoomViewTest, DragsAtAnyZoomReplayByteForByteThroughTheBatch)
{
    struct Case {
        ZoomFactor z;
        std::string firstLine;
    };
    // The press at client (20, 16) and the first release at (60, 40), as
    // picture pixels under them.
    // clang-format off
    const Case cases[] = {
        {{1, 4}, "a:82,66,242,162"},
        {{1, 3}, "a:61,49,181,121"},
        {{1, 1}, "a:20,16,60,40"},
        {{4, 1}, "a:5,4,15,10"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string name = "bild-" + std::to_string(c.z.num) + "-" + std::to_string(c.z.den);
        open(name + ".tga", QSize(500, 400));
        zoomTo(c.z);
        view->ScrollToPosition(CPoint());
        frame()->SendCommand(ID_TOOL_POINT_A);
        drag({QPoint(20, 16), QPoint(40, 30), QPoint(60, 40)});
        // Tool B's end leaves the window and the picture: passed on unclamped.
        frame()->SendCommand(ID_TOOL_POINT_B);
        drag({QPoint(70, 50), QPoint(300, 350), QPoint(-30, 420)});
        // A rectangle and two clicks.
        frame()->SendCommand(ID_TOOL_SCALE);
        drag({QPoint(10, 10), QPoint(45, 35), QPoint(50, 45)});
        frame()->SendCommand(ID_SCALE_GROW);
        frame()->SendCommand(ID_SCALE_GROW);

        CMorvaneDoc* doc = view->GetDocument();
        const std::vector<std::string>& lines = doc->GetStepRecord().Lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], c.firstLine);
        const std::string steps = dir.file(name + ".txt");
        {
            std::ofstream out(steps);
            for (const std::string& line : lines)
                out << line << "\n";
        }
        const std::string saved = dir.file(name + "-editor.tga");
        const std::string replayed = dir.file(name + "-batch.tga");
        ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
        const std::string command = std::string(MORVANE_BATCH) + " --steps " + steps + " " + path + " " + replayed;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(readFile(saved), readFile(replayed)) << c.z.num << "/" << c.z.den;
        EXPECT_NE(readFile(saved), readFile(path));
    }
}

TEST_F(ZoomViewTest, ZoomingAloneChangesNoPixel)
{
    open("bild.tga", QSize(500, 400));
    drag({QPoint(100, 60), QPoint(130, 90)});
    const std::string before = dir.file("vorher.tga");
    ASSERT_TRUE(view->GetDocument()->OnSaveDocument(before.c_str()));
    const WorkImage& w = *view->GetDocument()->GetWorkImage();
    const std::vector<std::uint8_t> source = w.SourceCopy();
    for (const UINT command : {ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_FIT, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_IN,
                               ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_ACTUAL, ID_VIEW_ZOOM_OUT}) {
        frame()->SendCommand(command);
        view->PaintAll();
    }
    EXPECT_FALSE(view->GetDocument()->IsModified());
    EXPECT_EQ(w.SourceCopy(), source) << "the undo keeps its picture";
    const std::string after = dir.file("nachher.tga");
    ASSERT_TRUE(view->GetDocument()->OnSaveDocument(after.c_str()));
    EXPECT_EQ(readFile(after), readFile(before));
}

TEST_F(ZoomViewTest, DrawingFollowsTheZoom)
{
    open("bild.tga", QSize(500, 400));
    auto* area = static_cast<QAbstractScrollArea*>(view->GetSafeHwnd());

    // 4: every picture pixel a 4 × 4 square; the scroll range the zoomed size.
    zoomTo({4, 1});
    EXPECT_EQ(view->GetTotalSize(), CSize(4 * W, 4 * H));
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 4 * W - viewport->width());
    area->horizontalScrollBar()->setValue(402);
    area->verticalScrollBar()->setValue(201);
    view->PaintAll();
    for (const QPoint client : {QPoint(0, 0), QPoint(1, 2), QPoint(3, 3), QPoint(250, 117)}) {
        const int x = (client.x() + 402) / 4, y = (client.y() + 201) / 4;
        EXPECT_EQ(view->Surface().pixel(client) & 0xFFFFFF, pictureColour(x, y) & 0xFFFFFF)
            << client.x() << "," << client.y();
    }
    EXPECT_TRUE(view->GetZoomCache().IsEmpty());

    // 1/2: the cache, drawn at the top left; beyond it the background.
    zoomTo({1, 2});
    EXPECT_EQ(view->GetTotalSize(), CSize(W / 2, H / 2));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    view->PaintAll();
    const ZoomCache& cache = view->GetZoomCache();
    ASSERT_EQ(cache.Width(), W / 2);
    for (const QPoint p : {QPoint(0, 0), QPoint(W / 2 - 1, H / 2 - 1), QPoint(70, 33)}) {
        const std::uint8_t* c = cache.Bits() + (cache.Height() - 1 - p.y()) * cache.Stride() + 3 * p.x();
        EXPECT_EQ(view->Surface().pixel(p) & 0xFFFFFF, qRgb(c[2], c[1], c[0]) & 0xFFFFFF);
    }
    EXPECT_EQ(view->Surface().pixel(W / 2 + 3, 5), view->Surface().pixel(400, 300));

    // A drag shows what a whole repaint shows, at zooms below and above 1,
    // with the rectangle's outline at the zoom.
    for (const ZoomFactor z : {ZoomFactor{1, 2}, ZoomFactor{2, 3}, ZoomFactor{3, 1}}) {
        zoomTo(z);
        view->PaintAll();
        frame()->SendCommand(ID_TOOL_POINT_A);
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(60, 40));
        QTest::mouseMove(viewport, QPoint(75, 52));
        QTest::mouseMove(viewport, QPoint(90, 66));
        const QImage step = view->Surface().copy();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(90, 66));
        view->PaintAll();
        EXPECT_EQ(step, view->Surface()) << z.num << "/" << z.den << " dragging";
        frame()->SendCommand(ID_TOOL_SCALE);
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(viewport, QPoint(100, 80));
        QTest::mouseMove(viewport, QPoint(70, 60));
        const QImage band = view->Surface().copy();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(70, 60));
        view->PaintAll();
        EXPECT_EQ(band, view->Surface()) << z.num << "/" << z.den << " rectangle";
        // The outline runs through the centre of its corner pixel, inverted;
        // inside it the picture is as it is.
        const CPoint corner = view->Gestures().GetScaleTool()->GetP0();
        const CPoint scroll = view->GetScrollPosition();
        const QPoint shown(PictureToZoomed(corner.x, z) - scroll.x, PictureToZoomed(corner.y, z) - scroll.y);
        frame()->SendCommand(ID_TOOL_POINT_A);  // the outline goes with its tool
        EXPECT_EQ(band.pixel(shown) & 0xFFFFFF, ~view->Surface().pixel(shown) & 0xFFFFFF) << z.num << "/" << z.den;
        EXPECT_EQ(band.pixel(shown + QPoint(3, 3)), view->Surface().pixel(shown + QPoint(3, 3)));
    }
}

TEST_F(ZoomViewTest, CommandsKeysPaneAndWindows)
{
    open("bild.tga", QSize(500, 400));
    std::vector<std::string> texts;
    for (QAction* a : menu("&Ansicht")->actions())
        texts.push_back(a->isSeparator() ? "|" : a->text().toStdString());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"&Symbolleiste", "S&tatusleiste", "&Verlauf", "|", "&Ganzes Bild\tStrg+0",
                                        "&Originalgröße\tStrg+1", "&Hineinzoomen\tStrg++", "&Herauszoomen\tStrg+-"}));
    EXPECT_EQ(frame()->GetToolBarControl().GetButton(ID_VIEW_ZOOM_IN), nullptr) << "no toolbar buttons";
    // Each has its status prompt and its help topic.
    const std::vector<HelpTopic> help = AfxReadHelpFile(MORVANE_HELP_FILE);
    for (const UINT id : {ID_VIEW_ZOOM_FIT, ID_VIEW_ZOOM_ACTUAL, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT}) {
        EXPECT_FALSE(AfxExtractSubString(AfxLoadString(id), 0).empty()) << id;
        const HelpTopic* topic = AfxFindHelpTopic(help, id);
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(topic->id, id);
    }
    EXPECT_EQ(statusPane(), "100 %");

    QWidget* main = frame()->GetMainWindow();
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        ZoomFactor expected;
    };
    const Key keys[] = {
        {Qt::Key_Plus, Qt::ControlModifier, {2, 1}},
        {Qt::Key_Equal, Qt::ControlModifier, {3, 1}},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, {4, 1}},
        {Qt::Key_Minus, Qt::ControlModifier, {3, 1}},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, {2, 1}},
        {Qt::Key_1, Qt::ControlModifier, {1, 1}},
        // 300 × 200 in 500 × 400: 3/2 is no step, so 1.
        {Qt::Key_0, Qt::ControlModifier, {1, 1}},
    };
    for (const Key& k : keys) {
        QTest::keyClick(main, k.key, k.modifiers);
        EXPECT_EQ(view->GetZoom(), k.expected) << QKeySequence(k.key | k.modifiers).toString().toStdString();
    }

    // A picture larger than the window: "Ganzes Bild" shows all of it, without scroll bars.
    frame()->SendCommand(ID_VIEW_ZOOM_IN);
    frame()->SendCommand(ID_VIEW_ZOOM_IN);
    QTest::keyClick(main, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{1, 1}));
    QMdiSubWindow* sub = frame()->MDIGetActive()->GetSubWindow();
    for (int i = 0; i < 4 && viewport->size() != QSize(170, 140); ++i) {
        sub->resize(sub->size() + QSize(170, 140) - viewport->size());
        QApplication::processEvents();
    }
    QTest::keyClick(main, Qt::Key_0, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{1, 2}));
    EXPECT_EQ(statusPane(), "50 %");
    auto* area = static_cast<QAbstractScrollArea*>(view->GetSafeHwnd());
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(W / 2, viewport->width());
    EXPECT_LE(H / 2, viewport->height());

    // The steps end at both sides.
    view->SetZoomStep(0);
    EXPECT_FALSE(menuItemEnabled("&Ansicht", ID_VIEW_ZOOM_OUT));
    EXPECT_TRUE(menuItemEnabled("&Ansicht", ID_VIEW_ZOOM_IN));
    EXPECT_EQ(statusPane(), "1,6 %");
    view->SetZoomStep(static_cast<int>(ZoomSteps().size()) - 1);
    EXPECT_FALSE(menuItemEnabled("&Ansicht", ID_VIEW_ZOOM_IN));
    frame()->SendCommand(ID_VIEW_ZOOM_IN);
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{16, 1}));

    // A new window starts at its source's zoom, each keeps its own; a newly
    // opened picture starts at 1:1.
    zoomTo({1, 4});
    CMorvaneView* first = view;
    frame()->SendCommand(ID_WINDOW_NEW);
    CMorvaneView* second = activeView();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetZoom(), (ZoomFactor{1, 4}));
    EXPECT_EQ(second->GetTotalSize(), CSize(W / 4, H / 4));
    QApplication::processEvents();
    // Sized for the picture at its zoom (no smaller than a window may be),
    // not for the picture at 1:1.
    const QSize client = second->GetViewport()->size();
    EXPECT_TRUE(client.width() >= W / 4 && client.height() >= H / 4 && client.width() < W && client.height() < H)
        << client.width() << " x " << client.height();
    EXPECT_EQ(statusPane(), "25 %");
    frame()->SendCommand(ID_VIEW_ZOOM_IN);
    EXPECT_EQ(second->GetZoom(), (ZoomFactor{1, 3}));
    EXPECT_EQ(first->GetZoom(), (ZoomFactor{1, 4}));
    const std::string other = writeTga("anderes.tga", 40, 30);
    ASSERT_TRUE(app->OpenDocumentFile(other.c_str()));
    EXPECT_EQ(activeView()->GetZoom(), (ZoomFactor{1, 1}));
    EXPECT_EQ(statusPane(), "100 %");
}

TEST_F(ZoomViewTest, PagesAndLinesAreScreenPixelsAwayFromOneToOne)
{
    // 400 × 4000 in a small window: taller than the view at every zoom of the table.
    const std::string tall = writeTga("hoch.tga", 400, 4000);
    ASSERT_TRUE(app->OpenDocumentFile(tall.c_str()));
    view = activeView();
    viewport = view->GetViewport();
    QMdiSubWindow* sub = frame()->MDIGetActive()->GetSubWindow();
    QApplication::processEvents();
    sub->resize(420, 300);
    QApplication::processEvents();
    auto* area = static_cast<QAbstractScrollArea*>(view->GetSafeHwnd());
    QScrollBar* bar = area->verticalScrollBar();
    const auto moves = [&](auto act) {
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        act();
        QApplication::processEvents();
        return bar->value() - before;
    };
    const auto key = [&](Qt::Key k) { return moves([&] { QTest::keyClick(area, k); }); };
    const auto notch = [&] {
        return moves([&] {
            const QPoint at(20, 20);
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
        });
    };
    for (const ZoomFactor z : {ZoomFactor{16, 1}, ZoomFactor{4, 1}, ZoomFactor{2, 3}, ZoomFactor{1, 4}}) {
        zoomTo(z);
        ASSERT_GE(bar->maximum(), 2 * viewport->height()) << z.num << "/" << z.den;
        // A page is what the view shows less a line, a line a tenth of the
        // view, a wheel notch three lines: nothing is skipped.
        const int line = viewport->height() / 10;
        EXPECT_EQ(key(Qt::Key_PageDown), viewport->height() - line) << z.num << "/" << z.den;
        EXPECT_EQ(key(Qt::Key_PageUp), line - viewport->height()) << z.num << "/" << z.den;
        EXPECT_EQ(key(Qt::Key_Down), line) << z.num << "/" << z.den;
        EXPECT_EQ(notch(), 3 * line) << z.num << "/" << z.den;
    }
    // A new size of the window is a new page.
    zoomTo({4, 1});
    sub->resize(sub->size() - QSize(0, 100));
    QApplication::processEvents();
    EXPECT_EQ(key(Qt::Key_PageDown), viewport->height() - viewport->height() / 10);
    // At 1:1 a page is a tenth of the picture and a line a tenth of a page.
    zoomTo({1, 1});
    EXPECT_EQ(key(Qt::Key_PageDown), 400);
    EXPECT_EQ(key(Qt::Key_Down), 40);
    EXPECT_EQ(notch(), 120);
}

TEST_F(ZoomViewTest, ThePageIgnoresTheZoom)
{
    open("bild.tga", QSize(500, 400));
    const QImage atOne = PrintToPage(view).page;
    for (const ZoomFactor z : {ZoomFactor{1, 4}, ZoomFactor{2, 3}, ZoomFactor{3, 1}}) {
        zoomTo(z);
        EXPECT_EQ(PrintToPage(view).page, atOne) << z.num << "/" << z.den;
    }
}

TEST_F(ZoomViewTest, ControlWheelZoomsAroundThePointer)
{
    open("bild.tga", QSize(200, 150));
    auto wheel = [&](QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        QApplication::processEvents();
    };
    auto underPointer = [&](QPoint at) {
        const CPoint pos = view->GetScrollPosition();
        const ZoomFactor z = view->GetZoom();
        return QPoint(ZoomedToPicture(pos.x + at.x(), z), ZoomedToPicture(pos.y + at.y(), z));
    };
    const QPoint at(150, 110);
    const QPoint before = underPointer(at);
    wheel(at, 120, Qt::ControlModifier);
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{2, 1}));
    EXPECT_EQ(underPointer(at), before);
    wheel(at, 120, Qt::ControlModifier);
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{3, 1}));
    EXPECT_EQ(underPointer(at), before);
    // Half notches add up.
    wheel(at, -60, Qt::ControlModifier);
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{3, 1}));
    wheel(at, -60, Qt::ControlModifier);
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{2, 1}));
    EXPECT_EQ(underPointer(at), before);
    // Without Strg the wheel scrolls.
    const CPoint scrolled = view->GetScrollPosition();
    wheel(at, -120, Qt::NoModifier);
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{2, 1}));
    EXPECT_GT(view->GetScrollPosition().y, scrolled.y);
}

}  // namespace

// A picture in Adobe RGB is shown and printed in sRGB, through its profile,
// while its pixels stay as the file has them.
TEST_F(ZoomViewTest, AProfiledPictureIsShownAndPrintedInSrgb)
{
    QImage adobe(80, 60, QImage::Format_RGB888);
    adobe.fill(qRgb(200, 60, 30));
    adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const std::string png = dir.file("adobe.png");
    ASSERT_TRUE(adobe.save(QString::fromStdString(png)));
    ASSERT_TRUE(app->OpenDocumentFile(png.c_str()));
    view = activeView();
    auto* doc = static_cast<CMorvaneDoc*>(view->GetDocument());
    const DisplayColour* colour = doc->GetDisplayColour();
    ASSERT_NE(colour, nullptr);
    std::uint32_t shown = 0xFF000000u | 200u << 16 | 60u << 8 | 30u;
    colour->ToSrgb(&shown, 1);
    ASSERT_NE(shown & 0xFFFFFF, 0xC83C1Eu) << "Adobe RGB and sRGB differ for this colour";
    view->SetZoomStep(ZoomStepOne());
    QApplication::processEvents();
    view->PaintAll();
    EXPECT_EQ(view->Surface().pixel(40, 30) & 0xFFFFFF, shown & 0xFFFFFF);
    const QImage page = PrintToPage(view).page;
    EXPECT_EQ(page.pixel(425, 300) & 0xFFFFFF, shown & 0xFFFFFF);
    BITMAPINFOHEADER header;
    const std::uint8_t* bits = nullptr;
    doc->GetWorkImage()->GetDib(&header, &bits);
    EXPECT_EQ(std::vector<int>(bits, bits + 3), (std::vector<int>{30, 60, 200}));
}

// Transparency is shown over the grey checkerboard at any zoom, printed over
// white, and what the picture holds beneath it is not what is shown.
TEST_F(ZoomViewTest, TransparencyShowsTheCheckerboardAndPrintsOverWhite)
{
    // Left half clear red, right half opaque blue, one pixel half green.
    QImage rgba(80, 60, QImage::Format_ARGB32);
    rgba.fill(qRgba(255, 0, 0, 0));
    for (int y = 0; y < 60; ++y)
        for (int x = 40; x < 80; ++x)
            rgba.setPixel(x, y, qRgba(0, 0, 255, 255));
    rgba.setPixel(20, 30, qRgba(0, 255, 0, 128));
    const std::string png = dir.file("alpha.png");
    ASSERT_TRUE(rgba.save(QString::fromStdString(png)));
    ASSERT_TRUE(app->OpenDocumentFile(png.c_str()));
    view = activeView();
    viewport = view->GetViewport();
    auto* doc = static_cast<CMorvaneDoc*>(view->GetDocument());
    ASSERT_TRUE(doc->GetPlaneLayout().alpha);

    const auto grey = [](int x, int y) {
        const unsigned g = AfxCheckerGrey(x, y);
        return qRgb(g, g, g) & 0xFFFFFF;
    };
    view->SetZoomStep(ZoomStepOne());
    QApplication::processEvents();
    view->PaintAll();
    for (const QPoint p : {QPoint(0, 0), QPoint(7, 7), QPoint(8, 0), QPoint(13, 21), QPoint(39, 59)})
        EXPECT_EQ(view->Surface().pixel(p) & 0xFFFFFF, grey(p.x(), p.y())) << p.x() << "," << p.y();
    EXPECT_NE(grey(0, 0), grey(8, 0)) << "two greys";
    EXPECT_EQ(view->Surface().pixel(60, 30) & 0xFFFFFF, 0x0000FFu);
    const unsigned under = AfxCheckerGrey(20, 30);
    const unsigned half = (255 * 128 + under * 127 + 127) / 255, rest = (under * 127 + 127) / 255;
    EXPECT_EQ(view->Surface().pixel(20, 30) & 0xFFFFFF, qRgb(rest, half, rest) & 0xFFFFFF);

    // At 2, each picture pixel a square of four screen pixels over the
    // checkerboard of the screen.
    view->SetZoomStep(stepOf({2, 1}));
    QApplication::processEvents();
    view->PaintAll();
    const CPoint scroll = view->GetScrollPosition();
    for (const QPoint p : {QPoint(1, 1), QPoint(9, 3), QPoint(17, 30)})
        EXPECT_EQ(view->Surface().pixel(p) & 0xFFFFFF, grey(p.x() + scroll.x, p.y() + scroll.y))
            << p.x() << "," << p.y();

    // On paper: white where it is clear, no red and no checkerboard.
    const QImage page = PrintToPage(view).page;
    bool blue = false;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y) & 0xFFFFFF;
            ASSERT_NE(c, 0xFF0000u) << x << "," << y;
            ASSERT_NE(c, grey(0, 0)) << x << "," << y;
            ASSERT_NE(c, grey(8, 0)) << x << "," << y;
            blue |= c == 0x0000FFu;
        }
    EXPECT_TRUE(blue);
}
