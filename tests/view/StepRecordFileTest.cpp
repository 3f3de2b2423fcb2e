#include "StepRecordFile.h"
#include "GestureHosts.h"
#include "TestDocs.h"
#include "ToolGestures.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

std::string text(const std::string& path)
{
    const auto bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

std::string joined(const StepRecord& record)
{
    std::string all;
    for (const std::string& line : record.Lines())
        all += line + '\n';
    return all;
}

TEST(StepRecordFileTest, TheFileEqualsTheRecordAfterEveryChange)
{
    TempDir dir;
    const std::string path = dir.file("schritte.txt");
    writeFile(path, std::vector<std::uint8_t>(500, 'x'));
    PictureDoc doc(40, 30);
    StepRecord& record = doc.GetStepRecord();
    record.Append("undo");

    StepRecordFile file;
    ASSERT_TRUE(file.Open(path, record)) << file.Problem();
    EXPECT_EQ(text(path), "undo\n") << "an old file is emptied first";

    int changes = 0;
    record.SetListener([&](const StepRecord& r, StepRecord::Change change) {
        ASSERT_TRUE(file.Update(r, change)) << file.Problem();
        EXPECT_EQ(text(path), joined(r));
        ++changes;
    });
    RecordingHost host(&doc);
    ToolGestures g(host);
    g.InitialUpdate();
    g.LButtonDown(MK_LBUTTON, {10, 10});
    for (int x = 11; x < 30; ++x)
        g.MouseMove(MK_LBUTTON, {x, 10 + x % 7});
    g.LButtonUp(0, {8, 9});
    g.SetTool(ToolGestures::modeScale);
    g.LButtonDown(MK_LBUTTON, {5, 5});
    g.LButtonUp(0, {30, 25});
    for (int i = 0; i < 12; ++i)
        g.ScaleGrow();
    g.EditUndo();
    g.ScaleShrink();
    EXPECT_EQ(text(path),
              "undo\na:10,10,8,9\nscale:5,5,30,25,++++++++++++\nundo\nundo\n"
              "scale:5,5,30,25,++++++++++++-\n");
    EXPECT_EQ(changes, 20 + 12 + 1 + 2) << "a move, a click, the undo, an undo and the series again";

    record.Clear();
    EXPECT_EQ(text(path), "");
}

TEST(StepRecordFileTest, AMoveThatLeavesTheLineAsItIsTellsNothing)
{
    PictureDoc doc(40, 30);
    std::vector<StepRecord::Change> told;
    doc.GetStepRecord().SetListener([&told](const StepRecord&, StepRecord::Change c) { told.push_back(c); });
    RecordingHost host(&doc);
    ToolGestures g(host);
    g.InitialUpdate();
    g.LButtonDown(MK_LBUTTON, {10, 10});
    // Beyond the right edge every move clamps to the same end point.
    for (int x = 50; x < 60; ++x)
        g.MouseMove(MK_LBUTTON, {x, 12});
    g.MouseMove(MK_LBUTTON, {20, 12});
    g.LButtonUp(0, {20, 12});
    EXPECT_EQ(doc.GetStepRecord().Lines(), std::vector<std::string>{"a:10,10,20,12"});
    EXPECT_EQ(told, (std::vector<StepRecord::Change>{StepRecord::Change::appended, StepRecord::Change::replacedLast}));
}

TEST(StepRecordFileTest, OnlyAFileThatCanBeCutBackIsTaken)
{
    TempDir dir;
    const StepRecord record;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // clang-format off
    struct Case { std::string path; std::string problem; } cases[] = {
        {fifo, fifo + " ist keine gewöhnliche Datei."},  // and it returns: no reader is waited for
        {dir.path().string(), dir.path().string() + " ist keine gewöhnliche Datei."},
        {"/dev/null", "/dev/null ist keine gewöhnliche Datei."},
        {dir.file("fehlt/schritte.txt"), dir.file("fehlt/schritte.txt") + " wurde nicht gefunden."},
    };
    // clang-format on
    for (const Case& c : cases) {
        StepRecordFile file;
        EXPECT_FALSE(file.Open(c.path, record)) << c.path;
        EXPECT_EQ(file.Problem(), c.problem) << c.path;
    }
}

TEST(StepRecordFileTest, AFailedWriteIsReported)
{
    TempDir dir;
    const std::string path = dir.file("schritte.txt");
    StepRecord record;
    StepRecordFile file;
    ASSERT_TRUE(file.Open(path, record));
    // The file may not grow beyond 20 bytes: the write beyond fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    record.Append("a:1,2,3,4");
    const bool first = file.Update(record, StepRecord::Change::appended);
    record.Append("b:10,20,30,40");
    const bool second = file.Update(record, StepRecord::Change::appended);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(file.Problem(), "Der Datenträger ist voll: " + path + " konnte nicht vollständig geschrieben werden.");
}

}  // namespace
