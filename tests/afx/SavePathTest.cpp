// The save path on real file systems: links, devices, FIFOs, read-only
// files and folders, full and read-only mounts, saves killed part-way, and
// saves written over the file itself (killed at every step in SaveKillTest).
// The table runs as whoever runs the tests and, when that is root, once more
// as an unprivileged user.
#include "RestoreAtExit.h"
#include "SaveFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace savetest;

// One file-system case: it prepares the folder and returns the path to save
// under, then checks what the save left.
struct SaveCase {
    const char* name;
    std::function<std::string(TempDir&)> prepare;
    std::function<void(TempDir&, const std::string& path, const Saved&)> check;
};

void expectSavedAlone(TempDir& dir, const std::string& path, const Saved& saved)
{
    EXPECT_TRUE(saved.ok);
    EXPECT_TRUE(saved.messages.empty()) << saved.messages.front();
    EXPECT_EQ(contentOf(path), "new");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{std::filesystem::path(path).filename().string()});
}

void expectRefusedUnchanged(TempDir& dir, const std::string& path, const Saved& saved, const std::string& message)
{
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.messages, std::vector<std::string>{message});
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{std::filesystem::path(path).filename().string()});
}

std::vector<SaveCase> fileSystemCases()
{
    return {
        {"new file with the default mode", [](TempDir& dir) { return dir.file("new.bin"); },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             expectSavedAlone(dir, path, saved);
             const mode_t mask = ::umask(0);
             ::umask(mask);
             EXPECT_EQ(statOf(path).st_mode & 07777, 0666u & ~mask);
         }},
        {"existing file keeps its mode",
         [](TempDir& dir) {
             writeFile(dir.file("a.bin"), kOldContent);
             ::chmod(dir.file("a.bin").c_str(), 0604);
             return dir.file("a.bin");
         },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             expectSavedAlone(dir, path, saved);
             EXPECT_EQ(statOf(path).st_mode & 07777, 0604u);
         }},
        {"symbolic link: the file it names is replaced, the link kept",
         [](TempDir& dir) {
             std::filesystem::create_directory(dir.path() / "real");
             writeFile(dir.file("real/a.bin"), kOldContent);
             ::symlink("real/a.bin", dir.file("link.bin").c_str());
             ::symlink("link.bin", dir.file("chain.bin").c_str());
             return dir.file("chain.bin");
         },
         [](TempDir& dir, const std::string&, const Saved& saved) {
             EXPECT_TRUE(saved.ok);
             EXPECT_TRUE(S_ISLNK(statOf(dir.file("chain.bin"), false).st_mode));
             EXPECT_TRUE(S_ISLNK(statOf(dir.file("link.bin"), false).st_mode));
             EXPECT_EQ(contentOf(dir.file("real/a.bin")), "new");
             EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"chain.bin", "link.bin", "real"}));
             EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 1);
         }},
        {"dangling symbolic link: the file it names is made",
         [](TempDir& dir) {
             ::symlink("made.bin", dir.file("link.bin").c_str());
             return dir.file("link.bin");
         },
         [](TempDir& dir, const std::string&, const Saved& saved) {
             EXPECT_TRUE(saved.ok);
             EXPECT_TRUE(S_ISLNK(statOf(dir.file("link.bin"), false).st_mode));
             EXPECT_EQ(contentOf(dir.file("made.bin")), "new");
             EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"link.bin", "made.bin"}));
         }},
        {"hard link: both names see the new content",
         [](TempDir& dir) {
             writeFile(dir.file("a.bin"), kOldContent);
             ::link(dir.file("a.bin").c_str(), dir.file("b.bin").c_str());
             return dir.file("a.bin");
         },
         [](TempDir& dir, const std::string&, const Saved& saved) {
             EXPECT_TRUE(saved.ok);
             EXPECT_EQ(contentOf(dir.file("b.bin")), "new");
             EXPECT_EQ(statOf(dir.file("a.bin")).st_ino, statOf(dir.file("b.bin")).st_ino);
             EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"a.bin", "b.bin"}));
         }},
        {"symbolic link to a hard-linked file: written in place, the link and the names kept",
         [](TempDir& dir) {
             writeFile(dir.file("a.bin"), kOldContent);
             ::link(dir.file("a.bin").c_str(), dir.file("b.bin").c_str());
             ::symlink("a.bin", dir.file("link.bin").c_str());
             return dir.file("link.bin");
         },
         [](TempDir& dir, const std::string&, const Saved& saved) {
             EXPECT_TRUE(saved.ok);
             EXPECT_TRUE(S_ISLNK(statOf(dir.file("link.bin"), false).st_mode));
             EXPECT_EQ(contentOf(dir.file("b.bin")), "new");
             EXPECT_EQ(statOf(dir.file("a.bin")).st_ino, statOf(dir.file("b.bin")).st_ino);
             EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"a.bin", "b.bin", "link.bin"}));
         }},
        {"read-only file is refused and kept",
         [](TempDir& dir) {
             writeFile(dir.file("a.bin"), kOldContent);
             ::chmod(dir.file("a.bin").c_str(), 0444);
             return dir.file("a.bin");
         },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             expectRefusedUnchanged(dir, path, saved, accessDenied(path));
             EXPECT_EQ(statOf(path).st_mode & 07777, 0444u);
         }},
        {"symbolic link to a read-only file is refused under the link's name",
         [](TempDir& dir) {
             writeFile(dir.file("a.bin"), kOldContent);
             ::chmod(dir.file("a.bin").c_str(), 0444);
             ::symlink("a.bin", dir.file("link.bin").c_str());
             return dir.file("link.bin");
         },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             EXPECT_FALSE(saved.ok);
             EXPECT_EQ(saved.messages, std::vector<std::string>{accessDenied(path)});
             EXPECT_EQ(contentOf(dir.file("a.bin")), "old");
             EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"a.bin", "link.bin"}));
         }},
        {"read-only folder: refused for a user, root may write it",
         [](TempDir& dir) {
             std::filesystem::create_directory(dir.path() / "ro");
             writeFile(dir.file("ro/a.bin"), kOldContent);
             ::chmod(dir.file("ro").c_str(), 0555);
             return dir.file("ro/a.bin");
         },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             std::vector<std::string> left;
             for (const auto& e : std::filesystem::directory_iterator(dir.path() / "ro"))
                 left.push_back(e.path().filename().string());
             EXPECT_EQ(left, std::vector<std::string>{"a.bin"});
             if (isRoot()) {
                 EXPECT_TRUE(saved.ok);
                 EXPECT_EQ(contentOf(path), "new");
             } else {
                 EXPECT_FALSE(saved.ok);
                 // The file is the user's to write; the folder refuses the copy.
                 EXPECT_EQ(saved.messages, std::vector<std::string>{accessDenied(dir.file("ro"))});
                 EXPECT_EQ(contentOf(path), "old");
             }
         }},
        {"new file in a read-only folder",
         [](TempDir& dir) {
             std::filesystem::create_directory(dir.path() / "ro");
             ::chmod(dir.file("ro").c_str(), 0555);
             return dir.file("ro/new.bin");
         },
         [](TempDir& dir, const std::string&, const Saved& saved) {
             if (isRoot()) {
                 EXPECT_TRUE(saved.ok);
             } else {
                 EXPECT_FALSE(saved.ok);
                 EXPECT_EQ(saved.messages, std::vector<std::string>{accessDenied(dir.file("ro"))});
                 EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "ro"));
             }
         }},
        {"FIFO: written in place to its reader",
         [](TempDir& dir) {
             ::mkfifo(dir.file("fifo").c_str(), 0600);
             return dir.file("fifo");
         },
         // The reader runs while the save writes; see runCase.
         nullptr},
    };
}

