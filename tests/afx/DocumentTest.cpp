#include "TempDir.h"
#include "afxdoc.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A document whose content is the file's bytes, with failures on request.
class ByteDocument : public CDocument {
public:
    void Serialize(CArchive& ar) override
    {
        ++serializeCalls;
        if (ar.IsLoading()) {
            BYTE b;
            while (ar.Read(&b, 1) == 1)
                content.push_back(b);
            if (failLoad)
                AfxThrowArchiveException(CArchiveException::generic);
        } else {
            ar.Write(content.data(), static_cast<UINT>(content.size()));
            if (failStore)
                AfxThrowFileException(CFileException::diskFull);
        }
    }
    void DeleteContents() override
    {
        ++deleteCalls;
        content.clear();
    }

    std::vector<std::uint8_t> content;
    int serializeCalls = 0;
    int deleteCalls = 0;
    bool failLoad = false;
    bool failStore = false;
};

struct DocumentTest : ::testing::Test {
    TempDir dir;
    ScriptedMessageBoxes boxes;
};

TEST_F(DocumentTest, OpenDeletesContentsThenSerializesAndClearsModified)
{
    writeFile(dir.file("a.bin"), {1, 2, 3});
    ByteDocument doc;
    doc.content = {9};
    ASSERT_TRUE(doc.OnOpenDocument(dir.file("a.bin").c_str()));
    EXPECT_EQ(doc.deleteCalls, 1);
    EXPECT_EQ(doc.content, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DocumentTest, AnEmptyFileOpensWithoutSerialize)
{
    writeFile(dir.file("empty.tga"), {});
    ByteDocument doc;
    EXPECT_TRUE(doc.OnOpenDocument(dir.file("empty.tga").c_str()));
    EXPECT_EQ(doc.serializeCalls, 0);
    EXPECT_EQ(doc.deleteCalls, 1);
}

TEST_F(DocumentTest, FailedOpensAreReportedInGerman)
{
    writeFile(dir.file("a.bin"), {1});
    ByteDocument doc;
    doc.failLoad = true;
    EXPECT_FALSE(doc.OnOpenDocument(dir.file("a.bin").c_str()));
    EXPECT_FALSE(doc.OnOpenDocument(dir.file("missing.bin").c_str()));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Das Dokument konnte nicht geöffnet werden.",
                                                       dir.file("missing.bin") + " wurde nicht gefunden."}));
    EXPECT_EQ(boxes.shown[0].icon(), MB_ICONEXCLAMATION);
    EXPECT_TRUE(doc.content.empty()) << "a failed open leaves no half-loaded content";
}

TEST_F(DocumentTest, SaveReplacesTheFileKeepingItsPermissions)
{
    const std::string path = dir.file("a.bin");
    writeFile(path, {7, 7, 7, 7});
    ::chmod(path.c_str(), 0640);
    ByteDocument doc;
    doc.content = {1, 2};
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_EQ(readFile(path), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_FALSE(doc.IsModified());
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.bin"}) << "no temporary file is left";
}

TEST_F(DocumentTest, FailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    const std::string path = dir.file("a.bin");
    writeFile(path, {7, 7});
    ByteDocument doc;
    doc.content = {1, 2, 3};
    doc.failStore = true;
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
    EXPECT_EQ(readFile(path), (std::vector<std::uint8_t>{7, 7}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.bin"});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Der Datenträger ist voll: " + path + " konnte nicht vollständig geschrieben werden.");
}

TEST_F(DocumentTest, SaveWhereNoFileCanBeMadeFailsAndReports)
{
    // A "folder" that is a file: no temporary file can be made beside the
    // target, whoever runs the test.
    writeFile(dir.file("plain"), {7});
    const std::string path = dir.file("plain") + "/a.bin";
    ByteDocument doc;
    doc.content = {1};
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(readFile(dir.file("plain")), std::vector<std::uint8_t>{7});
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{path + " enthält einen ungültigen Pfad."});
}

}  // namespace
