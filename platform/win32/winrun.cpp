#include "winqt.h"
#include "winresource.h"
#include "wintexts.h"

#include <QApplication>

#include <string>

int Win32Run(int argc, char** argv, HINSTANCE instance, WINMAIN winMain)
{
    QApplication app(argc, argv);
    Win32Text::InstallGermanTranslations();
    if (instance) {
        const VersionInfo& v = instance->version;
        QCoreApplication::setApplicationName(QString::fromUtf8(v.internalName));
        QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                                    .arg(v.productVersion[0])
                                                    .arg(v.productVersion[1])
                                                    .arg(v.productVersion[2])
                                                    .arg(v.productVersion[3]));
    }
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return winMain(instance, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