// The FIFO needs a reader while the save runs.
void runFifoCase(TempDir& dir, const std::string& path)
{
    // Opened without waiting for a writer, so that a save that never writes
    // to the FIFO cannot hang the test.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::atomic<bool> saveEnded{false};
    std::vector<std::uint8_t> received;
    std::thread reader([&] {
        std::uint8_t buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                received.insert(received.end(), buffer, buffer + n);
            else if (saveEnded)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const Saved saved = save(path);
    saveEnded = true;
    reader.join();
    ::close(fd);
    EXPECT_TRUE(saved.ok);
    EXPECT_TRUE(received == kNewContent) << received.size() << " bytes received";
    EXPECT_TRUE(S_ISFIFO(statOf(path, false).st_mode));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"fifo"});
}

void runTable()
{
    for (const SaveCase& c : fileSystemCases()) {
        SCOPED_TRACE(std::string(c.name) + (isRoot() ? " (root)" : " (user)"));
        TempDir dir;
        const std::string path = c.prepare(dir);
        if (!c.check) {
            runFifoCase(dir, path);
            continue;
        }
        c.check(dir, path, save(path));
        // So that the folder can be removed whoever runs the test.
        std::error_code ignored;
        std::filesystem::permissions(dir.path() / "ro", std::filesystem::perms::owner_all, ignored);
    }
}

