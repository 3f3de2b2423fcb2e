// Saves written over the file itself, killed with SIGKILL: at every step the
// save takes, and morvane-batch at random moments of whole runs. What is left
// is the old file, the new one, or the old bytes whole beside it, which the
// next open or save puts right and tells of.
#include "PictureFiles.h"
#include "RestoreAtExit.h"
#include "SaveFixture.h"

#include <chrono>
#include <random>
#include <thread>

namespace {

using namespace savetest;

// Where an in-place save is killed: after a chunk of the new content, or at
// the n-th step it tells the hook of (every piece copied, every name made
// or removed).
int stepsSeen = 0;
int killAtStep = 0;

void countOrDie(const char*)
{
    if (++stepsSeen == killAtStep)
        ::raise(SIGKILL);
}

TEST(SaveKillTest, InPlaceSaveKilledAtEveryMomentLeavesTheOldOrNewFileOrTheOldBytesBeside)
{
    const RestoreAtExit unnamedAgain([] { AfxSetUnnamedTemporaryFilesForTesting(true); });
    const int chunks = static_cast<int>((kNewContent.size() + 32767) / 32768);
    std::vector<std::string> notRun;
    for (const InPlaceCase& c : runnableInPlaceCases(notRun)) {
        for (bool unnamed : {true, false}) {
            AfxSetUnnamedTemporaryFilesForTesting(unnamed);
            // How many steps a whole save tells of.
            int steps = 0;
            {
                TempDir dir;
                std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
                const std::string path = c.prepare(dir.path().string());
                const ChildRun run = inChild(c.asNobody, [&] {
                    stepsSeen = 0;
                    AfxSetSaveStepHookForTesting(countOrDie);
                    Saved saved = save(path);
                    saved.messages.push_back(std::to_string(stepsSeen));
                    return saved;
                });
                ASSERT_TRUE(run.result.ok && run.result.messages.size() == 1);
                steps = std::stoi(run.result.messages[0]);
                ASSERT_GT(steps, 8);
            }
            int kept = 0, renewed = 0, beside = 0;
            for (int moment = 0; moment < chunks + steps; ++moment) {
                for (bool thenOpen : {true, false}) {
                    SCOPED_TRACE(std::string(c.name) + (unnamed ? "" : ", named temporary files") + ", killed " +
                                 (moment < chunks ? "after chunk " + std::to_string(moment)
                                                  : "at step " + std::to_string(moment - chunks + 1)) +
                                 (thenOpen ? ", then opened" : ", then saved"));
                    TempDir dir;
                    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
                    const std::string folder = dir.path().string();
                    const std::string path = c.prepare(folder);
                    const std::string copy = oldBytesCopyOf(path);
                    const std::vector<std::string> before = entriesOf(folder);
                    const struct stat old = statOf(path);
                    const ChildRun killed = inChild(c.asNobody, [&] {
                        stepsSeen = 0;
                        killAtStep = moment < chunks ? 0 : moment - chunks + 1;
                        AfxSetSaveStepHookForTesting(countOrDie);
                        return save(path, kNewContent, moment < chunks ? moment : -1);
                    });
                    ASSERT_TRUE(killed.killed);
                    const bool copyLeft = std::filesystem::exists(copy);
                    if (copyLeft) {
                        EXPECT_TRUE(readFile(copy) == kOldContent) << "the copy beside is not the old file";
                    }
                    const std::string left = contentOf(path);
                    EXPECT_TRUE(left == "old" || left == "new" || copyLeft) << left;
                    (copyLeft ? beside : left == "old" ? kept : renewed) += thenOpen;
                    expectSameFile(folder, path, old);
                    for (const std::string& e : entriesOf(folder)) {
                        if (std::find(before.begin(), before.end(), e) == before.end()) {
                            EXPECT_TRUE(e == std::filesystem::path(copy).filename() ||
                                        (!unnamed && e.rfind(".a.bin.save-", 0) == 0))
                                << "left " << e;
                        }
                    }

                    const std::vector<std::string> told = copyLeft ? std::vector<std::string>{restoredMessage(path)}
                                                                   : std::vector<std::string>{};
                    if (thenOpen) {
                        const ChildRun opened = inChild(c.asNobody, [&] { return openFile(path); });
                        EXPECT_TRUE(opened.result.ok);
                        EXPECT_EQ(opened.result.messages, told);
                        EXPECT_EQ(contentOf(path), copyLeft ? "old" : left);
                        EXPECT_FALSE(std::filesystem::exists(copy));
                    } else {
                        const ChildRun saved = inChild(c.asNobody, [&] { return save(path); });
                        EXPECT_TRUE(saved.result.ok);
                        EXPECT_EQ(saved.result.messages, told);
                        EXPECT_EQ(contentOf(path), "new");
                        EXPECT_EQ(entriesOf(folder), before);
                    }
                    expectSameFile(folder, path, old);
                }
            }
            // The kills must have met each of the three outcomes.
            EXPECT_GT(kept, 0);
            EXPECT_GT(beside, 0);
            EXPECT_GT(renewed, 0);
        }
    }
    if (!notRun.empty())
        GTEST_SKIP() << "not root: no file of another user or group for " << ::testing::PrintToString(notRun);
}

// An empty file that the batch may write as any user.
std::string writableByAll(const std::string& path)
{
    writeFile(path, {});
    ::chmod(path.c_str(), 0666);
    return path;
}

// morvane-batch as the case's user, its messages going to the file errors.
pid_t startBatch(bool asNobody, const std::vector<std::string>& args, const std::string& errors)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(MORVANE_BATCH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int fd = ::open(errors.c_str(), O_WRONLY | O_TRUNC);
        ::dup2(fd, 2);
        ::execv(MORVANE_BATCH, argv.data());
        ::_exit(127);
    }
    return pid;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string textOf(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// The old file of a case as a BMP the batch overwrites: the same file,
// renamed, so that its links and owner stay.
std::string prepareBmp(const InPlaceCase& c, const std::string& folder)
{
    const std::string path = folder + "/a.bmp";
    std::filesystem::rename(c.prepare(folder), path);
    return path;
}

const std::vector<std::string> kGesture = {"a:100,100,300,200"};

TEST(SaveKillTest, BatchKilledAtRandomMomentsOfAnInPlaceSave)
{
    constexpr int kWidth = 2000, kHeight = 1500, kKills = 20;
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string input = dir.file("in.tga");
    writeFile(input, tgaHeader(2, kWidth, kHeight).raw(patternRows(kWidth, kHeight)));
    const std::string errors = writableByAll(dir.file("errors"));
    std::vector<std::string> args = {input, dir.file("expected.bmp")};
    args.insert(args.end(), kGesture.begin(), kGesture.end());
    ASSERT_EQ(exitCodeOf(startBatch(false, args, errors)), 0) << textOf(errors);
    const std::vector<std::uint8_t> expected = readFile(dir.file("expected.bmp"));
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    std::vector<std::string> notRun;
    int caseNumber = 0;
    for (const InPlaceCase& c : runnableInPlaceCases(notRun)) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file("case" + std::to_string(++caseNumber));
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::all);
        const std::string path = prepareBmp(c, folder);
        const std::string copy = oldBytesCopyOf(path);
        const std::vector<std::string> before = entriesOf(folder);
        const struct stat old = statOf(path);
        args[1] = path;
        // How long a whole run takes, warm: the kills fall in that and a
        // little beyond.
        std::chrono::steady_clock::duration whole{};
        for (int run = 0; run < 3; ++run) {
            writeFile(path, kOldContent);
            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(exitCodeOf(startBatch(c.asNobody, args, errors)), 0) << textOf(errors);
            if (run > 0)
                whole += (std::chrono::steady_clock::now() - start) / 2;
            ASSERT_TRUE(readFile(path) == expected);
        }
        std::uniform_int_distribution<long long> moment(
            0, std::chrono::duration_cast<std::chrono::microseconds>(whole * 5 / 4).count());
        int kept = 0, renewed = 0, beside = 0;
        for (int i = 0; i < kKills; ++i) {
            writeFile(path, kOldContent);
            const long long delay = moment(random);
            SCOPED_TRACE("killed after " + std::to_string(delay) + " µs");
            const pid_t pid = startBatch(c.asNobody, args, errors);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            ::kill(pid, SIGKILL);
            const int code = exitCodeOf(pid);
            const std::vector<std::uint8_t> left = readFile(path);
            const bool copyLeft = std::filesystem::exists(copy);
            if (copyLeft) {
                EXPECT_TRUE(readFile(copy) == kOldContent) << "the copy beside is not the old file";
            }
            EXPECT_TRUE(left == kOldContent || left == expected || copyLeft) << left.size() << " bytes";
            // A run the kill came too late for has put the new picture in place.
            if (code == 0) {
                EXPECT_TRUE(left == expected && !copyLeft);
            }
            (copyLeft ? beside : left == kOldContent ? kept : renewed) += 1;
            expectSameFile(folder, path, old);

            ASSERT_EQ(exitCodeOf(startBatch(c.asNobody, args, errors)), 0) << textOf(errors);
            EXPECT_EQ(textOf(errors), copyLeft ? restoredMessage(path) + "\n" : "");
            EXPECT_TRUE(readFile(path) == expected);
            EXPECT_EQ(entriesOf(folder), before);
            expectSameFile(folder, path, old);
        }
        std::cout << c.name << ": " << kept << " kills kept the old file, " << beside
                  << " left the old bytes beside it, " << renewed << " came after the new one was in place\n";
    }
    if (!notRun.empty())
        GTEST_SKIP() << "not root: no file of another user or group for " << ::testing::PrintToString(notRun);
}

