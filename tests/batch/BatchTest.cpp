#include "EditorText.h"
#include "GestureHosts.h"
#include "GestureSteps.h"
#include "SamplePicture.h"
#include "StepReplay.h"
#include "TestDocs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pty.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::string_literals;

namespace {

TEST(GestureStepTest, ParsesEveryStepAndRefusesMalformedOnes)
{
    struct Case {
        std::string text;
        bool ok;
        GestureStep::Kind kind;
        std::size_t coords;
        const char* clicks;
    } cases[] = {
        {"a:1,2,3,4", true, GestureStep::pointA, 4, ""},
        {"b:-1,-2,300,4", true, GestureStep::pointB, 4, ""},
        {"curve:1,2,3,4,5,6,7,8", true, GestureStep::curve, 8, ""},
        {"scale:1,2,3,4,+-+", true, GestureStep::scale, 4, "+-+"},
        {"scale:1,2,3,4,", true, GestureStep::scale, 4, ""},
        {"undo", true, GestureStep::undo, 0, ""},
        {"smooth:on", true, GestureStep::smoothOn, 0, ""},
        {"smooth:off", true, GestureStep::smoothOff, 0, ""},
        {"smooth:", false, {}, 0, ""},
        {"smooth:yes", false, {}, 0, ""},
        {"smooth", false, {}, 0, ""},
        {"a:1,2,3", false, {}, 0, ""},
        {"a:1,2,3,4,5", false, {}, 0, ""},
        {"a:1,2,x,4", false, {}, 0, ""},
        {"a:1,2,,4", false, {}, 0, ""},
        {"a:1,2,3,99999999999", false, {}, 0, ""},
        {"curve:1,2,3,4", false, {}, 0, ""},
        {"scale:1,2,3,4,+x", false, {}, 0, ""},
        {"scale:1,2,3,4", false, {}, 0, ""},
        {"c:1,2,3,4", false, {}, 0, ""},
        {"undo:1", false, {}, 0, ""},
        {"A:1,2,3,4", false, {}, 0, ""},
        // Coordinates reach one million either way, and no further.
        {"b:1000000,-1000000,0,0", true, GestureStep::pointB, 4, ""},
        {"b:1000001,0,0,0", false, {}, 0, ""},
        {"b:0,-1000001,0,0", false, {}, 0, ""},
        {"curve:0,0,0,0,0,0,-2147483648,0", false, {}, 0, ""},
        {"a:0,0,0,2147483647", false, {}, 0, ""},
        {"a:0,0,0,-9223372036854775809", false, {}, 0, ""},
        // A NUL ends the C string a number is read from, not the step.
        {"a:100,100,150,150\0garbage"s, false, {}, 0, ""},
        {"a:100,100,150,150\0"s, false, {}, 0, ""},
        {"scale:1,2,3,4,+\0"s, false, {}, 0, ""},
        {"undo\0"s, false, {}, 0, ""},
    };
    for (const Case& c : cases) {
        const auto step = ParseGestureStep(c.text);
        ASSERT_EQ(step.has_value(), c.ok) << c.text;
        if (!step)
            continue;
        EXPECT_EQ(step->kind, c.kind) << c.text;
        EXPECT_EQ(step->coords.size(), c.coords) << c.text;
        EXPECT_EQ(step->clicks, c.clicks) << c.text;
    }
    EXPECT_EQ(ParseGestureStep("b:-1,-2,300,4")->coords, (std::vector<int>{-1, -2, 300, 4}));

    std::string problem;
    EXPECT_FALSE(ParseGestureStep("a:0,0,1000001,0", &problem));
    EXPECT_EQ(problem, "Koordinate 1000001 außerhalb von -1000000 bis 1000000");
}

// A window on a document, as far as the gestures see it.
struct Window : RecordingHost {
    explicit Window(CMorvaneDoc& doc) : RecordingHost(&doc), gestures(*this) { gestures.InitialUpdate(); }
    ToolGestures gestures;
};

// Plays a session in two windows on one picture, replays what it recorded
// through morvane-batch's runner on the same picture, and compares both the
// picture and what undo would bring back.
void expectReplayEqualsSession(const std::function<void(ToolGestures&, ToolGestures&)>& session,
                               const std::string& name)
{
    constexpr int W = 48, H = 36;
    PictureDoc doc(W, H);
    Window one(doc), two(doc);
    ToolGestures::SetSmooth(false);
    session(one.gestures, two.gestures);

    // A replay samples as its lines say, whatever the windows' choice.
    ToolGestures::SetSmooth(true);
    PictureDoc replay(W, H);
    StepReplayer runner(replay);
    for (const std::string& line : doc.GetStepRecord().Lines()) {
        std::string problem;
        const std::optional<GestureStep> step = ParseGestureStep(line, &problem);
        ASSERT_TRUE(step) << name << ": " << line << " (" << problem << ")";
        runner.Run(*step);
    }
    EXPECT_EQ(replay.Bits(), doc.Bits()) << name;
    EXPECT_EQ(replay.SourceBits(), doc.SourceBits()) << name << ": the undo picture";
    ToolGestures::SetSmooth(false);
}

void drag(ToolGestures& g, CPoint from, std::initializer_list<CPoint> moves, CPoint to)
{
    g.LButtonDown(MK_LBUTTON, from);
    for (CPoint p : moves)
        g.MouseMove(MK_LBUTTON, p);
    g.LButtonUp(0, to);
}

void curve(ToolGestures& g, CPoint start, CPoint end, CPoint control, std::initializer_list<CPoint> moves, CPoint to)
{
    g.SetTool(ToolGestures::modeCurve);
    drag(g, start, {}, end);
    g.MouseMove(0, control);
    drag(g, control, moves, to);
}

void rectangle(ToolGestures& g, CPoint p0, CPoint p1)
{
    g.SetTool(ToolGestures::modeScale);
    drag(g, p0, {}, p1);
}

TEST(RecordReplayTest, RecordedSessionsReplayToTheSamePicture)
{
    struct Session {
        const char* name;
        std::function<void(ToolGestures&, ToolGestures&)> play;
    } sessions[] = {
        {"every tool, drags of many moves, points outside",
         [](ToolGestures& g, ToolGestures&) {
             drag(g, {10, 8}, {{30, 20}, {-5, 40}, {22, 15}}, {20, 12});
             g.SetTool(ToolGestures::modePointB);
             drag(g, {40, 30}, {{60, -9}}, {52, -4});
             curve(g, {2, 10}, {40, 12}, {20, 30}, {{25, 25}, {22, 20}}, {35, 28});
             rectangle(g, {5, 5}, {30, 25});
             g.ScaleGrow();
             g.ScaleGrow();
             g.ScaleShrink();
         }},
        {"undo inside a series of clicks, and twice",
         [](ToolGestures& g, ToolGestures&) {
             rectangle(g, {8, 4}, {40, 30});
             g.ScaleShrink();
             g.ScaleShrink();
             g.EditUndo();
             g.ScaleGrow();
             g.EditUndo();
             g.EditUndo();
             g.ScaleGrow();
         }},
        {"a series built on the one before",
         [](ToolGestures& g, ToolGestures&) {
             rectangle(g, {8, 4}, {40, 30});
             g.ScaleGrow();
             drag(g, {10, 10}, {}, {20, 20});
             g.ScaleGrow();
             g.ScaleGrow();
         }},
        {"undo after a tool switch, a drag without a move, a curve press without a move",
         [](ToolGestures& g, ToolGestures&) {
             drag(g, {10, 8}, {{14, 10}}, {18, 14});
             g.SetTool(ToolGestures::modeScale);
             g.EditUndo();
             g.SetTool(ToolGestures::modePointA);
             drag(g, {3, 3}, {}, {3, 3});
             curve(g, {2, 10}, {40, 12}, {20, 30}, {}, {20, 30});
             curve(g, {2, 10}, {40, 12}, {20, 30}, {{20, 22}}, {25, 40});
         }},
        {"smooth from the start, switched between the clicks of a series and inside a drag",
         [](ToolGestures& g, ToolGestures& other) {
             ToolGestures::SetSmooth(true);
             drag(g, {10, 8}, {{30, 20}, {22, 15}}, {20, 12});
             rectangle(g, {5, 5}, {30, 25});
             g.ScaleGrow();
             ToolGestures::SetSmooth(false);
             g.ScaleGrow();
             ToolGestures::SetSmooth(true);
             g.ScaleShrink();
             other.SetTool(ToolGestures::modePointB);
             other.LButtonDown(MK_LBUTTON, {20, 20});
             other.MouseMove(MK_LBUTTON, {26, 21});
             ToolGestures::SetSmooth(false);
             other.MouseMove(MK_LBUTTON, {28, 22});
             other.LButtonUp(0, {28, 22});
             ToolGestures::SetSmooth(true);
             ToolGestures::SetSmooth(false);
             curve(g, {2, 10}, {40, 12}, {20, 30}, {{25, 25}}, {35, 28});
         }},
        {"two windows: a drag in the other between the clicks",
         [](ToolGestures& g, ToolGestures& other) {
             rectangle(g, {5, 5}, {30, 25});
             g.ScaleGrow();
             drag(other, {10, 10}, {{12, 16}}, {14, 18});
             g.ScaleGrow();
             other.EditUndo();
             g.ScaleShrink();
             other.SetTool(ToolGestures::modePointB);
             drag(other, {20, 20}, {{25, 20}}, {28, 22});
         }},
    };
    for (const Session& s : sessions)
        expectReplayEqualsSession(s.play, s.name);
}

TEST(RecordReplayTest, ASmoothLineStandsBeforeTheFirstStepAfterTheChoiceChanged)
{
    constexpr int W = 48, H = 36;
    PictureDoc doc(W, H), nearest(W, H);
    Window window(doc), plain(nearest);
    ToolGestures::SetSmooth(true);
    drag(window.gestures, {10, 8}, {{30, 20}}, {24, 14});
    drag(window.gestures, {30, 20}, {}, {34, 24});
    ToolGestures::SetSmooth(false);
    ToolGestures::SetSmooth(true);  // back before any step: nothing to say
    rectangle(window.gestures, {5, 5}, {30, 25});
    window.gestures.ScaleGrow();
    ToolGestures::SetSmooth(false);
    window.gestures.ScaleGrow();
    ToolGestures::SetSmooth(false);
    EXPECT_EQ(doc.GetStepRecord().Lines(),
              (std::vector<std::string>{"smooth:on", "a:10,8,24,14", "a:30,20,34,24", "scale:5,5,30,25,+", "undo",
                                        "smooth:off", "scale:5,5,30,25,++"}));
    // The same drag without the smooth choice gives another picture.
    drag(plain.gestures, {10, 8}, {{30, 20}}, {24, 14});
    PictureDoc smooth(W, H);
    Window smoothWindow(smooth);
    ToolGestures::SetSmooth(true);
    drag(smoothWindow.gestures, {10, 8}, {{30, 20}}, {24, 14});
    ToolGestures::SetSmooth(false);
    EXPECT_NE(smooth.Bits(), nearest.Bits());
}

TEST(RecordReplayTest, AnyOrderOfEventsInTwoWindowsReplaysToTheSamePicture)
{
    // Events in an order no careful test would pick: presses and releases
    // without each other, moves with and without the button, clicks, undo
    // and tool changes in either window.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        expectReplayEqualsSession(
            [seed](ToolGestures& one, ToolGestures& two) {
                std::mt19937 random(seed);
                auto coordinate = [&random] { return std::uniform_int_distribution<int>(-10, 58)(random); };
                for (int event = 0; event < 120; ++event) {
                    ToolGestures& g = random() % 3 ? one : two;
                    const CPoint p(coordinate(), coordinate());
                    switch (random() % 9) {
                    case 0: g.LButtonDown(MK_LBUTTON, p); break;
                    case 1:
                    case 2: g.MouseMove(MK_LBUTTON, p); break;
                    case 3: g.MouseMove(0, p); break;
                    case 4: g.LButtonUp(0, p); break;
                    case 5: g.ScaleGrow(); break;
                    case 6: g.ScaleShrink(); break;
                    case 7: g.EditUndo(); break;
                    case 8: g.SetTool(static_cast<ToolGestures::Mode>(random() % 4)); break;
                    }
                }
            },
            "seed " + std::to_string(seed));
    }
}