TEST(SavePathTest, FileSystemTable)
{
    runTable();
}

TEST(SavePathTest, FileSystemTableWithNamedTemporaryFiles)
{
    const RestoreAtExit unnamedAgain([] { AfxSetUnnamedTemporaryFilesForTesting(true); });
    AfxSetUnnamedTemporaryFilesForTesting(false);
    runTable();
}

// Devices are written in place: a null device takes the data, a full one
// fails with the disk-full message naming the path saved to.
TEST(SavePathTest, DevicesAreWrittenInPlace)
{
    TempDir dir;
    std::string null = "/dev/null", full = "/dev/full";
    if (isRoot()) {
        // Device nodes of our own, so that a fault cannot touch the system's.
        null = dir.file("null");
        full = dir.file("full");
        if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
            ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            GTEST_SKIP() << "root may not make device nodes here (" << std::strerror(errno)
                         << "), and the system's own are not for a test to risk";
    }
    ::symlink(full.c_str(), dir.file("link").c_str());
    const struct stat nullBefore = statOf(null, false);

    const Saved toNull = save(null);
    EXPECT_TRUE(toNull.ok);
    EXPECT_TRUE(toNull.messages.empty());
    const struct stat nullAfter = statOf(null, false);
    EXPECT_TRUE(S_ISCHR(nullAfter.st_mode));
    EXPECT_EQ(nullAfter.st_rdev, nullBefore.st_rdev);
    EXPECT_EQ(nullAfter.st_ino, nullBefore.st_ino);

    for (const std::string& path : {full, dir.file("link")}) {
        const Saved toFull = save(path);
        EXPECT_FALSE(toFull.ok);
        EXPECT_EQ(toFull.messages, std::vector<std::string>{diskFull(path)});
    }
    EXPECT_TRUE(S_ISCHR(statOf(full, false).st_mode));
    if (isRoot())
        EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"full", "link", "null"}));
    else
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"link"});
}

