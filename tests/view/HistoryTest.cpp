// The history of a document's steps: every position it goes to, back or
// forward, is what morvane-batch makes of the steps up to there, and the
// source a "Rückgängig" would restore is what it makes of them and "undo".
#include "DocumentTypes.h"
#include "GestureHosts.h"
#include "MorvaneDoc.h"
#include "PictureFiles.h"
#include "StepHistory.h"
#include "StepRecordFile.h"
#include "StepReplay.h"
#include "TempDir.h"
#include "ToolGestures.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

namespace {

constexpr int W = 120;
constexpr int H = 90;

std::vector<std::string> splitWords(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::vector<int> numbersOf(const std::string& text)
{
    std::vector<int> numbers;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        numbers.push_back(std::stoi(part));
    return numbers;
}

// Final, so that the fixture may destroy one and make another.
struct Host final : RecordingHost {
    using RecordingHost::RecordingHost;
};

struct HistoryTest : ::testing::Test {
    TempDir dir;
    std::string picture = dir.file("bild.tga");
    std::string recordPath = dir.file("schritte.txt");
    std::unique_ptr<CMorvaneDoc> doc;
    std::optional<Host> host;
    std::optional<ToolGestures> gestures;
    StepRecordFile recordFile;
    std::map<std::string, std::vector<std::uint8_t>> replays;
    ScriptedMessageBoxes boxes;

    void SetUp() override
    {
        writeFile(picture, tgaHeader(2, W, H).raw(patternRows(W, H)));
        doc = CreateDocumentOfType(DocumentTypeOfFile(picture));
        ASSERT_TRUE(doc->OnOpenDocument(picture.c_str()));
        gestures.reset();
        host.emplace(doc.get());
        gestures.emplace(*host);
        gestures->InitialUpdate();
        ASSERT_TRUE(recordFile.Open(recordPath, doc->GetStepRecord()));
        doc->GetStepRecord().SetListener(
            [this](const StepRecord& record, StepRecord::Change change) { recordFile.Update(record, change); });
    }

    void TearDown() override
    {
        StepStates::SetBudget(kDefaultBudget);
        ToolGestures::SetSmooth(false);
    }
    static inline const std::uint64_t kDefaultBudget = StepStates::Budget();

    // A drag as the mouse makes it: a press, moves with the button down
    // (each applies again from the picture before the drag) and a release.
    void drag(CPoint from, CPoint to)
    {
        gestures->LButtonDown(MK_LBUTTON, from);
        gestures->MouseMove(MK_LBUTTON, CPoint((from.x + to.x) / 2, from.y));
        gestures->MouseMove(MK_LBUTTON, to);
        gestures->LButtonUp(0, to);
    }

    // One action of a sequence: a step as the editor's user makes it
    // (a:…, b:…, curve:…, scale:…, undo), "+" or "-" for one more click on
    // the current rectangle, "smooth" and "nearest" for "Glatt verzerren"
    // on and off, "back" and "forward" in the history.
    void act(const std::string& action)
    {
        if (action == "undo")
            return gestures->EditUndo();
        if (action == "smooth" || action == "nearest")
            return ToolGestures::SetSmooth(action == "smooth");
        if (action == "smooth:on" || action == "smooth:off")
            return ToolGestures::SetSmooth(action == "smooth:on");
        if (action == "+")
            return gestures->ScaleGrow();
        if (action == "-")
            return gestures->ScaleShrink();
        if (action == "back") {
            ASSERT_TRUE(StepHistory::GoTo(*doc, StepHistory::Position(*doc) - 1));
            return;
        }
        if (action == "forward") {
            ASSERT_TRUE(StepHistory::GoTo(*doc, StepHistory::Position(*doc) + 1));
            return;
        }
        const std::string kind = action.substr(0, action.find(':'));
        const std::vector<int> c = numbersOf(action.substr(action.find(':') + 1));
        if (kind == "a" || kind == "b") {
            gestures->SetTool(kind == "a" ? ToolGestures::modePointA : ToolGestures::modePointB);
            drag({c[0], c[1]}, {c[2], c[3]});
        } else if (kind == "curve") {
            gestures->SetTool(ToolGestures::modeCurve);
            drag({c[0], c[1]}, {c[2], c[3]});
            gestures->MouseMove(0, CPoint(c[4], c[5]));
            drag({c[4], c[5]}, {c[6], c[7]});
        } else {
            ASSERT_EQ(kind, "scale");
            gestures->SetTool(ToolGestures::modeScale);
            drag({c[0], c[1]}, {c[2], c[3]});
        }
    }

    // What morvane-batch makes of these steps on the picture: its rows as
    // the work image holds them (a 24-bit BMP's pixels are laid out so).
    const std::vector<std::uint8_t>& replayed(const std::vector<std::string>& lines)
    {
        std::string steps;
        for (const std::string& line : lines)
            steps += line + '\n';
        auto [it, added] = replays.try_emplace(steps);
        if (added) {
            const std::string stepsFile = dir.file("prefix.txt");
            const std::string out = dir.file("replayed.bmp");
            writeFile(stepsFile, std::vector<std::uint8_t>(steps.begin(), steps.end()));
            const std::string command = std::string(MORVANE_BATCH) + " --steps " + stepsFile + " " + picture + " " +
                                        out;
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
            const std::vector<std::uint8_t> bmp = readFile(out);
            it->second.assign(bmp.begin() + 54, bmp.end());
        }
        return it->second;
    }

    std::vector<std::string> allSteps() const
    {
        std::vector<std::string> all = doc->GetStepRecord().Lines();
        for (const std::string& line : doc->GetStepRecord().Ahead())
            all.push_back(line);
        return all;
    }

    // The document at its position is the replay of the steps up to it.
    void expectReplayed(const std::vector<std::string>& all, const std::string& where)
    {
        const std::size_t n = StepHistory::Position(*doc);
        const std::vector<std::string> prefix(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(doc->GetStepRecord().Lines(), prefix) << where;
        const WorkImage& image = *doc->GetWorkImage();
        const std::vector<std::uint8_t> bits(image.Bits(), image.Bits() + image.BufferSize());
        EXPECT_TRUE(bits == replayed(prefix)) << where << ": the picture after " << n << " steps";
        std::vector<std::string> undone = prefix;
        undone.push_back("undo");
        EXPECT_TRUE(image.SourceCopy() == replayed(undone)) << where << ": what Rückgängig restores after " << n;
        std::string file;
        for (const std::string& line : prefix)
            file += line + '\n';
        const std::vector<std::uint8_t> recorded = readFile(recordPath);
        EXPECT_EQ(std::string(recorded.begin(), recorded.end()), file) << where << ": the record file";
        EXPECT_EQ(doc->IsModified() != FALSE, n > 0) << where;
    }

    // Back to the start one step at a time, forward to the end, and jumps.
    void walk(const std::string& name)
    {
        const std::vector<std::string> all = allSteps();
        const std::size_t length = all.size();
        expectReplayed(all, name + ", as made");
        for (std::size_t n = StepHistory::Position(*doc); n-- > 0;) {
            ASSERT_TRUE(StepHistory::GoTo(*doc, n));
            expectReplayed(all, name + ", back");
        }
        for (std::size_t n = 1; n <= length; ++n) {
            ASSERT_TRUE(StepHistory::GoTo(*doc, n));
            expectReplayed(all, name + ", forward");
        }
        for (std::size_t n : {length / 2, std::size_t{0}, length, std::size_t{1}, length}) {
            ASSERT_TRUE(StepHistory::GoTo(*doc, n));
            expectReplayed(all, name + ", jump to " + std::to_string(n));
        }
        EXPECT_FALSE(StepHistory::GoTo(*doc, length + 1));
    }
};

// clang-format off
const struct Sequence { const char* name; const char* actions; const char* steps; } kSequences[] = {
    {"every tool", "a:30,30,50,40 b:60,50,70,20 curve:10,70,100,70,55,80,55,40 scale:20,20,80,60 + + -",
     "a:30,30,50,40 b:60,50,70,20 curve:10,70,100,70,55,80,55,40 scale:20,20,80,60,++-"},
    {"Rückgängig between", "a:30,30,50,40 undo undo b:60,50,70,20 undo a:80,40,60,60",
     "a:30,30,50,40 undo undo b:60,50,70,20 undo a:80,40,60,60"},
    {"Rückgängig between clicks", "scale:10,10,100,80 + + undo + - a:20,60,40,70",
     "scale:10,10,100,80,++ undo undo scale:10,10,100,80,+++- a:20,60,40,70"},
    {"Rückgängig first", "undo a:30,30,50,40", "undo a:30,30,50,40"},
    {"a step after going back", "a:30,30,50,40 b:60,50,70,20 a:80,40,60,60 back back curve:10,70,100,70,55,80,55,40",
     "a:30,30,50,40 curve:10,70,100,70,55,80,55,40"},
    {"clicks after going back", "scale:10,10,100,80 + + undo back +",
     "scale:10,10,100,80,++ undo scale:10,10,100,80,+++"},
    // "Glatt verzerren" switched between steps and between clicks, the last
    // switch with no step after it.
    {"smooth switched", "smooth:on a:30,30,50,40 scale:20,20,80,60 + smooth:off + smooth:on b:60,50,70,20 smooth:off",
     "smooth:on a:30,30,50,40 scale:20,20,80,60,+ undo smooth:off scale:20,20,80,60,++ smooth:on b:60,50,70,20"},
    {"Glatt verzerren switched", "a:30,30,50,40 smooth b:60,50,70,20 scale:20,20,80,60 + nearest + a:80,40,60,60",
     "a:30,30,50,40 smooth:on b:60,50,70,20 scale:20,20,80,60,+ undo smooth:off scale:20,20,80,60,++ a:80,40,60,60"},
    {"back and forward as made", "a:30,30,50,40 b:60,50,70,20 back forward undo back back forward forward",
     "a:30,30,50,40 b:60,50,70,20 undo"},
};
// clang-format on

TEST_F(HistoryTest, EveryPositionIsTheReplayOfItsSteps)
{
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        SetUp();
        for (const std::string& action : splitWords(sequence.actions))
            act(action);
        EXPECT_EQ(allSteps(), splitWords(sequence.steps));
        const bool smooth = ToolGestures::Smooth();
        walk(sequence.name);
        EXPECT_EQ(ToolGestures::Smooth(), smooth) << "going through the history leaves the windows' choice";
        EXPECT_TRUE(boxes.shown.empty());
    }
}

// With a budget too small for more than the newest state, the older ones
// are dropped, and going back to before them replays from the opened
// picture: the same states.
TEST_F(HistoryTest, PastTheBudgetOldStatesAreDroppedAndReplayed)
{
    StepStates::SetBudget(1);
    for (const std::string& action : splitWords(kSequences[0].actions))
        act(action);
    act("a:80,40,60,60");
    act("b:10,10,30,30");
    const StepStates& states = doc->GetStepStates();
    EXPECT_EQ(states.Kept(1), nullptr);
    EXPECT_EQ(states.Kept(3), nullptr);
    EXPECT_NE(states.Kept(5), nullptr) << "the newest state stays";
    walk("budget of one byte");

    // A budget for a few states keeps the newest ones, and no more bytes.
    StepStates::SetBudget(40000);
    SetUp();
    for (int i = 0; i < 12; ++i)
        act("a:" + std::to_string(10 + 8 * i) + ",40," + std::to_string(14 + 8 * i) + ",50");
    std::uint64_t opened = 0;
    for (const WorkImage::Patch& tile : doc->GetStepStates().Opened())
        opened += tile.Bytes();
    EXPECT_LE(doc->GetStepStates().Bytes() - opened, 40000u);
    EXPECT_EQ(doc->GetStepStates().Kept(1), nullptr);
    EXPECT_NE(doc->GetStepStates().Kept(11), nullptr);
    walk("budget of a few states");
}

// An extra plane (alpha, the low bytes of 16-bit samples) goes back and
// forward with the picture: each position as a replay of its steps leaves it.
TEST_F(HistoryTest, AnExtraPlaneGoesBackAndForwardWithThePicture)
{
    const auto withPlane = [](CMorvaneDoc& d) {
        ByteBuffer plane = AfxAllocBytes(2 * W * H);
        for (int i = 0; i < 2 * W * H; ++i)
            plane[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 13 + 5);
        d.GetWorkImage()->SetExtra(2, std::move(plane));
    };
    withPlane(*doc);
    for (const std::string& action : splitWords(kSequences[1].actions))
        act(action);
    for (const std::string& action : splitWords(kSequences[2].actions))
        act(action);
    const std::vector<std::string> all = allSteps();
    const auto planeOf = [](CMorvaneDoc& d, bool source) {
        const WorkImage& plane = *d.GetWorkImage()->Extra();
        return source ? plane.SourceCopy() : std::vector<std::uint8_t>(plane.Bits(), plane.Bits() + plane.BufferSize());
    };
    for (std::size_t n : {std::size_t{4}, std::size_t{2}, std::size_t{0}, all.size(), std::size_t{6}, std::size_t{5}}) {
        ASSERT_TRUE(StepHistory::GoTo(*doc, n));
        std::unique_ptr<CMorvaneDoc> replay = CreateDocumentOfType(DocumentTypeOfFile(picture));
        ASSERT_TRUE(replay->OnOpenDocument(picture.c_str()));
        withPlane(*replay);
        StepReplayer replayer(*replay);
        for (std::size_t k = 0; k < n; ++k)
            replayer.Run(*ParseGestureStep(all[k]));
        EXPECT_TRUE(planeOf(*doc, false) == planeOf(*replay, false)) << "the plane after " << n << " steps";
        EXPECT_TRUE(planeOf(*doc, true) == planeOf(*replay, true)) << "the plane's source after " << n << " steps";
        expectReplayed(all, "with a plane");
    }
}

// A saved position is unmodified, and stays so only while its steps do.
TEST_F(HistoryTest, TheModifiedFlagFollowsTheSavedPosition)
{
    for (const char* action : {"a:30,30,50,40", "b:60,50,70,20", "undo"})
        act(action);
    doc->GetStepRecord().MarkSaved();
    doc->SetModifiedFlag(FALSE);
    act("back");
    EXPECT_TRUE(doc->IsModified());
    act("forward");
    EXPECT_FALSE(doc->IsModified()) << "the saved file holds these steps";
    act("back");
    act("back");
    act("a:80,40,60,60");
    act("undo");
    act("back");
    act("forward");
    EXPECT_TRUE(doc->IsModified()) << "the saved steps are gone";
}

}  // namespace