// On a file system without the room, the batch keeps the old file, says the
// disk is full and exits 1; with the room it exits 0 with the new picture.
TEST(SaveKillTest, BatchWithoutRoomForAnInPlaceSaveExitsOneAndKeepsTheOldFile)
{
    constexpr int kWidth = 300, kHeight = 200;
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string input = dir.file("in.tga");
    writeFile(input, tgaHeader(2, kWidth, kHeight).raw(patternRows(kWidth, kHeight)));
    const std::string errors = writableByAll(dir.file("errors"));
    const std::string mountPoint = dir.file("small");
    std::filesystem::create_directory(mountPoint);
    std::vector<std::string> notRun;
    const std::vector<InPlaceCase> cases = runnableInPlaceCases(notRun);
    bool possible = true;
    const std::string failures = inPrivateMounts(
        [&] {
            std::string f;
            for (const InPlaceCase& c : cases) {
                for (const std::size_t pages : {std::size_t{0}, std::size_t{200}}) {
                    const std::string where = std::string(c.name) + ", " + std::to_string(pages) + " pages free: ";
                    if (::mount("none", mountPoint.c_str(), "tmpfs", 0, "size=2m,mode=0777") != 0)
                        return std::string("mount tmpfs: ") + std::strerror(errno);
                    const std::string path = prepareBmp(c, mountPoint);
                    leaveRoom(mountPoint, pages);
                    std::vector<std::string> args = {input, path};
                    args.insert(args.end(), kGesture.begin(), kGesture.end());
                    const int code = exitCodeOf(startBatch(c.asNobody, args, errors));
                    const std::string left = contentOf(path);
                    f += unless((code == 0) == (left != "old"), where + "exit " + std::to_string(code) + ", " + left);
                    f += unless(left ==
                                    (pages == 0 ? "old" : std::to_string(54 + 3 * kWidth * kHeight) + " other bytes"),
                                where + left);
                    if (pages == 0)
                        f += unless(code == 1 && textOf(errors) == diskFull(path) + "\n",
                                    where + "exit " + std::to_string(code) + ": " + textOf(errors));
                    ::umount(mountPoint.c_str());
                }
            }
            return f;
        },
        possible);
    if (!possible)
        GTEST_SKIP() << "no private mount namespace here: " << failures;
    EXPECT_EQ(failures, "");
    if (!notRun.empty())
        GTEST_SKIP() << "not root: no file of another user or group for " << ::testing::PrintToString(notRun);
}

}  // namespace