TEST(SavePathTest, FullDiskKeepsTheOldFileAndNamesTheDocument)
{
    const RestoreAtExit unnamedAgain([] { AfxSetUnnamedTemporaryFilesForTesting(true); });
    TempDir dir;
    const std::string mountPoint = dir.file("small");
    std::filesystem::create_directory(mountPoint);
    bool possible = true;
    const std::string failures = inPrivateMounts(
        [&] {
            if (::mount("none", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
                return std::string("mount tmpfs: ") + std::strerror(errno);
            std::string f;
            for (bool unnamed : {true, false}) {
                AfxSetUnnamedTemporaryFilesForTesting(unnamed);
                const std::string path = mountPoint + "/a.bin";
                writeFile(path, kOldContent);
                const Saved saved = save(path);
                f += unless(!saved.ok && saved.messages == std::vector<std::string>{diskFull(path)},
                            "an existing file: " + (saved.messages.empty() ? "no message" : saved.messages[0]));
                f += unless(readFile(path) == kOldContent, "the old file was changed");
                const Saved fresh = save(mountPoint + "/new.bin");
                f += unless(!fresh.ok && fresh.messages == std::vector<std::string>{diskFull(mountPoint + "/new.bin")},
                            "a new file: wrong report");
                std::size_t entries = 0;
                for (const auto& e : std::filesystem::directory_iterator(mountPoint))
                    entries += e.path().filename() != "a.bin";
                f += unless(entries == 0, "the folder holds more than the file");
                std::filesystem::remove(path);
            }
            return f;
        },
        possible);
    if (!possible)
        GTEST_SKIP() << "no private mount namespace here: " << failures;
    EXPECT_EQ(failures, "");
}

TEST(SavePathTest, ReadOnlyMountIsRefusedForRootToo)
{
    TempDir dir;
    const std::string folder = dir.file("ro");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/a.bin";
    writeFile(path, kOldContent);
    bool possible = true;
    const std::string failures = inPrivateMounts(
        [&] {
            if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("bind mount: ") + std::strerror(errno);
            // A user namespace may not drop the flags the mount already has.
            struct statvfs fs {};
            ::statvfs(folder.c_str(), &fs);
            unsigned long kept = 0;
            for (auto [st, ms] : {std::pair{ST_NOSUID, MS_NOSUID},
                                  {ST_NODEV, MS_NODEV},
                                  {ST_NOEXEC, MS_NOEXEC},
                                  {ST_NOATIME, MS_NOATIME},
                                  {ST_NODIRATIME, MS_NODIRATIME},
                                  {ST_RELATIME, MS_RELATIME}})
                if (fs.f_flag & st)
                    kept |= ms;
            if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | kept, nullptr) != 0)
                return std::string("read-only remount: ") + std::strerror(errno);
            const Saved saved = save(path);
            return unless(!saved.ok && saved.messages == std::vector<std::string>{accessDenied(path)},
                          "not refused: " + (saved.messages.empty() ? "no message" : saved.messages[0])) +
                   unless(readFile(path) == kOldContent, "the file was changed");
        },
        possible);
    if (!possible)
        GTEST_SKIP() << "no private mount namespace here: " << failures;
    EXPECT_EQ(failures, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ro"});
}

// Owner and group survive the copy that replaces the file: as root for any
// owner, as a user for a group the user belongs to.
TEST(SavePathTest, OwnerGroupAndModeAreKept)
{
    TempDir dir;
    const std::string path = dir.file("a.bin");
    writeFile(path, kOldContent);
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (isRoot()) {
        owner = 65534;
        group = 100;
    } else {
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        ::getgroups(static_cast<int>(groups.size()), groups.data());
        for (gid_t g : groups)
            if (g != group)
                group = g;
    }
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
    const Saved saved = save(path);
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(contentOf(path), "new");
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.bin"});
}

// A file the user may write but whose owner a copy could not keep is
// written in place, so it keeps its owner.
TEST(SavePathTest, AnotherUsersWritableFileIsWrittenInPlace)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to give a file to another user; the unprivileged run covers it";
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string path = dir.file("theirs.bin");
    writeFile(path, kOldContent);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const ino_t inode = statOf(path).st_ino;
    // As the unprivileged user, in a child.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const Saved saved = save(path);
        ::_exit(saved.ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contentOf(path), "new");
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"theirs.bin"});
}

// Where a save dies: after a chunk of data, or after a step of putting the
// file in place.
const char* killStep = nullptr;

void dieAtStep(const char* step)
{
    if (killStep && std::string(step) == killStep)
        ::raise(SIGKILL);
}

