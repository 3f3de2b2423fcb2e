#include "GestureHosts.h"
#include "TestDocs.h"
#include "ToolGestures.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct GestureTest : ::testing::Test {
    static constexpr int W = 40;
    static constexpr int H = 30;
    PictureDoc doc{W, H};
    RecordingHost host{&doc};
    ToolGestures gestures{host};
    ScriptedMessageBoxes boxes;

    void SetUp() override { gestures.InitialUpdate(); }
};

TEST_F(GestureTest, PressesClampPerModeAndTheCurveControlIsNotClamped)
{
    // clang-format off
    struct Case { ToolGestures::Mode mode; CPoint press; CPoint stored; } cases[] = {
        {ToolGestures::modePointA, {-5, 100}, {0, H - 1}},
        {ToolGestures::modePointA, {W + 3, -2}, {W - 1, 0}},
        {ToolGestures::modeScale, {500, 500}, {W - 1, H - 1}},
        {ToolGestures::modePointB, {-1, -1}, {0, 0}},
        {ToolGestures::modeCurve, {-9, 40}, {0, H - 1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        gestures.SetTool(c.mode);
        host.capture = false;
        gestures.LButtonDown(MK_LBUTTON, c.press);
        EXPECT_TRUE(host.capture) << "every press takes the capture";
        CPoint stored;
        switch (c.mode) {
        case ToolGestures::modePointA: stored = gestures.GetPointToolA()->GetStart(); break;
        case ToolGestures::modeScale: stored = gestures.GetScaleTool()->GetP0(); break;
        case ToolGestures::modePointB: stored = gestures.GetPointToolB()->GetStart(); break;
        default: stored = gestures.GetCurveTool()->GetStart(); break;
        }
        EXPECT_EQ(stored, c.stored) << "mode " << c.mode;
    }
}

TEST_F(GestureTest, DragEndsAreClampedForToolAButNotForToolB)
{
    gestures.LButtonDown(MK_LBUTTON, {10, 10});
    gestures.MouseMove(MK_LBUTTON, {-20, 99});
    EXPECT_EQ(gestures.GetPointToolA()->GetEnd(), CPoint(0, H - 1));
    gestures.LButtonUp(0, {W + 10, -7});
    EXPECT_EQ(gestures.GetPointToolA()->GetEnd(), CPoint(W - 1, 0));

    gestures.SetTool(ToolGestures::modePointB);
    gestures.LButtonDown(MK_LBUTTON, {10, 10});
    gestures.MouseMove(MK_LBUTTON, {-20, 99});
    EXPECT_EQ(gestures.GetPointToolB()->GetEnd(), CPoint(-20, 99));
    gestures.LButtonUp(0, {W + 10, -7});
    EXPECT_EQ(gestures.GetPointToolB()->GetEnd(), CPoint(W + 10, -7));
}

TEST_F(GestureTest, EngineRowIsHeightMinusViewRow)
{
    EXPECT_EQ(gestures.ToImagePoint({3, 0}), CPoint(3, H));
    EXPECT_EQ(gestures.ToImagePoint({3, H - 1}), CPoint(3, 1));
}

TEST_F(GestureTest, PointsFarOutsideThePictureDoNotOverflow)
{
    // H − y beyond the int range becomes the nearest int.
    // clang-format off
    struct Case { int y; int engineY; } cases[] = {
        {INT_MIN, INT_MAX}, {INT_MIN + H - 1, INT_MAX}, {INT_MIN + H, INT_MAX}, {-1000000, H + 1000000},
        {1000000, H - 1000000}, {INT_MAX, H - INT_MAX}, {INT_MAX - 1, H - INT_MAX + 1},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(gestures.ToImagePoint({INT_MIN, c.y}), CPoint(INT_MIN, c.engineY)) << c.y;

    // The unclamped points of tool B and of the curve reach the engine and
    // the outline as they are.
    for (const CPoint far : {CPoint(INT_MIN, INT_MIN), CPoint(INT_MAX, INT_MAX), CPoint(INT_MIN, INT_MAX)}) {
        gestures.SetTool(ToolGestures::modePointB);
        gestures.LButtonDown(MK_LBUTTON, {10, 10});
        gestures.MouseMove(MK_LBUTTON, far);
        gestures.LButtonUp(0, far);
        gestures.SetTool(ToolGestures::modeCurve);
        gestures.LButtonDown(MK_LBUTTON, {2, 2});
        gestures.LButtonUp(0, {30, 20});
        gestures.MouseMove(0, far);
        for (const CPoint& p : gestures.FeedbackPath()) {
            EXPECT_TRUE(p.x >= 0 && p.x < W && p.y >= 0 && p.y < H) << p.x << "," << p.y;
        }
        gestures.LButtonDown(MK_LBUTTON, far);
        gestures.MouseMove(MK_LBUTTON, CPoint(far.y, far.x));
        gestures.LButtonUp(0, far);
    }
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(GestureTest, DragAppliesOnceFromTheSourceAndMatchesTheEngineCalledDirectly)
{
    gestures.LButtonDown(MK_LBUTTON, {5, 0});
    EXPECT_FALSE(doc.IsModified()) << "a press changes nothing";
    gestures.MouseMove(MK_LBUTTON, {30, 20});
    gestures.MouseMove(MK_LBUTTON, {20, 12});
    gestures.LButtonUp(0, {20, 12});
    EXPECT_FALSE(host.capture);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(host.repaints, 3) << "two moves and the release";

    PictureDoc direct(W, H);
    direct.GetWorkImage()->MovePointA(5, H, 20, H - 12);
    EXPECT_EQ(doc.Bits(), direct.Bits()) << "earlier steps of the drag leave no trace";
    EXPECT_EQ(doc.SourceBits(), PictureDoc(W, H).Bits()) << "the source holds the picture before the drag";
}

TEST_F(GestureTest, MovesAndReleasesWithoutCaptureAreIgnored)
{
    gestures.MouseMove(MK_LBUTTON, {10, 10});
    gestures.LButtonUp(0, {10, 10});
    EXPECT_EQ(host.repaints, 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.Bits(), PictureDoc(W, H).Bits());
}

TEST_F(GestureTest, ShrinkAndGrowFactorSequence)
{
    gestures.SetTool(ToolGestures::modeScale);
    gestures.LButtonDown(MK_LBUTTON, {5, 5});
    gestures.LButtonUp(0, {25, 20});
    const double expected[] = {0.9,
                               0.8,
                               0.7000000000000001,
                               0.6000000000000001,
                               0.5000000000000001,
                               0.40000000000000013,
                               0.30000000000000016,
                               0.20000000000000015,
                               0.10000000000000014,
                               0.1,
                               0.1};
    for (double factor : expected) {
        gestures.ScaleShrink();
        EXPECT_EQ(gestures.GetScaleTool()->GetFactor(), factor);
    }
    gestures.ScaleGrow();
    EXPECT_EQ(gestures.GetScaleTool()->GetFactor(), 0.1 + 0.1);
    EXPECT_TRUE(doc.IsModified());

    // A new press starts again at 1.0.
    gestures.LButtonDown(MK_LBUTTON, {5, 5});
    EXPECT_EQ(gestures.GetScaleTool()->GetFactor(), 1.0);
    gestures.LButtonUp(0, {25, 20});
    gestures.ScaleGrow();
    gestures.ScaleGrow();
    EXPECT_EQ(gestures.GetScaleTool()->GetFactor(), 1.0 + 0.1 + 0.1);
}

TEST_F(GestureTest, GrowAndShrinkAreEnabledOnlyWithADefinedRectangleInScaleMode)
{
    EXPECT_FALSE(gestures.CanScale());
    gestures.SetTool(ToolGestures::modeScale);
    EXPECT_FALSE(gestures.CanScale());
    gestures.LButtonDown(MK_LBUTTON, {5, 5});
    EXPECT_FALSE(gestures.CanScale()) << "right after a press";
    gestures.MouseMove(MK_LBUTTON, {9, 9});
    EXPECT_TRUE(gestures.CanScale()) << "after the first move";
    EXPECT_EQ(gestures.FeedbackPath().size(), 5u);
    gestures.LButtonUp(0, {12, 9});
    gestures.ScaleGrow();
    EXPECT_TRUE(gestures.CanScale());
    EXPECT_TRUE(gestures.FeedbackPath().empty()) << "applying hides the rectangle";
    gestures.LButtonDown(MK_LBUTTON, {5, 5});
    EXPECT_FALSE(gestures.CanScale());
    for (ToolGestures::Mode mode : {ToolGestures::modePointA, ToolGestures::modePointB, ToolGestures::modeCurve}) {
        gestures.SetTool(mode);
        EXPECT_FALSE(gestures.CanScale());
    }
}

TEST_F(GestureTest, ScaleClicksReapplyToThePictureBeforeTheFirstClick)
{
    gestures.SetTool(ToolGestures::modeScale);
    gestures.LButtonDown(MK_LBUTTON, {5, 5});
    gestures.MouseMove(MK_LBUTTON, {30, 25});
    EXPECT_FALSE(doc.IsModified()) << "spanning the rectangle changes nothing";
    gestures.LButtonUp(0, {30, 25});
    gestures.ScaleGrow();
    gestures.ScaleGrow();

    PictureDoc direct(W, H);
    direct.GetWorkImage()->ScaleRegion(5, H - 5, 30, H - 25, 1.0 + 0.1 + 0.1);
    EXPECT_EQ(doc.Bits(), direct.Bits());
}

TEST_F(GestureTest, CurvePhasesCaptureAndFeedback)
{
    gestures.SetTool(ToolGestures::modeCurve);
    const CCurveTool* curve = gestures.GetCurveTool();
    gestures.LButtonDown(MK_LBUTTON, {-4, 5});
    EXPECT_EQ(curve->GetPhase(), 1);
    gestures.MouseMove(MK_LBUTTON, {70, 8});
    EXPECT_EQ(curve->GetEnd(), CPoint(W - 1, 8)) << "the chord is clamped";
    EXPECT_EQ(gestures.FeedbackPath(), (std::vector<CPoint>{{0, 5}, {W - 1, 8}}));
    gestures.LButtonUp(0, {30, 8});
    EXPECT_EQ(curve->GetEnd(), CPoint(30, 8)) << "the release sets the end";
    EXPECT_EQ(curve->GetPhase(), 2);
    EXPECT_TRUE(host.capture) << "held for the second press";

    gestures.MouseMove(0, {20, -50});
    EXPECT_EQ(curve->GetControl(), CPoint(20, -50)) << "the control point is not clamped";
    const std::vector<CPoint> path = gestures.FeedbackPath();
    ASSERT_EQ(path.size(), 11u);
    for (const CPoint& p : path) {
        EXPECT_GE(p.y, 0) << "curve points are clamped into the picture";
        EXPECT_LE(p.x, W - 1);
    }
    EXPECT_FALSE(doc.IsModified()) << "chord and bending change nothing";

    gestures.LButtonDown(MK_LBUTTON, {20, -40});
    EXPECT_EQ(curve->GetPhase(), 3);
    EXPECT_EQ(curve->GetControl(), CPoint(20, -40));
    gestures.MouseMove(MK_LBUTTON, {22, 20});
    EXPECT_TRUE(doc.IsModified());
    const auto afterMove = doc.Bits();
    gestures.LButtonUp(0, {35, 28});
    EXPECT_EQ(curve->GetTarget(), CPoint(35, 28));
    EXPECT_EQ(curve->GetPhase(), 0);
    EXPECT_FALSE(host.capture);
    EXPECT_EQ(doc.Bits(), afterMove) << "the release stores the target without applying it";

    PictureDoc direct(W, H);
    direct.GetWorkImage()->MoveCurve(0, H - 5, 30, H - 8, 20, H + 40, 22, H - 20);
    EXPECT_EQ(doc.Bits(), direct.Bits());
}

TEST_F(GestureTest, CurveFeedbackPointsFollowTheSampledCurve)
{
    gestures.SetTool(ToolGestures::modeCurve);
    gestures.LButtonDown(MK_LBUTTON, {0, 0});
    gestures.LButtonUp(0, {30, 0});
    gestures.MouseMove(0, {15, 20});
    const std::vector<CPoint> path = gestures.FeedbackPath();
    ASSERT_EQ(path.size(), 11u);
    EXPECT_EQ(path.front(), CPoint(0, 0));
    // t = 0.5: a quarter start, a half control, a quarter end.
    EXPECT_EQ(path[5], CPoint(15, 10));
    // The last point lies just below t = 1.
    EXPECT_EQ(path.back(), CPoint(30, 0));
}

TEST_F(GestureTest, ReselectingAToolResetsIt)
{
    gestures.SetTool(ToolGestures::modeCurve);
    gestures.LButtonDown(MK_LBUTTON, {1, 1});
    gestures.LButtonUp(0, {20, 1});
    ASSERT_EQ(gestures.GetCurveTool()->GetPhase(), 2);
    const int repaints = host.repaints;
    gestures.SetTool(ToolGestures::modeCurve);
    EXPECT_EQ(gestures.GetCurveTool()->GetPhase(), 0);
    EXPECT_TRUE(gestures.FeedbackPath().empty());
    EXPECT_EQ(host.repaints, repaints + 1) << "selecting a tool repaints at once";
    EXPECT_EQ(gestures.GetPointToolA(), nullptr);
    EXPECT_EQ(gestures.GetScaleTool(), nullptr);
}

TEST_F(GestureTest, UndoRevertsTheLastDragEvenAfterAToolSwitch)
{
    const auto original = doc.Bits();
    gestures.LButtonDown(MK_LBUTTON, {10, 10});
    gestures.MouseMove(MK_LBUTTON, {18, 14});
    gestures.LButtonUp(0, {18, 14});
    ASSERT_NE(doc.Bits(), original);
    gestures.SetTool(ToolGestures::modeScale);
    doc.SetModifiedFlag(FALSE);
    gestures.EditUndo();
    EXPECT_EQ(doc.Bits(), original);
    EXPECT_TRUE(doc.IsModified());
    doc.SetModifiedFlag(FALSE);
    gestures.EditUndo();
    EXPECT_EQ(doc.Bits(), original) << "a second undo changes nothing";
    EXPECT_TRUE(doc.IsModified()) << "but still marks the document";
}

TEST_F(GestureTest, EveryAppliedGestureIsOneLineInPictureCoordinates)
{
    const std::vector<std::string>& lines = doc.GetStepRecord().Lines();
    // A drag of many moves is the line of its last application: the release.
    gestures.LButtonDown(MK_LBUTTON, {5, -3});
    gestures.MouseMove(MK_LBUTTON, {30, 20});
    gestures.MouseMove(MK_LBUTTON, {20, 12});
    gestures.LButtonUp(0, {21, 99});
    gestures.SetTool(ToolGestures::modePointB);
    gestures.LButtonDown(MK_LBUTTON, {10, 10});
    gestures.MouseMove(MK_LBUTTON, {-7, 50});
    gestures.LButtonUp(0, {-8, 52});
    EXPECT_EQ(lines, (std::vector<std::string>{"a:5,0,21,29", "b:10,10,-8,52"}))
        << "tool A's points clamped, tool B's end as it came";

    // The curve: the chord and the bending add nothing; the drag is the line
    // of its last move, as its release applies nothing.
    gestures.SetTool(ToolGestures::modeCurve);
    gestures.LButtonDown(MK_LBUTTON, {2, 5});
    gestures.MouseMove(MK_LBUTTON, {25, 6});
    gestures.LButtonUp(0, {30, 8});
    gestures.MouseMove(0, {20, -50});
    gestures.LButtonDown(MK_LBUTTON, {20, -40});
    EXPECT_EQ(lines.size(), 2u);
    gestures.MouseMove(MK_LBUTTON, {21, 20});
    gestures.MouseMove(MK_LBUTTON, {22, 20});
    gestures.LButtonUp(0, {35, 28});
    EXPECT_EQ(lines.back(), "curve:2,5,30,8,20,-40,22,20");

    // The rectangle alone adds nothing; each click rewrites the series' line.
    gestures.SetTool(ToolGestures::modeScale);
    gestures.LButtonDown(MK_LBUTTON, {5, 5});
    gestures.MouseMove(MK_LBUTTON, {60, 9});
    gestures.LButtonUp(0, {30, 25});
    EXPECT_EQ(lines.size(), 3u);
    gestures.ScaleGrow();
    gestures.ScaleShrink();
    gestures.ScaleGrow();
    EXPECT_EQ(lines.back(), "scale:5,5,30,25,+-+");
    // A new rectangle is a new series.
    gestures.LButtonDown(MK_LBUTTON, {1, 2});
    gestures.LButtonUp(0, {3, 4});
    gestures.ScaleShrink();
    gestures.EditUndo();
    EXPECT_EQ(lines, (std::vector<std::string>{"a:5,0,21,29", "b:10,10,-8,52", "curve:2,5,30,8,20,-40,22,20",
                                               "scale:5,5,30,25,+-+", "scale:1,2,3,4,-", "undo"}));
}

TEST_F(GestureTest, AStepBetweenTheClicksOfASeriesIsUndoneBeforeTheSeriesGoesOn)
{
    // The next click restores the picture before the series; the record
    // says so with an undo, then replays the series from the start.
    RecordingHost otherHost(&doc);
    ToolGestures other(otherHost);
    other.InitialUpdate();
    gestures.SetTool(ToolGestures::modeScale);
    gestures.LButtonDown(MK_LBUTTON, {5, 5});
    gestures.LButtonUp(0, {30, 25});
    gestures.ScaleGrow();
    gestures.EditUndo();
    gestures.ScaleGrow();
    other.LButtonDown(MK_LBUTTON, {10, 10});
    other.LButtonUp(0, {14, 12});
    gestures.ScaleShrink();
    EXPECT_EQ(doc.GetStepRecord().Lines(),
              (std::vector<std::string>{"scale:5,5,30,25,+", "undo", "undo", "scale:5,5,30,25,++", "a:10,10,14,12",
                                        "undo", "scale:5,5,30,25,++-"}));
}

TEST_F(GestureTest, OpeningClearsTheRecordAndTakingThePictureCarriesIt)
{
    TempDir dir;
    const std::string path = dir.file("bild.tga");
    writeFile(path, tgaHeader(2, W, H).raw(patternRows(W, H)));
    CMorvaneDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path.c_str()));
    RecordingHost openedHost(&opened);
    ToolGestures g(openedHost);
    g.InitialUpdate();
    g.LButtonDown(MK_LBUTTON, {1, 1});
    g.LButtonUp(0, {4, 4});
    std::vector<StepRecord::Change> told;
    opened.GetStepRecord().SetListener([&told](const StepRecord&, StepRecord::Change c) { told.push_back(c); });

    // Saved as another type: the steps and whoever listens go with the picture.
    CMorvaneDocBmp bmp;
    bmp.TakePictureFrom(opened);
    EXPECT_TRUE(opened.GetStepRecord().Lines().empty());
    ASSERT_EQ(bmp.GetStepRecord().Lines(), std::vector<std::string>{"a:1,1,4,4"});
    bmp.GetStepRecord().Append("undo");
    EXPECT_EQ(told, std::vector<StepRecord::Change>{StepRecord::Change::appended});

    const std::string bmpPath = dir.file("bild.bmp");
    ASSERT_TRUE(bmp.OnSaveDocument(bmpPath.c_str()));
    EXPECT_EQ(bmp.GetStepRecord().Lines().size(), 2u) << "saving keeps the record";
    ASSERT_TRUE(bmp.OnOpenDocument(bmpPath.c_str()));
    EXPECT_TRUE(bmp.GetStepRecord().Lines().empty()) << "a picture opened starts a new record";
    EXPECT_EQ(told.back(), StepRecord::Change::cleared);
}

TEST_F(GestureTest, WithoutAPictureApplyingDoesNothing)
{
    PictureDoc empty;
    RecordingHost emptyHost(&empty);
    ToolGestures g(emptyHost);
    g.InitialUpdate();
    g.LButtonDown(MK_LBUTTON, {1, 1});
    g.MouseMove(MK_LBUTTON, {5, 5});
    g.LButtonUp(0, {5, 5});
    g.EditUndo();
    EXPECT_EQ(emptyHost.repaints, 0);
    EXPECT_FALSE(empty.IsModified());
}

}  // namespace
