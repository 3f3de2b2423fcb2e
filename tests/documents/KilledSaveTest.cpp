// morvane-batch killed with SIGKILL at moments spread over whole runs: the
// output must always be the complete old or the complete new file, and its
// folder must hold nothing else that a later save leaves there.
#include "PictureFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

pid_t startBatch(const std::vector<std::string>& args)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(MORVANE_BATCH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Its reports are of no interest here.
        std::freopen("/dev/null", "w", stderr);
        ::execv(MORVANE_BATCH, argv.data());
        ::_exit(127);
    }
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(KilledSaveTest, TheOutputIsTheOldOrTheNewFileAndNothingElse)
{
    constexpr int kWidth = 2400, kHeight = 1600, kKills = 20;
    TempDir dir;
    const std::string input = dir.file("in.tga");
    writeFile(input, tgaHeader(2, kWidth, kHeight).raw(patternRows(kWidth, kHeight)));
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    for (const char* extension : {"bmp", "jpg"}) {
        SCOPED_TRACE(extension);
        const std::string expectedPath = dir.file(std::string("expected.") + extension);
        // How long a whole run takes, warm: the kills spread over that and a
        // little beyond.
        std::chrono::steady_clock::duration whole{};
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(waitFor(startBatch({input, expectedPath, "a:100,100,300,200"})), 0);
            if (run > 0)
                whole += (std::chrono::steady_clock::now() - start) / 2;
        }
        const std::vector<std::uint8_t> expected = readFile(expectedPath);

        std::filesystem::create_directory(dir.path() / extension);
        const std::string name = std::string("out.") + extension;
        const std::string output = (dir.path() / extension / name).string();
        int keptOld = 0, gotNew = 0, namedCopies = 0;
        for (int i = 0; i < kKills; ++i) {
            writeFile(output, old);
            const pid_t pid = startBatch({input, output, "a:100,100,300,200"});
            std::this_thread::sleep_for(whole * 5 * (i + 1) / (4 * kKills));
            ::kill(pid, SIGKILL);
            waitFor(pid);
            const std::vector<std::uint8_t> left = readFile(output);
            EXPECT_TRUE(left == old || left == expected)
                << "killed at " << i + 1 << "/" << kKills << ": " << left.size() << " bytes";
            (left == old ? keptOld : gotNew) += 1;
            // The one moment that leaves a name behind: after the finished
            // copy got its name, before it replaced the output. That copy
            // is whole, and the next save removes it.
            for (const auto& e : std::filesystem::directory_iterator(dir.path() / extension)) {
                const std::string entry = e.path().filename().string();
                if (entry == name)
                    continue;
                const bool finishedCopy = entry.size() == name.size() + 13 &&
                                          entry.rfind("." + name + ".save-", 0) == 0 &&
                                          readFile(e.path().string()) == expected;
                EXPECT_TRUE(finishedCopy) << "killed at " << i + 1 << "/" << kKills << " left " << entry;
                ++namedCopies;
            }
        }
        ASSERT_EQ(waitFor(startBatch({input, output, "a:100,100,300,200"})), 0);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / extension), {}), 1)
            << "a save removes what killed ones left";
        std::cout << extension << ": " << keptOld << " kills kept the old file, " << gotNew
                  << " came after the new one was in place, " << namedCopies << " left a finished copy\n";
    }
}

}  // namespace