void killedSave(const std::string& path, int afterChunk, const char* atStep)
{
    const pid_t child = ::fork();
    if (child == 0) {
        killStep = atStep;
        AfxSetSaveStepHookForTesting(dieAtStep);
        ScriptedMessageBoxes boxes;
        ChunkDocument doc;
        doc.content = kNewContent;
        doc.killAfterChunk = afterChunk;
        doc.OnSaveDocument(path.c_str());
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
}

TEST(SavePathTest, KilledSaveLeavesTheOldOrTheNewFileAndNothingElse)
{
    const RestoreAtExit unnamedAgain([] { AfxSetUnnamedTemporaryFilesForTesting(true); });
    const int chunks = static_cast<int>((kNewContent.size() + 32767) / 32768);
    for (bool unnamed : {true, false}) {
        AfxSetUnnamedTemporaryFilesForTesting(unnamed);
        for (bool exists : {true, false}) {
            struct Point {
                int chunk;
                const char* step;
            };
            std::vector<Point> points;
            for (int c = 0; c < chunks; ++c)
                points.push_back({c, nullptr});
            for (const char* s : {"written", "linked", "renamed"})
                if (unnamed || std::string(s) != "linked")
                    points.push_back({-1, s});
            for (const Point& p : points) {
                SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (exists ? ", replacing" : ", new") +
                             ", killed " +
                             (p.step ? std::string("at ") + p.step : "after chunk " + std::to_string(p.chunk)));
                TempDir dir;
                const std::string path = dir.file("a.bin");
                if (exists)
                    writeFile(path, kOldContent);
                killedSave(path, p.chunk, p.step);
                const bool done = p.step && std::string(p.step) == "renamed";
                const bool hasName = p.step && (done || std::string(p.step) == "linked" || !unnamed);
                if (done || (!exists && unnamed && hasName)) {
                    EXPECT_EQ(contentOf(path), "new");
                } else if (exists) {
                    EXPECT_EQ(contentOf(path), "old");
                } else {
                    EXPECT_FALSE(std::filesystem::exists(path));
                }
                // An unnamed file leaves nothing; only between its link and
                // the rename over an existing file does it have a name.
                const bool leftoverPossible = !unnamed || (exists && p.step && std::string(p.step) == "linked");
                const std::vector<std::string> expected = std::filesystem::exists(path)
                                                              ? std::vector<std::string>{"a.bin"}
                                                              : std::vector<std::string>{};
                if (!leftoverPossible) {
                    EXPECT_EQ(dir.entries(), expected);
                }
                // The next save removes what a killed one left.
                EXPECT_TRUE(save(path).ok);
                EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.bin"});
                EXPECT_EQ(contentOf(path), "new");
            }
        }
    }
}

TEST(SavePathTest, ATemporaryFileOfASaveInProgressIsLeftAlone)
{
    TempDir dir;
    const std::string path = dir.file("a.bin");
    writeFile(path, kOldContent);
    // Another save of the same file, still writing its named temporary file.
    const std::string busy = dir.file(".a.bin.save-Busy01");
    writeFile(busy, {1});
    const int fd = ::open(busy.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // A file of the user's that only looks alike.
    writeFile(dir.file(".a.bin.save-mine"), {2});
    EXPECT_TRUE(save(path).ok);
    EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{".a.bin.save-Busy01", ".a.bin.save-mine", "a.bin"}));
    ::close(fd);
    EXPECT_TRUE(save(path).ok);
    EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{".a.bin.save-mine", "a.bin"}));
}

// A save killed after its temporary got a name and before the rename left
// it beside the file: the next open of the file tidies it away, as it puts
// back an interrupted in-place save; a save still writing keeps its own.
TEST(SavePathTest, TheNextOpenTidiesAwayATemporaryAKilledSaveLeft)
{
    TempDir dir;
    const std::string path = dir.file("a.bin");
    writeFile(path, kOldContent);
    writeFile(dir.file(".a.bin.save-Kill01"), {1});
    const std::string busy = dir.file(".a.bin.save-Busy01");
    writeFile(busy, {2});
    const int fd = ::open(busy.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    writeFile(dir.file(".b.bin.save-Other1"), {3});
    EXPECT_EQ(AfxRecoverInterruptedSave(path.c_str()).outcome, AfxInterruptedSave::none);
    EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{".a.bin.save-Busy01", ".b.bin.save-Other1", "a.bin"}));
    ::close(fd);
}

TEST(SavePathTest, InPlaceSavesKeepTheFileAndLeaveNothingBeside)
{
    const RestoreAtExit unnamedAgain([] { AfxSetUnnamedTemporaryFilesForTesting(true); });
    std::vector<std::string> notRun;
    for (const InPlaceCase& c : runnableInPlaceCases(notRun)) {
        for (bool unnamed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (unnamed ? "" : ", named temporary files"));
            AfxSetUnnamedTemporaryFilesForTesting(unnamed);
            TempDir dir;
            std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
            const std::string folder = dir.path().string();
            const std::string path = c.prepare(folder);
            const std::vector<std::string> before = entriesOf(folder);
            const struct stat old = statOf(path);
            const ChildRun run = inChild(c.asNobody, [&] { return save(path); });
            EXPECT_TRUE(run.result.ok);
            EXPECT_EQ(run.result.messages, std::vector<std::string>{});
            EXPECT_EQ(contentOf(path), "new");
            expectSameFile(folder, path, old);
            EXPECT_EQ(entriesOf(folder), before);
        }
    }
    if (!notRun.empty())
        GTEST_SKIP() << "not root: no file of another user or group for " << ::testing::PrintToString(notRun);
}

