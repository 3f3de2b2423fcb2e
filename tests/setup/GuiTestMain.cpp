// GoogleTest entry for the window tests: a Qt application around the run,
// none while the tests are only being listed.
#include <QApplication>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <string>

// For the installation tests' sandbox (InstallSandbox.h), which stays clear
// of Qt's keywords.
std::string sha256Of(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
