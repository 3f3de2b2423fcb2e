// What one mouse move of a "Punkt verschieben, Typ A" drag costs in the real
// editor window: the gesture, the warp and the repaint, from the mouse event
// to the pixels handed to the window system. The picture is 10000 × 10000
// pixels; the view's client area is 1600 × 1000 or 400 × 300. The drag runs
// back and forth over 100 pixels in the visible part. The CPU column is the
// editor's (the process's) CPU time per move. BM_DragMoveWholeView adds to
// each move what a move used to cost on top: the whole view shown once when
// the point was converted, then converted whole and shown again.
//
//   QT_QPA_PLATFORM=offscreen taskset -c 2 build/bench/view/view_move_bench
//       --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
#include "BackgroundOpen.h"
#include "MainFrm.h"
#include "MorvaneApp.h"
#include "MorvaneDoc.h"
#include "MorvaneView.h"

#include <QApplication>
#include <QColorSpace>
#include <QImage>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QRegion>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 10000;

// A 24-bit TARGA file of kSide × kSide pixels with a busy pattern.
std::string writePicture(const std::filesystem::path& folder)
{
    const std::string path = (folder / "gross.tga").string();
    std::ofstream out(path, std::ios::binary);
    const unsigned char header[18] = {
        0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSide & 0xFF, kSide >> 8, kSide & 0xFF, kSide >> 8, 24, 0};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<char> row(3 * static_cast<std::size_t>(kSide));
    for (int y = 0; y < kSide; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(y) * 13) ^ (i >> 5));
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return path;
}

// The editor with the picture open in one child window.
struct Editor {
    std::filesystem::path folder;
    std::string picture;
    std::unique_ptr<CMorvaneApp> app;
    CMorvaneView* view = nullptr;

    Editor()
    {
        static int argc = 1;
        static char name[] = "morvane";
        static char* argv[] = {name, nullptr};
        char pattern[] = "/tmp/morvane-bench-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("MORVANE_PROFILE", (folder / "Morvane.ini").c_str(), 1);
        // The offscreen platform's notes on grabbing would drown the table.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
        AfxInitQt(argc, argv);
        app = std::make_unique<CMorvaneApp>();
        if (!app->InitInstance())
            std::abort();
        picture = writePicture(folder);
        // Each move is timed on the whole picture: the open returns once
        // it is read, not when its window would stand.
        BackgroundOpen::SetWait(std::chrono::hours(1));
        if (!app->OpenDocumentFile(picture.c_str()))
            std::abort();
        auto* frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        frame->GetMainWindow()->resize(2000, 1400);
        view = dynamic_cast<CMorvaneView*>(frame->GetActiveView());
        // A picture this large opens whole; the moves are timed at 1:1
        // unless a benchmark zooms itself.
        view->SetZoomStep(ZoomStepOne());
        view->ScrollToPosition(CPoint());
        QApplication::processEvents();
    }

    ~Editor()
    {
        if (auto* frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd)) {
            for (CDocument* doc : app->GetOpenDocuments())
                doc->SetModifiedFlag(FALSE);
            frame->CloseMainWindow();
            delete frame;
        }
        app.reset();
        std::filesystem::remove_all(folder);
    }

    // Sizes the child window so that the view's client area is `client`.
    void SizeClient(QSize client)
    {
        auto* frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        QMdiSubWindow* sub = frame->GetChildFrames()[0]->GetSubWindow();
        for (CMDIChildWnd* child : frame->GetChildFrames())
            if (child->GetActiveView() == view)
                sub = child->GetSubWindow();
        QWidget* viewport = view->GetViewport();
        for (int i = 0; i < 4 && viewport->size() != client; ++i) {
            sub->resize(sub->size() + client - viewport->size());
            QApplication::processEvents();
        }
        if (viewport->size() != client)
            std::abort();
        view->GetViewport()->repaint();
    }
};

Editor& theEditor()
{
    static Editor editor;
    return editor;
}

// Shows the whole view, then converts and shows it again, as every move did
// before the repaint followed the changed rectangle.
void wholeViewRepaint(CMorvaneView& view)
{
    view.PresentSurface(QRegion(view.GetViewport()->rect()));
    CClientDC dc(&view);
    view.OnPrepareDC(&dc, nullptr);
    view.OnDraw(&dc);
}

void dragMoves(benchmark::State& state, bool wholeView, QSize client)
{
    Editor& editor = theEditor();
    editor.SizeClient(client);
    QWidget* viewport = editor.view->GetViewport();
    const QPoint start(client.width() / 2 - 50, client.height() / 2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 100 pixels, one pixel per move.
        const int offset = step < 100 ? step : 200 - step;
        step = (step + 1) % 200;
        QTest::mouseMove(viewport, start + QPoint(offset + 1, offset / 4));
        if (wholeView)
            wholeViewRepaint(*editor.view);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start);
    state.counters["view_px"] = static_cast<double>(client.width()) * client.height();
}