// The descriptors this process has open.
std::size_t openDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Every way a save ends, and the open that puts back what a killed one
// left, closes every descriptor it opened.
TEST(SavePathTest, NoSaveLeavesADescriptorOpen)
{
    const RestoreAtExit faultsOff([] {
        AfxSetUnnamedTemporaryFilesForTesting(true);
        AfxSetSaveFaultForTesting(nullptr, 0);
    });
    struct Fault {
        const char* step;
        int error;
        bool saved;
    };
    // clang-format off
    const std::vector<Fault> faults = {
        {nullptr, 0, true}, {"copying", EIO, false}, {"copied", ENOSPC, false},
        {"allocating", ENOSPC, false}, {"overwriting", EIO, false},
    };
    // clang-format on
    for (const bool unnamed : {true, false})
        for (const bool inPlace : {false, true})
            for (const Fault& fault : faults) {
                SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (inPlace ? ", in place, " : ", replaced, ") +
                             (fault.step ? fault.step : "no fault"));
                AfxSetUnnamedTemporaryFilesForTesting(unnamed);
                TempDir dir;
                const std::string path = dir.file("a.bin");
                writeFile(path, kOldContent);
                if (inPlace) {
                    ASSERT_EQ(::link(path.c_str(), dir.file("b.bin").c_str()), 0);
                }
                const std::size_t before = openDescriptors();
                AfxSetSaveFaultForTesting(fault.step, fault.error);
                const Saved saved = save(path);
                AfxSetSaveFaultForTesting(nullptr, 0);
                EXPECT_EQ(saved.ok, fault.saved || !inPlace);
                EXPECT_EQ(openDescriptors(), before);
            }
    // A copy of old bytes left beside the file, put back by the next open.
    TempDir dir;
    const std::string path = dir.file("a.bin");
    writeFile(path, kNewContent);
    writeFile(oldBytesCopyOf(path), kOldContent);
    writeFile(dir.file(".a.bin.save-Kill01"), {1});
    const std::size_t before = openDescriptors();
    EXPECT_EQ(AfxRecoverInterruptedSave(path.c_str()).outcome, AfxInterruptedSave::restored);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(sorted(dir.entries()), std::vector<std::string>{"a.bin"});
}

