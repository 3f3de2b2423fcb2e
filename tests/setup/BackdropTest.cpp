// The backdrop window and its 256-band gradient, checked by pixel.
#include "Backdrop.h"
#include "Setup.h"

#include "winqt.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class BackdropWindow : public ::testing::Test {
protected:
    ~BackdropWindow() override { DestroyWindow(window); }
    QWidget* widget() const { return Win32WidgetOf(window); }

    HWND window = CreateBackdrop(&Setup::Resources, "Setup", "Morvane Setup");
};

TEST_F(BackdropWindow, IsShownMaximisedAndRestoresTo640By480)
{
    ASSERT_NE(widget(), nullptr);
    EXPECT_EQ(widget()->windowTitle().toStdString(), "Morvane Setup");
    EXPECT_TRUE(widget()->isVisible());
    EXPECT_TRUE(widget()->isMaximized());
    EXPECT_EQ(widget()->normalGeometry().size(), QSize(640, 480));
    EXPECT_FALSE(widget()->windowIcon().isNull());
}

TEST_F(BackdropWindow, PaintsBlueToBlackBandsOverTheWholeClientArea)
{
    const QSize sizes[] = {{640, 480}, {300, 256}, {123, 100}, {40, 7}, {500, 1000}};
    ASSERT_NE(widget(), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        widget()->resize(size);
        const QImage image = widget()->grab().toImage();
        ASSERT_EQ(image.size(), size);

        // Band i covers rows [i·H/256, (i+1)·H/256) in whole pixels; with
        // fewer rows than bands, the later of two bands on a row is seen.
        const int height = size.height();
        std::vector<int> expected(height, -1);
        for (int i = 0; i < 256; ++i)
            for (int y = i * height / 256; y < (i + 1) * height / 256; ++y)
                expected[y] = 255 - i;
        for (int y = 0; y < height; ++y) {
            for (int x : {0, size.width() / 2, size.width() - 1}) {
                const QRgb pixel = image.pixel(x, y);
                ASSERT_EQ(qRed(pixel), 0) << x << "," << y;
                ASSERT_EQ(qGreen(pixel), 0) << x << "," << y;
                ASSERT_EQ(qBlue(pixel), expected[y]) << x << "," << y;
            }
        }
        EXPECT_EQ(qBlue(image.pixel(0, height - 1)), 0);  // the last band always reaches the bottom
    }
}

}  // namespace