void BM_DragMove(benchmark::State& state)
{
    dragMoves(state, false, QSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

// One move of 100 pixels at the start of a drag on the picture just opened
// again: the first one, when no source tile has been copied yet, or the
// second, one pixel further; only that move is timed.
void BM_MoveAfterOpening(benchmark::State& state)
{
    const bool second = state.range(0) == 1;
    Editor& editor = theEditor();
    editor.SizeClient(QSize(1600, 1000));
    QWidget* viewport = editor.view->GetViewport();
    const QPoint start(750, 500);
    CDocument* doc = editor.view->GetDocument();
    for (auto _ : state) {
        state.PauseTiming();
        if (!doc->OnOpenDocument(editor.picture.c_str()))
            std::abort();
        viewport->repaint();
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        if (second)
            QTest::mouseMove(viewport, start + QPoint(100, 0));
        state.ResumeTiming();
        QTest::mouseMove(viewport, start + QPoint(100, second ? 1 : 0));
        state.PauseTiming();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(100, 0));
        state.ResumeTiming();
    }
}

void BM_DragMoveWholeView(benchmark::State& state)
{
    dragMoves(state, true, QSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

// The drag of BM_DragMove in the 1600 × 1000 view at 1:1 (argument 0) or at
// "Ganzes Bild" (argument 1, 1/12 for this picture): the same picture
// pixels, each mouse point the client point over the drag's picture point,
// so that at 1/12 the end moves in steps of 12 picture pixels.
void BM_DragMoveZoomed(benchmark::State& state)
{
    Editor& editor = theEditor();
    editor.SizeClient(QSize(1600, 1000));
    CMorvaneView& view = *editor.view;
    view.SetZoomStep(ZoomStepOne());
    view.ScrollToPosition(CPoint());
    if (state.range(0) == 1)
        view.OnViewZoomFit();
    view.GetViewport()->repaint();
    const ZoomFactor z = view.GetZoom();
    QWidget* viewport = view.GetViewport();
    const QPoint start(750, 500);
    auto client = [&](QPoint picture) {
        return QPoint(PictureToZoomed(picture.x(), z), PictureToZoomed(picture.y(), z));
    };
    QTest::mousePress(viewport, Qt::LeftButton, {}, client(start));
    int step = 0;
    for (auto _ : state) {
        const int offset = step < 100 ? step : 200 - step;
        step = (step + 1) % 200;
        QTest::mouseMove(viewport, client(start + QPoint(offset + 1, offset / 4)));
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, client(start));
    state.counters["zoom_pct"] = 100.0 * z.num / z.den;
    view.SetZoomStep(ZoomStepOne());
    view.ScrollToPosition(CPoint());
}

// "Ganzes Bild" from 1:1 in the 1600 × 1000 view, up to the pixels handed
// to the window system: the cache built over the cores and the view drawn
// from it, in wall time. The way back to 1:1 is not timed.
void BM_ZoomToFit(benchmark::State& state)
{
    Editor& editor = theEditor();
    editor.SizeClient(QSize(1600, 1000));
    CMorvaneView& view = *editor.view;
    double cacheShare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.SetZoomStep(ZoomStepOne());
        view.GetViewport()->repaint();
        state.ResumeTiming();
        view.OnViewZoomFit();
        view.GetViewport()->repaint();
        state.PauseTiming();
        cacheShare = static_cast<double>(view.GetZoomCache().Bytes()) /
                     static_cast<double>(view.GetDocument()->GetWorkImage()->BufferSize());
        state.ResumeTiming();
    }
    state.counters["cache_of_picture"] = cacheShare;
    view.SetZoomStep(ZoomStepOne());
}

// The cache alone at 1/2, the largest zoom below 1:1, and its size.
void BM_CacheAtHalf(benchmark::State& state)
{
    Editor& editor = theEditor();
    const WorkImage& image = *editor.view->GetDocument()->GetWorkImage();
    ZoomCache cache;
    for (auto _ : state)
        cache.Rebuild(image, {1, 2});
    state.counters["cache_of_picture"] = static_cast<double>(cache.Bytes()) / static_cast<double>(image.BufferSize());
}

}  // namespace

// A 4000 × 4000 PNG of a busy pattern, tagged with the Adobe RGB profile
// (which the view shows converted to sRGB) or with none.
std::string writeProfiledPng(const std::filesystem::path& folder, bool adobe)
{
    constexpr int kPngSide = 4000;
    QImage image(kPngSide, kPngSide, QImage::Format_RGB888);
    for (int y = 0; y < kPngSide; ++y) {
        uchar* row = image.scanLine(y);
        for (int i = 0; i < 3 * kPngSide; ++i)
            row[i] = static_cast<uchar>((i * 7 + y * 13) ^ (i >> 5));
    }
    if (adobe)
        image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const std::string path = (folder / (adobe ? "adobe.png" : "plain.png")).string();
    if (!image.save(QString::fromStdString(path), "PNG", 100))
        std::abort();
    return path;
}

// BM_DragMove's move at 1600 × 1000 on the same picture without a profile
// (0) and with Adobe RGB's (1), whose changed rectangle the view converts to
// sRGB.
void BM_DragMoveProfile(benchmark::State& state)
{
    Editor& editor = theEditor();
    static CMorvaneView* views[2] = {};
    CMorvaneView*& view = views[state.range(0)];
    if (!view) {
        const std::string path = writeProfiledPng(editor.folder, state.range(0) != 0);
        if (!editor.app->OpenDocumentFile(path.c_str()))
            std::abort();
        view = dynamic_cast<CMorvaneView*>(dynamic_cast<CMainFrame*>(editor.app->m_pMainWnd)->GetActiveView());
        if (!view || (state.range(0) != 0) != (view->GetDocument()->GetDisplayColour() != nullptr))
            std::abort();
        // Opened at the zoom that shows it whole; the move is timed at 1:1.
        view->SetZoomStep(ZoomStepOne());
    }
    CMorvaneView* before = editor.view;
    editor.view = view;
    dragMoves(state, false, QSize(1600, 1000));
    editor.view = before;
}

// A 4000 × 4000 RGBA PNG of the same busy pattern, its alpha running from
// clear to opaque across every 64 columns.
std::string writeAlphaPng(const std::filesystem::path& folder)
{
    constexpr int kPngSide = 4000;
    QImage image(kPngSide, kPngSide, QImage::Format_RGBA8888);
    for (int y = 0; y < kPngSide; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < kPngSide; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int i = 3 * x + c;
                row[4 * x + c] = static_cast<uchar>((i * 7 + y * 13) ^ (i >> 5));
            }
            row[4 * x + 3] = static_cast<uchar>((x & 63) * 4 + 3);
        }
    }
    const std::string path = (folder / "alpha.png").string();
    if (!image.save(QString::fromStdString(path), "PNG", 100))
        std::abort();
    return path;
}