TEST(SavePathTest, InPlaceSaveWithoutRoomKeepsTheOldFile)
{
    const RestoreAtExit unnamedAgain([] { AfxSetUnnamedTemporaryFilesForTesting(true); });
    constexpr std::size_t pageBytes = 4096;
    const std::size_t newPages = (kNewContent.size() + pageBytes - 1) / pageBytes;
    const std::size_t oldPages = (kOldContent.size() + pageBytes - 1) / pageBytes;
    struct Room {
        const char* name;
        std::size_t pages;
        bool fallocate;
        bool saved;
    };
    const std::vector<Room> rooms = {
        {"no room for the new content", 0, true, false},
        {"room for the new content, not for the copy of the old", newPages + 2, true, false},
        {"room for the new content and the copy, not to write the file", newPages + oldPages + 2, true, false},
        {"the same without fallocate: the write fails part-way", newPages + oldPages + 2, false, false},
        {"room enough", 2 * newPages + oldPages + 2, true, true},
    };
    std::vector<std::string> notRun;
    const std::vector<InPlaceCase> cases = runnableInPlaceCases(notRun);
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string mountPoint = dir.file("small");
    std::filesystem::create_directory(mountPoint);
    bool possible = true;
    const std::string failures = inPrivateMounts(
        [&] {
            std::string f;
            for (const InPlaceCase& c : cases) {
                for (bool unnamed : {true, false}) {
                    for (const Room& room : rooms) {
                        const std::string where = std::string(c.name) + (unnamed ? "" : " (named)") + ", " + room.name +
                                                  ": ";
                        if (::mount("none", mountPoint.c_str(), "tmpfs", 0, "size=1m,mode=0777") != 0)
                            return std::string("mount tmpfs: ") + std::strerror(errno);
                        const std::string path = c.prepare(mountPoint);
                        const struct stat old = statOf(path);
                        leaveRoom(mountPoint, room.pages);
                        const std::vector<std::string> before = entriesOf(mountPoint);
                        AfxSetUnnamedTemporaryFilesForTesting(unnamed);
                        const ChildRun run = inChild(c.asNobody, [&] {
                            if (!room.fallocate)
                                AfxSetSaveFaultForTesting("allocating", EOPNOTSUPP);
                            return save(path);
                        });
                        const std::string left = contentOf(path);
                        // Exactly when the new content is in place does the save succeed.
                        f += unless(run.result.ok == (left == "new"), where + "succeeded with " + left);
                        f += unless(left == (room.saved ? "new" : "old"), where + "the file holds " + left);
                        if (!room.saved)
                            f += unless(run.result.messages == std::vector<std::string>{diskFull(path)},
                                        where + ::testing::PrintToString(run.result.messages));
                        f += unless(entriesOf(mountPoint) == before,
                                    where + "left " + ::testing::PrintToString(entriesOf(mountPoint)));
                        const struct stat now = statOf(path);
                        f += unless(now.st_ino == old.st_ino && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
                                        now.st_mode == old.st_mode,
                                    where + "not the same file");
                        ::umount(mountPoint.c_str());
                    }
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

// A copy of old bytes is put back only when it can be trusted, and where the
// file may not be written it stays and the message says where it is.
TEST(SavePathTest, ACopyLeftBesideIsPutBackOnlyByRightAndOtherwiseNamed)
{
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string path = dir.file("a.bin");
    const std::string copy = oldBytesCopyOf(path);
    const std::vector<std::uint8_t> fragment(kNewContent.begin(), kNewContent.begin() + 5000);

    // Not writable for the one who opens it (nobody, when root runs this).
    writeFile(path, fragment);
    writeFile(copy, kOldContent);
    ::chmod(path.c_str(), 0444);
    const ChildRun opened = inChild(isRoot(), [&] { return openFile(path); });
    EXPECT_EQ(opened.result.messages,
              std::vector<std::string>{"Das Speichern von " + path +
                                       " wurde unterbrochen. Der vorige Inhalt der Datei liegt in " + copy + "."});
    EXPECT_EQ(readFile(path), fragment);
    EXPECT_TRUE(readFile(copy) == kOldContent);

    // Writable: put back.
    ::chmod(path.c_str(), 0644);
    const Saved reopened = openFile(path);
    EXPECT_EQ(reopened.messages, std::vector<std::string>{restoredMessage(path)});
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.bin"});

    if (isRoot()) {
        // Made by someone who could not write the file: left alone, unsaid.
        writeFile(path, fragment);
        writeFile(copy, kOldContent);
        ASSERT_EQ(::chown(copy.c_str(), 12345, 12345), 0);
        const Saved planted = openFile(path);
        EXPECT_EQ(planted.messages, std::vector<std::string>{});
        EXPECT_EQ(readFile(path), fragment);
    }
}

// Root runs every case above once more as nobody, with the users group.
TEST(SavePathTest, AsAnUnprivilegedUser)
{
    if (!isRoot())
        GTEST_SKIP() << "not root: the other tests ran as this user already";
    if (std::getenv("MORVANE_SAVE_TEST_CHILD"))
        GTEST_SKIP() << "inner run";
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string log = dir.file("log");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "MORVANE_SAVE_TEST_CHILD=1 TMPDIR=" + dir.path().string() +
                                " setpriv --reuid=65534 --regid=65534 --groups=100 '" + self +
                                "' --gtest_filter='SavePathTest.*:-SavePathTest.AsAnUnprivilegedUser' >" + log +
                                " 2>&1";
    const int status = std::system(command.c_str());
    const std::vector<std::uint8_t> output = readFile(log);
    EXPECT_EQ(status, 0) << std::string(output.begin(), output.end());
}

}  // namespace
