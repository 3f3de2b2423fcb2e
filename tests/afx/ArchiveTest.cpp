#include "TempDir.h"
#include "afxfile.h"

#include <gtest/gtest.h>

namespace {

struct ArchiveTest : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("data.bin");
};

TEST_F(ArchiveTest, WordsAreLittleEndianBothWays)
{
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << BYTE(0x12) << WORD(0x3456) << DWORD(0x789ABCDE) << LONG(-2);
        ar.Close();
    }
    EXPECT_EQ(readFile(path),
              (std::vector<std::uint8_t>{0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE, 0xFF, 0xFF, 0xFF}));

    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    BYTE b;
    WORD w;
    DWORD d;
    LONG l;
    ar >> b >> w >> d >> l;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(d, 0x789ABCDEu);
    EXPECT_EQ(l, -2);
}

TEST_F(ArchiveTest, ValuesAcrossBufferBoundariesAndBlockReads)
{
    // 4097 bytes: a word straddles the end of the first 4096-byte buffer.
    std::vector<std::uint8_t> data(4099);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    writeFile(path, data);

    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    std::vector<std::uint8_t> head(4095);
    ASSERT_EQ(ar.Read(head.data(), 4095), 4095u);
    WORD w;
    ar >> w;
    EXPECT_EQ(w, data[4095] | (data[4096] << 8));
    std::uint8_t rest[8];
    EXPECT_EQ(ar.Read(rest, 8), 2u) << "a short block read is not an error";
}

TEST_F(ArchiveTest, ReadingAValuePastTheEndThrowsEndOfFile)
{
    writeFile(path, {1, 2, 3});
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    WORD w;
    ar >> w;
    try {
        ar >> w;
        FAIL() << "no exception";
    } catch (CException* e) {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CArchiveException)));
        EXPECT_EQ(static_cast<CArchiveException*>(e)->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
}

TEST_F(ArchiveTest, UnclosedStoringArchiveWritesNothing)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    {
        CArchive ar(&file, CArchive::store);
        ar << DWORD(1);
    }
    file.Close();
    EXPECT_TRUE(readFile(path).empty());
}

TEST_F(ArchiveTest, BigWritesGoStraightThroughInOrder)
{
    std::vector<std::uint8_t> block(10000, 0xAB);
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << BYTE(1);
        ar.Write(block.data(), static_cast<UINT>(block.size()));
        ar << BYTE(2);
        ar.Close();
        EXPECT_EQ(ar.GetFile(), &file);
    }
    const auto bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 10002u);
    EXPECT_EQ(bytes.front(), 1);
    EXPECT_EQ(bytes[5000], 0xAB);
    EXPECT_EQ(bytes.back(), 2);
}

TEST_F(ArchiveTest, OpenFailuresNameTheCause)
{
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(dir.file("missing.tga").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.ErrorText(), dir.file("missing.tga") + " wurde nicht gefunden.");

    EXPECT_FALSE(file.Open(dir.path().c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_EQ(file.GetFilePath(), dir.path().string());
}

}  // namespace