// BM_DragMove's move at 1600 × 1000 on the picture of BM_DragMoveProfile/0
// (0) and on the same pattern with alpha (1): the extra plane warped with
// the colour, and the changed rectangle shown over the checkerboard.
void BM_DragMoveAlpha(benchmark::State& state)
{
    Editor& editor = theEditor();
    static CMorvaneView* views[2] = {};
    CMorvaneView*& view = views[state.range(0)];
    if (!view) {
        const std::string path = state.range(0) != 0 ? writeAlphaPng(editor.folder)
                                                     : writeProfiledPng(editor.folder, false);
        if (!editor.app->OpenDocumentFile(path.c_str()))
            std::abort();
        view = dynamic_cast<CMorvaneView*>(dynamic_cast<CMainFrame*>(editor.app->m_pMainWnd)->GetActiveView());
        if (!view || (state.range(0) != 0) != view->GetDocument()->GetPlaneLayout().alpha)
            std::abort();
        view->SetZoomStep(ZoomStepOne());
    }
    CMorvaneView* before = editor.view;
    editor.view = view;
    dragMoves(state, false, QSize(1600, 1000));
    editor.view = before;
}

BENCHMARK(BM_DragMove)
    ->Args({1600, 1000})
    ->Args({400, 300})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_MoveAfterOpening)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(15)->MeasureProcessCPUTime();
BENCHMARK(BM_DragMoveWholeView)
    ->Args({1600, 1000})
    ->Args({400, 300})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->MeasureProcessCPUTime();

BENCHMARK(BM_DragMoveZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(BM_ZoomToFit)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_CacheAtHalf)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK(BM_DragMoveProfile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(BM_DragMoveAlpha)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->MeasureProcessCPUTime();

// The conversion alone, Adobe RGB to sRGB, over as many pixels as that
// move converts (rows of 140 of its pattern): with the vector instructions
// where the processor has them (0) and with the plain loop (1).
void BM_ToSrgb(benchmark::State& state)
{
    const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    const std::unique_ptr<DisplayColour> colour = DisplayColour::ForProfile(
        {reinterpret_cast<const std::uint8_t*>(icc.constData()), static_cast<std::size_t>(icc.size())});
    if (!colour)
        std::abort();
    constexpr int kRow = 140, kRows = 107;
    std::vector<std::uint32_t> pattern(kRow * kRows), pixels;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kRow; ++x) {
            std::uint32_t p = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const int i = 3 * (x + 1900) + c;
                p |= std::uint32_t(static_cast<std::uint8_t>((i * 7 + (y + 2000) * 13) ^ (i >> 5))) << (8 * c);
            }
            pattern[static_cast<std::size_t>(y * kRow + x)] = p;
        }
    for (auto _ : state) {
        pixels = pattern;
        for (int y = 0; y < kRows; ++y) {
            std::uint32_t* row = pixels.data() + y * kRow;
            if (state.range(0) == 0)
                colour->ToSrgb(row, kRow);
            else
                colour->ToSrgbPlain(row, kRow);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(pattern.size()),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

BENCHMARK(BM_ToSrgb)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
