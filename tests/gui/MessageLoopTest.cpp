#include "GuiFixture.h"

namespace {

TEST(MessageLoopTest, ExceptionsLeavingAHandlerAreReported)
{
    ScriptedMessageBoxes boxes;
    // clang-format off
    struct Case { std::function<void()> handler; bool ok; const char* shown; } cases[] = {
        {[] {}, true, nullptr},
        {[] { AfxThrowMemoryException(); }, false, "Nicht genügend Arbeitsspeicher."},
        {[] { throw std::bad_alloc(); }, false, "Nicht genügend Arbeitsspeicher."},
        {[] { AfxThrowFileException(CFileException::diskFull, -1, "x.tga"); }, false,
         "Der Datenträger ist voll: x.tga konnte nicht vollständig geschrieben werden."},
        {[] { throw CArchiveException(CArchiveException::endOfFile, "y.bmp"); }, false, "Unerwartetes Dateiende in y.bmp."},
        {[] { AfxThrowUserException(); }, false, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        boxes.shown.clear();
        EXPECT_EQ(AfxCallReporting(c.handler), c.ok);
        if (c.shown) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, c.shown);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
    }
}

}  // namespace