struct BatchTest : ::testing::Test {
    static constexpr int W = 48;
    static constexpr int H = 36;
    TempDir dir;
    std::string input = dir.file("in.tga");
    std::string output = dir.file("out.tga");
    std::string errors;

    void SetUp() override { writeFile(input, tgaHeader(2, W, H).raw(patternRows(W, H))); }

    // Runs morvane-batch; standardInput: a file to read standard input from.
    int run(const std::vector<std::string>& args, const std::string& standardInput = "/dev/null")
    {
        std::string command = MORVANE_BATCH;
        for (const std::string& a : args)
            command += " '" + a + "'";
        command += " <'" + standardInput + "' 2>'" + dir.file("stderr.txt") + "'";
        const int status = std::system(command.c_str());
        errors.clear();
        for (std::uint8_t c : readFile(dir.file("stderr.txt")))
            errors.push_back(static_cast<char>(c));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The saved picture's pixels (after the 18-byte TARGA header).
    std::vector<std::uint8_t> savedRows(const std::string& path) const
    {
        const auto bytes = readFile(path);
        return {bytes.begin() + 18, bytes.end()};
    }
    std::vector<std::uint8_t> savedRows() const { return savedRows(output); }

    std::string writeSteps(const std::string& name, const std::string& text) const
    {
        const std::string path = dir.file(name);
        writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
        return path;
    }

    static std::vector<std::uint8_t> packed(const PictureDoc& doc)
    {
        std::vector<std::uint8_t> rows(3 * W * H);
        CMorvaneDoc::PackRows(W, H, doc.GetWorkImage()->Bits(), rows.data());
        return rows;
    }
};

TEST_F(BatchTest, EachStepEqualsTheEngineWithConvertedPoints)
{
    // clang-format off
    struct Case { std::string step; void (*engine)(WorkImage&); } cases[] = {
        {"a:10,5,20,15", [](WorkImage& w) { w.MovePointA(10, H - 5, 20, H - 15); }},
        {"a:-10,50,20,15", [](WorkImage& w) { w.MovePointA(0, 1, 20, H - 15); }},
        {"b:10,5,60,-4", [](WorkImage& w) { w.MovePointB(10, H - 5, 60, H + 4); }},
        {"curve:2,10,40,12,20,30,22,20", [](WorkImage& w) { w.MoveCurve(2, H - 10, 40, H - 12, 20, H - 30, 22, H - 20); }},
        {"scale:5,5,30,25,++-", [](WorkImage& w) { w.ScaleRegion(5, H - 5, 30, H - 25, 1.0 + 0.1 + 0.1 - 0.1); }},
        // The farthest points a call may give, where only the unclamped ones
        // stay as far out.
        {"b:10,5,1000000,-1000000", [](WorkImage& w) { w.MovePointB(10, H - 5, 1000000, H + 1000000); }},
        {"curve:-1000000,0,40,1000000,-1000000,1000000,1000000,-1000000",
         [](WorkImage& w) { w.MoveCurve(0, H, 40, 1, -1000000, H - 1000000, 1000000, H + 1000000); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        ASSERT_EQ(run({input, output, c.step}), 0) << c.step << ": " << errors;
        PictureDoc direct(W, H);
        c.engine(*direct.GetWorkImage());
        EXPECT_EQ(savedRows(), packed(direct)) << c.step;
    }
}

TEST_F(BatchTest, SmoothSamplesEveryStepAndItsLinesSwitchItOnAndOff)
{
    const auto engine = [](bool smooth, void (*steps)(WorkImage&)) {
        PictureDoc direct(W, H);
        direct.GetWorkImage()->sampling = smooth ? Sampling::smooth : Sampling::nearest;
        steps(*direct.GetWorkImage());
        return packed(direct);
    };
    const auto grow = [](WorkImage& w) { w.ScaleRegion(5, H - 5, 30, H - 25, 1.0 + 0.1 + 0.1); };
    ASSERT_EQ(run({"--smooth", input, output, "scale:5,5,30,25,++"}), 0) << errors;
    EXPECT_EQ(savedRows(), engine(true, grow));
    ASSERT_EQ(run({input, output, "smooth:on", "scale:5,5,30,25,++"}), 0) << errors;
    EXPECT_EQ(savedRows(), engine(true, grow));
    EXPECT_NE(savedRows(), engine(false, grow));
    ASSERT_EQ(run({"--smooth", input, output, "smooth:off", "scale:5,5,30,25,++"}), 0) << errors;
    EXPECT_EQ(savedRows(), engine(false, grow));
    // Switched between two steps: each step samples as it was told.
    ASSERT_EQ(run({input, output, "smooth:on", "a:10,5,20,15", "smooth:off", "b:30,20,25,25"}), 0) << errors;
    EXPECT_EQ(savedRows(), engine(true, [](WorkImage& w) {
                  w.MovePointA(10, H - 5, 20, H - 15);
                  w.sampling = Sampling::nearest;
                  w.MovePointB(30, H - 20, 25, H - 25);
              }));
}

TEST_F(BatchTest, StepsRunInOrderAndUndoRevertsTheLast)
{
    ASSERT_EQ(run({input, output, "a:10,5,20,15", "b:30,20,25,25", "undo"}), 0) << errors;
    PictureDoc direct(W, H);
    direct.GetWorkImage()->MovePointA(10, H - 5, 20, H - 15);
    EXPECT_EQ(savedRows(), packed(direct));

    ASSERT_EQ(run({input, output, "undo"}), 0);
    EXPECT_EQ(savedRows(), patternRows(W, H));
}

TEST_F(BatchTest, FormatsFollowTheExtensions)
{
    const std::string jpeg = dir.file("out.JpG");
    ASSERT_EQ(run({"--quality", "95", "--progressive", input, jpeg, "a:1,1,2,2"}), 0) << errors;
    const auto bytes = readFile(jpeg);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    bool progressive = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        progressive |= bytes[i] == 0xFF && bytes[i + 1] == 0xC2;
    EXPECT_TRUE(progressive);

    const std::string bmp = dir.file("out.Bmp");
    ASSERT_EQ(run({jpeg, bmp, "undo"}), 0) << errors;
    EXPECT_EQ(readFile(bmp).at(0), 'B');
    const std::string png = dir.file("out.PnG");
    ASSERT_EQ(run({bmp, png, "undo"}), 0) << errors;
    const auto pngBytes = readFile(png);
    ASSERT_GE(pngBytes.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(pngBytes.begin(), pngBytes.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    const std::string jpegName = dir.file("out.jpeg");
    ASSERT_EQ(run({png, jpegName, "undo"}), 0) << errors;
    EXPECT_EQ(readFile(jpegName).at(0), 0xFF) << "every JPEG extension saves a JPEG";
    ASSERT_EQ(run({jpegName, dir.file("back.tga"), "undo"}), 0) << errors;
    const std::string other = dir.file("out.gif");
    ASSERT_EQ(run({png, other, "undo"}), 0) << errors;
    EXPECT_EQ(readFile(other).size(), 18u + 3 * W * H) << "any other extension is TARGA";

    // What is read follows the file's first bytes: a PNG named .jpg is read
    // as the PNG it is; a file without a signature by its name.
    const std::string pngAsJpeg = dir.file("png.jpg");
    writeFile(pngAsJpeg, pngBytes);
    ASSERT_EQ(run({pngAsJpeg, dir.file("from-png.tga"), "undo"}), 0) << errors;
    ASSERT_EQ(run({png, dir.file("from-png-by-name.tga"), "undo"}), 0) << errors;
    EXPECT_EQ(savedRows(dir.file("from-png.tga")), savedRows(dir.file("from-png-by-name.tga")));
    ASSERT_EQ(run({other, dir.file("from-gif.tga"), "undo"}), 0) << errors;
    EXPECT_EQ(savedRows(dir.file("from-gif.tga")), savedRows(other));
}

// Where the editor would ask before a save that loses the file's
// transparency, morvane-batch says it in one line and saves.
TEST_F(BatchTest, ASaveThatLosesTransparencySaysSoInOneLineAndSaves)
{
    writeFile(input, tgaHeader(2, 2, 1, 32, 0, 0, 0, 0, 8).u32(0xFF010203).u32(0x00010203));
    // A TARGA keeps it: nothing is said, and the file is as it was.
    ASSERT_EQ(run({input, output, "undo"}), 0) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(readFile(output), readFile(input));
    // A JPEG cannot: one line, and the picture flattened over white.
    const std::string jpeg = dir.file("out.jpg");
    ASSERT_EQ(run({input, jpeg, "undo"}), 0) << errors;
    EXPECT_EQ(errors, EditorText::SaveLoses(true, 8) + "\n");
    ASSERT_EQ(run({jpeg, dir.file("again.tga"), "undo"}), 0) << errors;
    EXPECT_EQ(errors, "") << "nothing is lost of a 24-bit file";
    const std::vector<std::uint8_t> again = savedRows(dir.file("again.tga"));
    ASSERT_EQ(again.size(), 6u);
    EXPECT_GE(again[3], 250) << "the clear pixel is white";
}

TEST_F(BatchTest, RefusedInputExitsOneAndWritesNothing)
{
    writeFile(input, tgaHeader(2, 1, 1, 48).u32(0).u16(0));
    writeFile(output, {1, 2, 3});
    EXPECT_EQ(run({input, output, "a:1,1,2,2"}), 1);
    EXPECT_NE(errors.find("Dieses Format wird nicht unterstützt"), std::string::npos) << errors;
    EXPECT_EQ(readFile(output), (std::vector<std::uint8_t>{1, 2, 3}));

    EXPECT_EQ(run({dir.file("missing.bmp"), dir.file("new.tga"), "undo"}), 1);
    EXPECT_NE(errors.find("wurde nicht gefunden"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.tga")));
}

TEST_F(BatchTest, MalformedCallsExitTwoWithUsage)
{
    const std::vector<std::vector<std::string>> calls = {
        {input},
        {input, output, "a:1,2,3"},
        {"--quality", "101", input, output, "undo"},
        {"--quality", input, output, "undo"},
        {"--frob", input, output, "undo"},
        {input, output, "a:0,0,1000001,0"},
        {input, output, "undo", "b:-2147483648,5,10,10"},
    };
    for (const auto& call : calls) {
        EXPECT_EQ(run(call), 2) << call.back();
        EXPECT_NE(errors.find("Aufruf: morvane-batch"), std::string::npos) << errors;
    }
    EXPECT_FALSE(std::filesystem::exists(output));
}

// With no step it converts: the same file as an empty steps file gives. An
// output into a folder that is not there is told as a missing folder.
TEST_F(BatchTest, NoStepConvertsAndAMissingOutputFolderIsNamed)
{
    ASSERT_EQ(run({input, dir.file("plain.bmp")}), 0) << errors;
    ASSERT_EQ(run({"--steps", "/dev/null", input, dir.file("empty-steps.bmp")}), 0) << errors;
    EXPECT_EQ(readFile(dir.file("plain.bmp")), readFile(dir.file("empty-steps.bmp")));

    const std::string folder = dir.file("fehlt");
    EXPECT_EQ(run({input, folder + "/bild.bmp", "undo"}), 1);
    EXPECT_NE(errors.find("Der Ordner " + folder + " wurde nicht gefunden."), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(BatchTest, StepsFromAFileRunAfterTheCommandLineOnes)
{
    const std::vector<std::string> steps = {"a:10,5,20,15", "b:30,20,25,25", "undo", "curve:2,10,40,12,20,30,22,20",
                                            "scale:5,5,30,25,++-"};
    std::vector<std::string> call = {input, dir.file("plain.tga")};
    call.insert(call.end(), steps.begin(), steps.end());
    ASSERT_EQ(run(call), 0) << errors;

    // Comments, blank lines, blanks around a step and CR LF line ends; the
    // last line without a line end. Also after a UTF-8 byte-order mark.
    const std::string text =
        "# recorded\r\n"
        "\r\n"
        "  b:30,20,25,25\t# the second\r\n"
        "undo\r\n"
        "\t\r\n"
        "curve:2,10,40,12,20,30,22,20\n"
        "#scale:1,1,2,2,+\n"
        "scale:5,5,30,25,++-";
    for (const std::string& start : {""s, "\xEF\xBB\xBF"s, "\xEF\xBB\xBF"s + "b:30,20,25,25\r\nundo\r\n"}) {
        const std::string file = writeSteps("schritte.txt", start + text);
        ASSERT_EQ(run({"--steps", file, input, output, "a:10,5,20,15"}), 0) << errors;
        EXPECT_EQ(readFile(output), readFile(dir.file("plain.tga"))) << start;

        const std::string fromInput = dir.file("stdin.tga");
        ASSERT_EQ(run({"--steps", "-", input, fromInput, "a:10,5,20,15"}, file), 0) << errors;
        EXPECT_EQ(readFile(fromInput), readFile(dir.file("plain.tga"))) << start;
    }

    // A file of comments only (a session that applied nothing) copies the picture.
    ASSERT_EQ(run({"--steps", writeSteps("leer.txt", "# nothing\n\n"), input, output}), 0) << errors;
    EXPECT_EQ(savedRows(), patternRows(W, H));
}

TEST_F(BatchTest, AMalformedStepsFileNamesItsLineExitsTwoAndWritesNothing)
{
    // clang-format off
    struct Case { std::string text; std::vector<std::string> options; std::string message; } cases[] = {
        {"a:1,2,3,4\n# fine\nb:1,2,3\nundo\n", {}, "Zeile 3 in @: ungültiger Schritt b:1,2,3 (b braucht 4 Koordinaten)"},
        {"undo\r\nscale:1,2,3,4,+*\r\n", {}, "Zeile 2 in @: ungültiger Schritt scale:1,2,3,4,+* (Klicks sind + und -)"},
        {"\n\n\n\nfrob # what\n", {}, "Zeile 5 in @: ungültiger Schritt frob (unbekannter Schritt)"},
        {"a:1,2,3,4 undo\n", {}, "Zeile 1 in @: ungültiger Schritt a:1,2,3,4 undo"},
        {"a:1,2,3,4\na:250001,0,0,0\n", {"--scale", "4"},
         "Zeile 2 in @: ungültiger Schritt a:250001,0,0,0 (Koordinate 250001 mal 4 außerhalb von -1000000 bis 1000000)"},
        {"undo\n" + std::string(100001, ' ') + "\n", {}, "Zeile 2 in @: länger als 100000 Zeichen"},
        // A NUL anywhere on a line, in a comment too; a byte-order mark
        // only at the file's start; no lone CR as a line end.
        {"a:100,100,150,150\0garbage\n"s, {}, "Zeile 1 in @: Nullbyte an Stelle 18"},
        {"undo\r\nundo # note\0\r\n"s, {}, "Zeile 2 in @: Nullbyte an Stelle 12"},
        {"\0"s, {}, "Zeile 1 in @: Nullbyte an Stelle 1"},
        {"undo\n\xEF\xBB\xBFundo\n", {}, "Zeile 2 in @: ungültiger Schritt \xEF\xBB\xBFundo (unbekannter Schritt)"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFundo\n", {}, "Zeile 1 in @: ungültiger Schritt \xEF\xBB\xBFundo (unbekannter Schritt)"},
        {"undo\rundo\n", {}, "Zeile 1 in @: ungültiger Schritt undo\rundo (unbekannter Schritt)"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string file = writeSteps("schritte.txt", c.text);
        for (const bool fromInput : {false, true}) {
            std::vector<std::string> call = c.options;
            call.insert(call.end(), {"--steps", fromInput ? "-" : file, input, output});
            std::string message = c.message;
            message.replace(message.find('@'), 1, fromInput ? "der Standardeingabe" : file);
            EXPECT_EQ(run(call, file), 2) << message;
            EXPECT_NE(errors.find("morvane-batch: " + message), std::string::npos) << errors;
            EXPECT_NE(errors.find("Aufruf: morvane-batch"), std::string::npos) << errors;
            EXPECT_FALSE(std::filesystem::exists(output)) << message;
        }
    }
    EXPECT_EQ(run({"--steps", dir.file("fehlt.txt"), input, output}), 2);
    EXPECT_NE(errors.find("Schrittdatei: " + dir.file("fehlt.txt") + " wurde nicht gefunden."), std::string::npos)
        << errors;
    EXPECT_EQ(run({"--steps", dir.path().string(), input, output}), 2) << "a folder";
    EXPECT_EQ(run({"--steps", "-", "--steps", "-", input, output}), 2);
    EXPECT_NE(errors.find("--steps nur einmal"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// Runs morvane-batch with standard error on a new terminal (and the other
// two on /dev/null), its progress shown after progressAfter milliseconds;
// what the terminal received goes to shown.
int runOnTerminal(const std::vector<std::string>& args, std::string& shown, const char* progressAfter)
{
    std::vector<char*> argv{const_cast<char*>(MORVANE_BATCH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::setenv("MORVANE_BATCH_PROGRESS_AFTER_MS", progressAfter, 1);
        ::execv(MORVANE_BATCH, argv.data());
        ::_exit(127);
    }
    shown.clear();
    char buffer[4096];
    // Ends with EIO once the program has closed its side.
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BatchTest, ALongRunShowsItsProgressOnATerminalAndNothingInAPipe)
{
    // Steps that take a few seconds: a large rectangle scaled many times (on
    // every core, so many times more than one core would need).
    constexpr int side = 1500;
    const std::string big = dir.file("big.tga");
    writeFile(big, tgaHeader(2, side, side).raw(patternRows(side, side)));
    std::string clicks;
    for (int i = 0; i < 240; ++i)
        clicks += "+-";
    const std::string scale = "scale:0,0," + std::to_string(side - 1) + "," + std::to_string(side - 1) + "," + clicks;
    const std::vector<std::string> call = {big, output, "a:1,1,5,5", scale, scale, "b:1,1,9,9"};

    // The same run with standard error in a pipe, at the same time.
    const std::string piped = dir.file("piped.tga");
    std::string pipeCommand = MORVANE_BATCH;
    for (const std::string& a : {big, piped, call[2], call[3], call[4], call[5]})
        pipeCommand += " '" + a + "'";
    pipeCommand = "MORVANE_BATCH_PROGRESS_AFTER_MS=0 " + pipeCommand + " </dev/null 2>&1 >/dev/null | cat >'" +
                  dir.file("pipe.txt") + "'";
    int pipeStatus = -1;
    std::thread other([&] { pipeStatus = std::system(pipeCommand.c_str()); });

    // Shown from the start, however fast this machine runs the steps.
    std::string shown;
    const int status = runOnTerminal(call, shown, "0");
    other.join();
    ASSERT_EQ(status, 0) << shown;
    // One line, rewritten in place, and erased at the end.
    const std::string erase = "\r\x1b[K";
    EXPECT_NE(shown.find(erase + "morvane-batch: Schritt 3 von 4"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with(erase)) << shown;
    EXPECT_EQ(pipeStatus, 0);
    EXPECT_TRUE(readFile(dir.file("pipe.txt")).empty()) << "a pipe gets no progress";
    EXPECT_EQ(readFile(piped), readFile(output));

    // A run shorter than the wait shows nothing, on a terminal too.
    ASSERT_EQ(runOnTerminal({input, output, "a:1,1,5,5"}, shown, "3600000"), 0);
    EXPECT_EQ(shown, "");
}

TEST_F(BatchTest, TheFramesExampleReplaysEveryFrameOnTwoJobSlots)
{
    const std::string steps = writeSteps("schritte.txt", "a:10,5,20,15\nscale:5,5,30,25,++-\n");
    std::vector<std::string> frames;
    for (int f = 0; f < 6; ++f) {
        std::vector<std::uint8_t> rows = patternRows(W, H);
        for (std::uint8_t& b : rows)
            b = static_cast<std::uint8_t>(b + 40 * f);
        frames.push_back(dir.file("frame" + std::to_string(f) + ".tga"));
        writeFile(frames.back(), tgaHeader(2, W, H).raw(rows));
    }
    const std::string out = dir.file("verzerrt");
    std::string command = "MORVANE_BATCH='" MORVANE_BATCH "' '" MORVANE_EXAMPLES "/replay-frames.sh' -j 2 '" + steps +
                          "' '" + out + "'";
    for (const std::string& frame : frames)
        command += " '" + frame + "'";
    ASSERT_EQ(std::system((command + " -- --scale 1 2>'" + dir.file("log.txt") + "'").c_str()), 0)
        << std::string(readFile(dir.file("log.txt")).begin(), readFile(dir.file("log.txt")).end());
    for (const std::string& frame : frames) {
        const std::string name = std::filesystem::path(frame).filename();
        ASSERT_EQ(run({"--steps", steps, frame, dir.file("serial-" + name)}), 0) << errors;
        EXPECT_EQ(readFile(out + "/" + name), readFile(dir.file("serial-" + name))) << name;
    }

    // A frame that cannot be read fails the whole call.
    writeFile(frames[3], {1, 2, 3});
    EXPECT_NE(std::system((command + " 2>/dev/null").c_str()), 0);
}

// The Slurm example as a task of a job array runs it: its options after --
// reach morvane-batch, so a proxy's steps land scaled on the full frame.
TEST_F(BatchTest, TheSlurmExamplePassesItsOptionsToEachTask)
{
    const std::string job = dir.file("job");
    std::filesystem::create_directories(job + "/frames");
    std::filesystem::create_directories(job + "/verzerrt");
    writeFile(job + "/schritte.txt", std::vector<std::uint8_t>{'a', ':', '5', ',', '3', ',', '9', ',', '7', '\n'});
    for (const std::string name : {"a.png", "b.png"}) {
        ASSERT_EQ(run({input, job + "/frames/" + name}), 0) << errors;
    }
    const std::string command = "cd '" + job + "' && SLURM_ARRAY_TASK_ID=1 MORVANE_BATCH='" MORVANE_BATCH "' bash '" +
                                MORVANE_EXAMPLES + "/replay-frames.sbatch' -- --scale 2 2>'" + dir.file("log.txt") +
                                "'";
    const int status = std::system(command.c_str());
    const std::vector<std::uint8_t> log = readFile(dir.file("log.txt"));
    ASSERT_EQ(status, 0) << std::string(log.begin(), log.end());
    ASSERT_EQ(run({job + "/frames/b.png", dir.file("direct.png"), "a:10,6,18,14"}), 0) << errors;
    EXPECT_EQ(readFile(job + "/verzerrt/b.png"), readFile(dir.file("direct.png")));
    EXPECT_FALSE(std::filesystem::exists(job + "/verzerrt/a.png"));
}

TEST_F(BatchTest, ScaleMultipliesEveryCoordinateRoundingHalfUp)
{
    const std::string file = writeSteps("schritte.txt", "a:4,5,10,11\n");
    // clang-format off
    struct Case { std::string scale; std::vector<std::string> steps; std::string plain; } cases[] = {
        {"1", {"b:10,5,60,-4"}, "b:10,5,60,-4"},
        {"1.0", {"curve:2,10,40,12,20,30,22,20"}, "curve:2,10,40,12,20,30,22,20"},
        {"2", {"a:5,3,10,7"}, "a:10,6,20,14"},
        // 1.5 → 2, 2.5 → 3, −1.5 → −1, −2.5 → −2, 3.5 → 4, −0.5 → 0
        {"0.5", {"b:3,5,-3,-5"}, "b:2,3,-1,-2"},
        {"0.5", {"a:7,-1,1,1"}, "a:4,0,1,1"},
        // Clicks are left as they are: factors do not depend on the size.
        {"3", {"scale:2,2,9,8,+-+"}, "scale:6,6,27,24,+-+"},
        {"0.25", {"--steps", file}, "a:1,1,3,3"},
    };
    // clang-format on
    const std::string plain = dir.file("plain.tga");
    for (const Case& c : cases) {
        std::vector<std::string> call = {"--scale", c.scale};
        const bool fromFile = c.steps.front() == "--steps";
        if (fromFile)
            call.insert(call.end(), c.steps.begin(), c.steps.end());
        call.insert(call.end(), {input, output});
        if (!fromFile)
            call.insert(call.end(), c.steps.begin(), c.steps.end());
        ASSERT_EQ(run(call), 0) << c.plain << ": " << errors;
        ASSERT_EQ(run({input, plain, c.plain}), 0) << errors;
        EXPECT_EQ(readFile(output), readFile(plain)) << c.scale << " " << c.plain;
    }
    std::filesystem::remove(output);
    for (const char* bad : {"0", "-1", "abc", "", "nan", "inf", "1e999", "2,5", "4x"}) {
        EXPECT_EQ(run({"--scale", bad, input, output, "undo"}), 2) << bad;
        EXPECT_NE(errors.find("--scale braucht eine Zahl größer als 0"), std::string::npos) << errors;
    }
    EXPECT_EQ(run({input, output, "--scale", "2", "undo"}), 2) << "options come first";
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(BatchTest, StepsRecordedOnAProxyReplayWithScaleTwoOnTheOriginalToNearlyTheSamePicture)
{
    // The original is the proxy with every pixel repeated 2 × 2.
    constexpr int w = 320, h = 240;
    const std::vector<std::uint8_t> proxy = RenderSamplePicture(w, h);
    std::vector<std::uint8_t> original(3 * 4 * w * h);
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            for (int c = 0; c < 3; ++c)
                original[3 * (y * 2 * w + x) + c] = proxy[3 * ((y / 2) * w + x / 2) + c];
    writeFile(dir.file("proxy.tga"), tgaHeader(2, w, h).raw(proxy));
    writeFile(dir.file("original.tga"), tgaHeader(2, 2 * w, 2 * h).raw(original));
    const std::string steps = writeSteps("schritte.txt",
                                         "a:100,60,140,95\n"
                                         "b:200,150,230,120\n"
                                         "curve:20,200,150,210,80,230,90,170\n"
                                         "scale:180,20,280,90,+++\n"
                                         "undo\n"
                                         "scale:40,40,120,110,--+-\n"
                                         "a:300,230,250,180\n"
                                         "b:5,5,-20,40\n");
    ASSERT_EQ(run({"--steps", steps, dir.file("proxy.tga"), dir.file("small.tga")}), 0) << errors;
    ASSERT_EQ(run({"--scale", "2", "--steps", steps, dir.file("original.tga"), dir.file("large.tga")}), 0) << errors;
    const std::vector<std::uint8_t> small = savedRows(dir.file("small.tga"));
    const std::vector<std::uint8_t> large = savedRows(dir.file("large.tga"));
    ASSERT_EQ(large.size(), original.size());

    // A pixel differs when a channel of its 2 × 2 block's mean is more than
    // 8 of 255 off the proxy's result: a block that mixes the two sides of an
    // edge moved by one pixel of the original is off by less only where the
    // picture is smooth.
    long changed = 0, differing = 0, differingAtAll = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int worst = 0;
            bool changes = false;
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += large[3 * ((2 * y + dy) * 2 * w + 2 * x + dx) + c];
                const int proxyValue = small[3 * (y * w + x) + c];
                worst = std::max(worst, std::abs((sum + 2) / 4 - proxyValue));
                changes |= proxyValue != proxy[3 * (y * w + x) + c];
            }
            differing += worst > 8;
            differingAtAll += worst > 0;
            changed += changes;
        }
    const double all = static_cast<double>(w) * h;
    std::printf(
        "The steps change %.1f %% of the proxy's pixels; the 2 x 2 means of the original's result differ "
        "from the proxy's result by more than 8 at %.1f %% of the pixels, at all at %.1f %%.\n",
        100 * changed / all, 100 * differing / all, 100 * differingAtAll / all);
    EXPECT_GT(changed / all, 0.2) << "the steps change a good part of the picture";
    EXPECT_LE(differing / all, 0.05);
}

// A damaged file is told on standard error in the words the editor shows,
// never in the libraries' own; one the editor opens exits 0.
TEST_F(BatchTest, DamagedFilesAreToldInGermanOnly)
{
    const std::string jpeg = dir.file("good.jpg");
    const std::string png = dir.file("good.png");
    ASSERT_EQ(run({input, jpeg, "undo"}), 0) << errors;
    ASSERT_EQ(run({input, png, "undo"}), 0) << errors;
    const std::vector<std::uint8_t> jpegBytes = readFile(jpeg);
    const std::vector<std::uint8_t> pngBytes = readFile(png);
    std::size_t scan = 0;
    while (scan + 1 < jpegBytes.size() && !(jpegBytes[scan] == 0xFF && jpegBytes[scan + 1] == 0xDA))
        ++scan;
    ASSERT_LT(scan + 80, jpegBytes.size());

    std::vector<std::uint8_t> truncated(jpegBytes.begin(), jpegBytes.begin() + scan + 40);
    std::vector<std::uint8_t> restart = jpegBytes;  // a marker where none belongs
    restart.insert(restart.begin() + scan + 60, {0xFF, 0xD0});
    std::vector<std::uint8_t> badHeader = pngBytes;
    badHeader[29] ^= 0xFF;  // the header's checksum
    // A text chunk with a wrong checksum, which the reader does not use.
    std::vector<std::uint8_t> badText = pngBytes;
    badText.insert(badText.begin() + 33, {0, 0, 0, 1, 't', 'E', 'X', 't', 'x', 1, 2, 3, 4});
    const std::string refused =
        "Beim Lesen der Datei ist ein Fehler aufgetreten\n"
        "Das Dokument konnte nicht geöffnet werden.\n";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int status;
        std::string errors;
    } cases[] = {
        {"truncated.jpg", truncated, 0, "Die JPEG-Datei ist unvollständig, der fehlende Teil des Bildes bleibt grau\n"},
        {"restart.jpg", restart, 0, "Die JPEG-Datei ist beschädigt\n"},
        // A PNG named .jpg is read as PNG; what no signature claims goes by
        // its name.
        {"not.jpg", readFile(input), 1, refused},
        {"header.png", badHeader, 1, refused},
        {"text.png", badText, 0, ""},
        {"cut.png", {pngBytes.begin(), pngBytes.begin() + pngBytes.size() / 2}, 1, refused},
    };
    for (const Case& c : cases) {
        writeFile(dir.file(c.name), c.bytes);
        std::filesystem::remove(output);
        EXPECT_EQ(run({dir.file(c.name), output, "undo"}), c.status) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
        EXPECT_EQ(std::filesystem::exists(output), c.status == 0) << c.name;
    }
}

}  // namespace

namespace {

// A JPEG whose EXIF says Orientation 6 is turned upright before the steps
// run, as in the editor: the steps' coordinates are the upright picture's,
// and the output is H × W.
TEST_F(BatchTest, AStoredOnItsSidePictureIsTurnedUprightFirst)
{
    const std::string stored = dir.file("stored.jpg");
    ASSERT_EQ(run({input, stored, "undo"}), 0) << errors;
    std::vector<std::uint8_t> jpeg = readFile(stored);
    // APP1 "Exif\0\0", a little-endian TIFF whose IFD0 holds Orientation 6.
    const std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0,    0,    'I', 'I',
                                            42,   0,    8, 0,  0,   0,   1,   0,   0x12, 0x01, 3,   0,
                                            1,    0,    0, 0,  6,   0,   0,   0,   0,    0,    0,   0};
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    const std::string turned = dir.file("turned.jpg");
    writeFile(turned, jpeg);
    ASSERT_EQ(run({turned, output, "a:30,40,33,44"}), 0) << errors;
    const std::vector<std::uint8_t> bytes = readFile(output);
    ASSERT_GE(bytes.size(), 18u);
    EXPECT_EQ(bytes[12] | bytes[13] << 8, H) << "width";
    EXPECT_EQ(bytes[14] | bytes[15] << 8, W) << "height";
    // The step at y 40 lies inside the upright picture only (the stored one has 36 rows).
    ASSERT_EQ(run({turned, dir.file("plain.tga"), "undo"}), 0) << errors;
    EXPECT_NE(savedRows(), savedRows(dir.file("plain.tga")));
}

}  // namespace
