// morvane-batch killed with SIGKILL at moments spread over whole runs: the
// output must always be the complete old or the complete new file, and its
// folder must hold nothing else.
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
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(waitFor(startBatch({input, expectedPath, "a:100,100,300,200"})), 0);
        const auto whole = std::chrono::steady_clock::now() - start;
        const std::vector<std::uint8_t> expected = readFile(expectedPath);

        std::filesystem::create_directory(dir.path() / extension);
        const std::string name = std::string("out.") + extension;
        const std::string output = (dir.path() / extension / name).string();
        int keptOld = 0, gotNew = 0;
        for (int i = 0; i < kKills; ++i) {
            writeFile(output, old);
            const pid_t pid = startBatch({input, output, "a:100,100,300,200"});
            std::this_thread::sleep_for(whole * (i + 1) / kKills);
            ::kill(pid, SIGKILL);
            waitFor(pid);
            const std::vector<std::uint8_t> left = readFile(output);
            EXPECT_TRUE(left == old || left == expected)
                << "killed at " << i + 1 << "/" << kKills << ": " << left.size() << " bytes";
            (left == old ? keptOld : gotNew) += 1;
            std::vector<std::string> entries;
            for (const auto& e : std::filesystem::directory_iterator(dir.path() / extension))
                entries.push_back(e.path().filename().string());
            EXPECT_EQ(entries, std::vector<std::string>{name}) << "killed at " << i + 1 << "/" << kKills;
        }
        std::cout << extension << ": " << keptOld << " kills kept the old file, " << gotNew
                  << " came after the new one was in place\n";
    }
}

}  // namespace
