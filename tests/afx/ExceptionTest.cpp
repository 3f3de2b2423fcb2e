#include "RestoreAtExit.h"
#include "afxexcept.h"
#include "afxmem.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(ExceptionTest, ReportErrorShowsTheMessageCaptionedWithTheAppTitle)
{
    ScriptedMessageBoxes boxes;
    const RestoreAtExit restore([previousTitle = AfxGetAppTitle()] { AfxSetAppTitle(previousTitle); });
    AfxSetAppTitle("Morvane");
    boxes.answers.push_back(IDCANCEL);
    CArchiveException e(CArchiveException::endOfFile, "bild.tga");
    EXPECT_EQ(e.ReportError(MB_OKCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Unerwartetes Dateiende in bild.tga.");
    EXPECT_EQ(boxes.shown[0].caption, "Morvane");
    EXPECT_EQ(boxes.shown[0].buttons(), MB_OKCANCEL);
    EXPECT_EQ(boxes.shown[0].icon(), MB_ICONEXCLAMATION);
}

TEST(ExceptionTest, ExceptionWithoutTextReportsThatThereIsNone)
{
    ScriptedMessageBoxes boxes;
    CException e;
    char buffer[8] = "x";
    EXPECT_FALSE(e.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    e.ReportError();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Es ist keine Fehlermeldung verfügbar."});
}

TEST(ExceptionTest, GetErrorMessageNeverOverrunsTheBuffer)
{
    CFileException e(CFileException::diskFull, -1, "a-rather-long-file-name.bmp");
    char buffer[10];
    EXPECT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), std::string("Der Daten"));
}

TEST(ExceptionTest, ThrownPointersAreCaughtAsTheirBaseAndDeleteHonoursAutoDelete)
{
    try {
        AfxThrowArchiveException(CArchiveException::generic);
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CArchiveException)));
        EXPECT_FALSE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        EXPECT_TRUE(e->m_bAutoDelete);
        e->Delete();
    }
    try {
        AfxThrowMemoryException();
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
        EXPECT_FALSE(e->m_bAutoDelete) << "the memory exception is static";
        e->Delete();
        e->Delete();
    }
}

TEST(ExceptionTest, AllocationsTooLargeBecomeTheMemoryException)
{
    for (const std::uint64_t size : {std::numeric_limits<std::uint64_t>::max(), std::uint64_t(1) << 62}) {
        try {
            ByteBuffer b = AfxAllocZeroed(size);
            FAIL() << "allocated " << size;
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
            EXPECT_EQ(e->ErrorText(), "Nicht genügend Arbeitsspeicher.");
            e->Delete();
        }
    }
}

}  // namespace
