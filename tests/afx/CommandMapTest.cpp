// Command dispatch through message maps: the first entry along a class's map
// chain that has a handler of the asked kind answers, every time it is
// asked, for as many commands as the maps cover.
#include "afxcmd.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Base : public CCmdTarget {
public:
    std::vector<UINT> ran;
    void OnRange(UINT id) { ran.push_back(id); }
    void OnBaseOnly() { ran.push_back(1); }
    void OnUpdateRange(CCmdUI* ui) { ui->SetText("Basis"); }

    DECLARE_MESSAGE_MAP()
};

class Derived : public Base {
public:
    void OnOwn() { ran.push_back(0); }
    void OnUpdateOwn(CCmdUI* ui) { ui->Enable(FALSE); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Base, CCmdTarget)
    ON_COMMAND(101, OnBaseOnly)
    ON_UPDATE_COMMAND_UI_RANGE(1000, 2999, OnUpdateRange)
    ON_COMMAND_RANGE(1000, 2999, OnRange)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(Derived, Base)
    ON_UPDATE_COMMAND_UI(1500, OnUpdateOwn)
    ON_COMMAND(2500, OnOwn)
END_MESSAGE_MAP()

TEST(CommandMapTest, TheFirstEntryAlongTheChainAnswersEachCommandAndKindEveryTime)
{
    Derived derived;
    Base base;
    // Twice over two thousand commands in two classes: every answer is
    // asked for again after many others.
    for (int round = 0; round < 2; ++round) {
        for (UINT id = 990; id < 3010; ++id) {
            SCOPED_TRACE(id);
            const bool inRange = id >= 1000 && id <= 2999;
            derived.ran.clear();
            base.ran.clear();
            EXPECT_EQ(derived.OnCmdMsg(id, CN_COMMAND, nullptr), inRange);
            EXPECT_EQ(base.OnCmdMsg(id, CN_COMMAND, nullptr), inRange);
            EXPECT_EQ(derived.ran, inRange ? std::vector<UINT>{id == 2500 ? 0 : id} : std::vector<UINT>{});
            EXPECT_EQ(base.ran, inRange ? std::vector<UINT>{id} : std::vector<UINT>{});

            CCmdUI state(id);
            EXPECT_EQ(derived.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state), inRange);
            EXPECT_EQ(state.m_bEnabled, id != 1500);
            EXPECT_EQ(state.m_strText, inRange && id != 1500 ? "Basis" : "");
        }
        derived.ran.clear();
        EXPECT_TRUE(derived.OnCmdMsg(101, CN_COMMAND, nullptr, true)) << "a probe finds the base's handler";
        EXPECT_TRUE(derived.ran.empty()) << "and does not run it";
        CCmdUI state(101);
        EXPECT_FALSE(derived.OnCmdMsg(101, CN_UPDATE_COMMAND_UI, &state)) << "it has no update handler";
    }
}

// A thread's objects go in the reverse order of their making: one made before
// the first command was routed is destroyed after the answers kept for that
// thread, and may still route commands then, as a window that a static
// object closes at exit does.
TEST(CommandMapTest, CommandsRoutedAfterTheThreadsKeptAnswersAreGoneAreStillAnswered)
{
    struct RoutesWhenDestroyed {
        Derived* target = nullptr;
        std::vector<bool>* answers = nullptr;
        RoutesWhenDestroyed() = default;
        RoutesWhenDestroyed(const RoutesWhenDestroyed&) = delete;
        RoutesWhenDestroyed& operator=(const RoutesWhenDestroyed&) = delete;
        ~RoutesWhenDestroyed()
        {
            for (UINT id : {2500u, 1200u, 101u, 990u})
                answers->push_back(target->OnCmdMsg(id, CN_COMMAND, nullptr) != FALSE);
        }
    };
    Derived derived;
    std::vector<bool> answers;
    std::thread([&] {
        thread_local RoutesWhenDestroyed late;
        late.target = &derived;
        late.answers = &answers;
        derived.OnCmdMsg(2500, CN_COMMAND, nullptr);
    }).join();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(derived.ran, (std::vector<UINT>{0, 0, 1200, 1}));
}

}  // namespace
