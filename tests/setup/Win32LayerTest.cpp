// The platform layer's own promises: copies that never overwrite, paths that
// never get cut, locations, the registry value, links that stay one entry,
// dialog units, the dialog controls, and the real widgets behind message
// boxes and dialogs.
#include "InstallSandbox.h"

#include "windialogs.h"
#include "winfiles.h"
#include "winlink.h"
#include "winqt.h"
#include "winregistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cstring>

namespace {

TEST(Win32CopyFile, NeverReplacesAnExistingFile)
{
    TempDir dir;
    writeText(dir.file("a"), "new");
    writeText(dir.file("b"), "old");
    EXPECT_FALSE(CopyFileA(dir.file("a").c_str(), dir.file("b").c_str(), TRUE));
    EXPECT_EQ(readText(dir.file("b")), "old");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a", "b"}));  // no copy left behind

    EXPECT_TRUE(CopyFileA(dir.file("a").c_str(), dir.file("b").c_str(), FALSE));
    EXPECT_EQ(readText(dir.file("b")), "new");
}

TEST(Win32CopyFile, CopiesContentAndModeOrFails)
{
    TempDir dir;
    std::string big(200000, 'x');
    big[12345] = 'y';
    writeText(dir.file("prog"), big);
    chmod(dir.file("prog").c_str(), 0750);
    ASSERT_TRUE(CopyFileA(dir.file("prog").c_str(), dir.file("copy").c_str(), TRUE));
    EXPECT_EQ(readText(dir.file("copy")), big);
    struct stat st {};
    stat(dir.file("copy").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    fs::create_directory(dir.path() / "folder");
    EXPECT_FALSE(CopyFileA(dir.file("missing").c_str(), dir.file("x").c_str(), TRUE));
    EXPECT_FALSE(CopyFileA(dir.file("folder").c_str(), dir.file("y").c_str(), TRUE));
    EXPECT_FALSE(CopyFileA(dir.file("prog").c_str(), dir.file("nowhere/z").c_str(), TRUE));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"prog", "copy", "folder"}));
}

TEST(Win32PathJoin, RefusesWhatDoesNotFitInsteadOfCutting)
{
    const std::string dir(200, 'd');
    struct Case {
        std::size_t nameLength;
        bool fits;
    } cases[] = {{58, true}, {59, false}, {0, true}};  // 200 + 1 + 58 + terminator = 260
    for (const Case& c : cases) {
        char buffer[MAX_PATH];
        std::memset(buffer, 'x', sizeof buffer);
        const std::string name(c.nameLength, 'n');
        EXPECT_EQ(PathJoinA(buffer, MAX_PATH, dir.c_str(), name.c_str()), c.fits ? TRUE : FALSE) << c.nameLength;
        EXPECT_EQ(std::string(buffer), c.fits ? dir + "/" + name : "") << c.nameLength;
    }
}

TEST(Win32Locations, DefaultsFollowTheBaseDirectoryConventions)
{
    InstallSandbox box;
    const std::string home = box.home().string();
    EXPECT_EQ(Win32GetLocation(Win32Location::SystemDirectory), home + "/.local/lib");
    EXPECT_EQ(Win32GetLocation(Win32Location::WindowsDirectory), home + "/.config");
    EXPECT_EQ(Win32GetLocation(Win32Location::UserRoot), home);
    EXPECT_EQ(Win32GetLocation(Win32Location::Programs), home + "/.local/share/applications");
    EXPECT_EQ(Win32GetLocation(Win32Location::MergedMenus), home + "/.config/menus/applications-merged");
    EXPECT_EQ(Win32GetLocation(Win32Location::DirectoryEntries), home + "/.local/share/desktop-directories");
    char buffer[MAX_PATH];
    EXPECT_GT(GetSystemDirectoryA(buffer, MAX_PATH), 0u);
    EXPECT_TRUE(namesIn(home).empty());  // asking makes nothing

    // A folder is made when a file is put into it, and only then.
    EXPECT_FALSE(CopyFileA((home + "/fehlt").c_str(), (box.systemDir() / "Ctl3d32.dll").c_str(), TRUE));
    EXPECT_FALSE(fs::exists(box.systemDir()));
    writeText(home + "/Ctl3d32.dll", "x");
    EXPECT_TRUE(CopyFileA((home + "/Ctl3d32.dll").c_str(), (box.systemDir() / "Ctl3d32.dll").c_str(), TRUE));
    EXPECT_TRUE(fs::is_regular_file(box.systemDir() / "Ctl3d32.dll"));
    EXPECT_TRUE(CreateDirectoryA(box.startMenu().c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(box.startMenu()));
    // Any other missing folder stays missing.
    EXPECT_FALSE(CreateDirectoryA((home + "/a/b").c_str(), nullptr));
    EXPECT_FALSE(fs::exists(home + "/a"));

    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    EXPECT_EQ(Win32GetLocation(Win32Location::Programs), home + "/data/applications");
    EXPECT_EQ(Win32GetLocation(Win32Location::WindowsDirectory), home + "/.config");

    Win32OverrideLocation(Win32Location::SystemDirectory, home + "/sys/");
    EXPECT_EQ(Win32GetLocation(Win32Location::SystemDirectory), home + "/sys");
    Win32FailLocation(Win32Location::SystemDirectory);
    EXPECT_EQ(GetSystemDirectoryA(buffer, MAX_PATH), 0u);
}

TEST(Win32Locations, DirectoryThatDoesNotFitReportsTheSizeNeeded)
{
    InstallSandbox box;
    const std::string windows = box.home().string() + "/.config";
    char small[8] = "xxxxxxx";
    EXPECT_EQ(GetWindowsDirectoryA(small, sizeof small), windows.size() + 1);
    EXPECT_EQ(small[0], '\0');
    char buffer[MAX_PATH];
    EXPECT_EQ(GetWindowsDirectoryA(buffer, MAX_PATH), windows.size());
    EXPECT_EQ(std::string(buffer), windows);
}

TEST(Win32Locations, DriveRootIsTheUserRootForPathsInsideIt)
{
    InstallSandbox box;
    const std::string home = box.home().string();
    const struct {
        std::string path;
        std::string root;
    } cases[] = {
        {home + "/.config", home + "/"},
        {home, home + "/"},
        {home + "x/other", "/"},
        {"/etc", "/"},
        // The Windows directory is the user's wherever it is set.
        {"/srv/config/user", home + "/"},
        {"/srv/config/user/sub", home + "/"},
        {"/srv/config/username", "/"},
    };
    setenv("XDG_CONFIG_HOME", "/srv/config/user", 1);
    for (const auto& c : cases) {
        char root[MAX_PATH];
        EXPECT_EQ(GetDriveRootA(c.path.c_str(), root, MAX_PATH), c.root.size()) << c.path;
        EXPECT_EQ(std::string(root), c.root) << c.path;
    }
}

TEST(Win32Registry, YieldsOnlyTheProgramsValueOfTheShellFoldersKey)
{
    InstallSandbox box;
    constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Other", 0, KEY_QUERY_VALUE, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);

    char value[MAX_PATH];
    DWORD size = sizeof value;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Programs", nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(value), box.programsDir().string());
    EXPECT_EQ(size, box.programsDir().string().size() + 1);
    EXPECT_EQ(type, REG_SZ);

    char small[4];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "Programs", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "Desktop", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(Win32ShellLink, AnyTargetPathStaysOneQuotedArgument)
{
    TempDir dir;
    // Quotes, shell characters and a field code.
    const fs::path folder = dir.path() / "a \"b\" $HOME `x` 50% \\ c=evil";
    fs::create_directories(folder);
    const std::string program = (folder / "Morvane.exe").string();
    writeText(program, "#!/bin/sh\n");
    chmod(program.c_str(), 0755);

    ShellLink link;
    ASSERT_EQ(link.SetPath(program.c_str()), S_OK);
    ASSERT_EQ(link.SetDescription("Zeile\nzwei"), S_OK);
    ASSERT_EQ(link.SetWorkingDirectory(folder.c_str()), S_OK);
    ASSERT_EQ(link.Save(dir.file("Morvane.LNK").c_str()), S_OK);
    // Each argument stays one as well; none may break the entry's line.
    const std::string helpFile = (folder / "Morvane.hlp").string();
    ASSERT_EQ(link.SetArguments({"--hilfe", helpFile}), S_OK);
    ASSERT_EQ(link.Save(dir.file("Hilfe.LNK").c_str()), S_OK);
    EXPECT_EQ(execArguments(readDesktopEntry(dir.file("Hilfe.desktop"))["Exec"]),
              (std::vector<std::string>{program, "--hilfe", helpFile}));
    EXPECT_EQ(link.SetArguments({"--hilfe", "a\nb"}), E_INVALIDARG);
    fs::remove(dir.file("Hilfe.desktop"));

    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Morvane.desktop", folder.filename().string()}));
    const std::string text = readText(dir.file("Morvane.desktop"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
    auto entry = readDesktopEntry(dir.file("Morvane.desktop"));
    EXPECT_EQ(unquoteExec(entry["Exec"]), program);
    EXPECT_EQ(entry["Path"], folder.string());
    EXPECT_EQ(entry["Comment"], "Zeile\nzwei");
    EXPECT_EQ(entry["Name"], "Morvane");
    EXPECT_EQ(entry.size(), 5u);
}

TEST(Win32ShellLink, DeletingTheLinkDeletesItsEntryAndNothingElse)
{
    TempDir dir;
    writeText(dir.file("Morvane.desktop"), "link");
    writeText(dir.file("Notiz.desktop"), "not a link's");
    EXPECT_FALSE(DeleteFileA(dir.file("Notiz").c_str()));       // no link name
    EXPECT_FALSE(DeleteFileA(dir.file("Hilfe.LNK").c_str()));   // no such link
    EXPECT_TRUE(DeleteFileA(dir.file("Morvane.lnk").c_str()));  // any case, as the platform's names
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Notiz.desktop"}));
}

// Dialog templates of this test.
// clang-format off
constexpr DialogItem kItems[] = {
    {.itemClass = DialogItemClass::Button, .text = "OK", .id = IDOK, .x = 45, .y = 185, .cx = 50, .cy = 14,
     .style = BS_DEFPUSHBUTTON},
    {.itemClass = DialogItemClass::Edit, .text = "", .id = 1000, .x = 25, .y = 40, .cx = 130, .cy = 14,
     .style = ES_AUTOHSCROLL | WS_BORDER},
};
// clang-format on
constexpr int kFrame = 1100, kTick = 1101, kTrack = 1102, kRight = 1103, kLeft = 1104, kPicture = 1105;
// clang-format off
constexpr DialogItem kControlItems[] = {
    {.itemClass = DialogItemClass::Button, .text = "Rahmen", .id = kFrame, .x = 5, .y = 5, .cx = 150, .cy = 90,
     .style = BS_GROUPBOX},
    {.itemClass = DialogItemClass::Button, .text = "Haken", .id = kTick, .x = 10, .y = 15, .cx = 60, .cy = 10,
     .style = BS_AUTOCHECKBOX | WS_TABSTOP},
    {.itemClass = DialogItemClass::TrackBar, .text = "", .id = kTrack, .x = 120, .y = 10, .cx = 14, .cy = 77,
     .style = TBS_VERT | TBS_LEFT | WS_TABSTOP},
    {.itemClass = DialogItemClass::Static, .text = "rechts\nzwei", .id = kRight, .x = 10, .y = 30, .cx = 80, .cy = 17,
     .style = SS_RIGHT},
    {.itemClass = DialogItemClass::Static, .text = "rechts\nzwei", .id = kLeft, .x = 10, .y = 50, .cx = 80, .cy = 17,
     .style = SS_LEFT},
    {.itemClass = DialogItemClass::Static, .text = "", .id = kPicture, .x = 10, .y = 70, .cx = 5, .cy = 5,
     .style = SS_BITMAP, .bitmapId = 5},
    {.itemClass = DialogItemClass::Button, .text = "OK", .id = IDOK, .x = 100, .y = 100, .cx = 50, .cy = 14,
     .style = BS_DEFPUSHBUTTON},
};
// clang-format on
// clang-format off
constexpr DialogTemplate kDialogs[] = {
    {.id = 7, .caption = "Probe", .cx = 240, .cy = 202, .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME, .items = kItems},
    {.id = 8, .caption = "Steuerelemente", .cx = 160, .cy = 120, .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME,
     .items = kControlItems},
};
// clang-format on
QImage probeBitmap()
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}
constexpr BitmapResource kBitmaps[] = {{.id = 5, .draw = probeBitmap}};
const HINSTANCE__ kModule = {.version = {}, .dialogs = kDialogs, .icons = {}, .bitmaps = kBitmaps};

INT_PTR probeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM param)
{
    static char* typed = nullptr;
    if (message == WM_INITDIALOG) {
        typed = reinterpret_cast<char*>(param);
        SendDlgItemMessageA(dialog, 1000, EM_LIMITTEXT, 5, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        if (typed)
            GetDlgItemTextA(dialog, 1000, typed, 16);
        EndDialog(dialog, 42);
        return TRUE;
    }
    return FALSE;
}

TEST(Win32Dialog, DialogUnitsComeFromTheDialogFont)
{
    HWND dialog = CreateDialogParamA(&kModule, MAKEINTRESOURCEA(7), nullptr, probeDlgProc, 0);
    ASSERT_NE(dialog, nullptr);
    QWidget* widget = Win32WidgetOf(dialog);
    ASSERT_NE(widget, nullptr);

    QFont font("MS Sans Serif", 8);
    font.setStyleHint(QFont::SansSerif);
    const QFontMetrics metrics(font);
    const int averageWidth = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
                              1) /
                             2;
    const int height = metrics.height();
    auto horizontal = [&](int units) { return (units * averageWidth + 2) / 4; };
    auto vertical = [&](int units) { return (units * height + 4) / 8; };

    EXPECT_EQ(widget->size(), QSize(horizontal(240), vertical(202)));
    const auto* ok = widget->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(),
              QRect(horizontal(45), vertical(185), horizontal(95) - horizontal(45), vertical(199) - vertical(185)));
    EXPECT_TRUE(ok->isDefault());

    RECT rect{25, 40, 155, 54};
    ASSERT_TRUE(MapDialogRect(dialog, &rect));
    EXPECT_EQ(widget->findChild<QLineEdit*>()->geometry(),
              QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_FALSE(IsWindow(dialog));
}

TEST(Win32Dialog, ScriptTypesWithinTheLimitAndPresses)
{
    ModalScript script;
    script.dialogAnswers.push_back({IDOK, {{1000, "abcdefgh"}}});
    char typed[16] = "";
    EXPECT_EQ(DialogBoxParamA(&kModule, MAKEINTRESOURCEA(7), nullptr, probeDlgProc, reinterpret_cast<LPARAM>(typed)),
              42);
    EXPECT_STREQ(typed, "abcde");
    ASSERT_EQ(script.dialogs.size(), 1u);
    EXPECT_EQ(script.dialogs[0].caption, "Probe");
    EXPECT_TRUE(script.dialogs[0].destroyed);

    // Without an answer the dialog is refused rather than left waiting.
    EXPECT_EQ(DialogBoxParamA(&kModule, MAKEINTRESOURCEA(7), nullptr, probeDlgProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(&kModule, MAKEINTRESOURCEA(99), nullptr, probeDlgProc, 0), -1);
}

TEST(Win32Dialog, RealDialogTakesTypingUpToTheLimit)
{
    char typed[16] = "";
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>();
        for (QChar c : QStringLiteral("xyzäöü")) {  // six characters, nine bytes
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
        dialog->findChild<QPushButton*>()->click();
    });
    EXPECT_EQ(DialogBoxParamA(&kModule, MAKEINTRESOURCEA(7), nullptr, probeDlgProc, reinterpret_cast<LPARAM>(typed)),
              42);
    EXPECT_STREQ(typed, "xyzä");  // "ö" would make seven bytes
}

// What the controls dialog's procedure saw: the commands in order, and the
// check box and trackbar as they were at OK.
struct ControlsSeen {
    std::vector<std::pair<int, int>> commands;
    LRESULT checked = -1;
    LRESULT position = -1;
};

INT_PTR controlsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM param)
{
    static ControlsSeen* seen = nullptr;
    if (message == WM_INITDIALOG) {
        seen = reinterpret_cast<ControlsSeen*>(param);
        SendDlgItemMessageA(dialog, kTrack, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
        SendDlgItemMessageA(dialog, kTrack, TBM_SETPOS, TRUE, 20);
        return TRUE;
    }
    if (message != WM_COMMAND || !seen)
        return FALSE;
    seen->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    if (LOWORD(wParam) == IDOK) {
        seen->checked = SendDlgItemMessageA(dialog, kTick, BM_GETCHECK, 0, 0);
        seen->position = SendDlgItemMessageA(dialog, kTrack, TBM_GETPOS, 0, 0);
        EndDialog(dialog, IDOK);
    }
    return TRUE;
}

using Commands = std::vector<std::pair<int, int>>;

TEST(Win32Dialog, TrackBarStaysInItsRangeWithTheMinimumAtTheTop)
{
    ControlsSeen seen;
    HWND dialog = CreateDialogParamA(&kModule, MAKEINTRESOURCEA(8), nullptr, controlsDlgProc,
                                     reinterpret_cast<LPARAM>(&seen));
    ASSERT_NE(dialog, nullptr);
    auto position = [&] { return SendDlgItemMessageA(dialog, kTrack, TBM_GETPOS, 0, 0); };
    EXPECT_EQ(position(), 20);
    const struct {
        LPARAM set;
        LRESULT got;
    } cases[] = {{150, 100}, {-5, 0}, {37, 37}};
    for (const auto& c : cases) {
        SendDlgItemMessageA(dialog, kTrack, TBM_SETPOS, TRUE, c.set);
        EXPECT_EQ(position(), c.got) << c.set;
    }
    SendDlgItemMessageA(dialog, kTrack, TBM_SETRANGE, TRUE, MAKELPARAM(40, 60));
    EXPECT_EQ(position(), 40) << "a new range takes the thumb along";

    auto* slider = qobject_cast<QSlider*>(Win32WidgetOf(GetDlgItem(dialog, kTrack)));
    ASSERT_NE(slider, nullptr);
    SendDlgItemMessageA(dialog, kTrack, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendDlgItemMessageA(dialog, kTrack, TBM_SETPOS, TRUE, 50);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(slider, &down);
    EXPECT_EQ(position(), 51) << "down goes towards the maximum";
    const QPointF top(slider->width() / 2.0, 2);
    QMouseEvent press(QEvent::MouseButtonPress, top, slider->mapToGlobal(top), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(slider, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, top, slider->mapToGlobal(top), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(slider, &release);
    EXPECT_LT(position(), 51) << "a click at the top goes towards the minimum";
    EXPECT_TRUE(seen.commands.empty());
    EXPECT_TRUE(DestroyWindow(dialog));
}

TEST(Win32Dialog, CheckBoxTogglesOnAClickAndTellsTheDialog)
{
    ControlsSeen seen;
    HWND dialog = CreateDialogParamA(&kModule, MAKEINTRESOURCEA(8), nullptr, controlsDlgProc,
                                     reinterpret_cast<LPARAM>(&seen));
    ASSERT_NE(dialog, nullptr);
    auto checked = [&] { return SendDlgItemMessageA(dialog, kTick, BM_GETCHECK, 0, 0); };
    EXPECT_EQ(checked(), BST_UNCHECKED);
    auto* box = qobject_cast<QAbstractButton*>(Win32WidgetOf(GetDlgItem(dialog, kTick)));
    ASSERT_NE(box, nullptr);
    box->click();
    EXPECT_EQ(checked(), BST_CHECKED);
    EXPECT_EQ(seen.commands, (Commands{{kTick, BN_CLICKED}}));
    // Set by the program: no notification.
    SendDlgItemMessageA(dialog, kTick, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(checked(), BST_UNCHECKED);
    EXPECT_EQ(seen.commands.size(), 1u);
    EXPECT_TRUE(DestroyWindow(dialog));
}

TEST(Win32Dialog, ScriptSeesAndWorksCheckBoxesAndTrackBars)
{
    ModalScript script;
    script.dialogAnswers.push_back({.button = IDOK, .checked = {{kTick, BST_CHECKED}}, .moved = {{kTrack, 0}}});
    script.dialogAnswers.push_back({.button = IDOK, .checked = {{kTick, BST_UNCHECKED}}});  // already so
    ControlsSeen first;
    EXPECT_EQ(
        DialogBoxParamA(&kModule, MAKEINTRESOURCEA(8), nullptr, controlsDlgProc, reinterpret_cast<LPARAM>(&first)),
        IDOK);
    EXPECT_EQ(first.checked, BST_CHECKED);
    EXPECT_EQ(first.position, 0);
    EXPECT_EQ(first.commands, (Commands{{kTick, BN_CLICKED}, {IDOK, BN_CLICKED}}));
    ControlsSeen second;
    EXPECT_EQ(
        DialogBoxParamA(&kModule, MAKEINTRESOURCEA(8), nullptr, controlsDlgProc, reinterpret_cast<LPARAM>(&second)),
        IDOK);
    EXPECT_EQ(second.commands, (Commands{{IDOK, BN_CLICKED}}));
    EXPECT_EQ(second.position, 20);

    ASSERT_EQ(script.dialogs.size(), 2u);
    const ShownDialog& shown = script.dialogs[0];
    ASSERT_TRUE(shown.control(kTick) && shown.control(kTrack) && shown.control(kPicture));
    EXPECT_EQ(shown.control(kTick)->checked, BST_UNCHECKED) << "as after initialisation";
    EXPECT_EQ(shown.control(kTrack)->position, 20);
    EXPECT_EQ(shown.texts(kFrame), std::vector<std::string>{"Rahmen"});
    EXPECT_EQ(shown.texts(kTick), std::vector<std::string>{"Haken"});
    EXPECT_EQ(shown.texts(kRight), std::vector<std::string>{"rechts\nzwei"});
    // A picture takes its bitmap's size.
    const RECT picture = shown.control(kPicture)->rect;
    EXPECT_EQ(picture.right - picture.left, 20);
    EXPECT_EQ(picture.bottom - picture.top, 10);
}

TEST(Win32Dialog, RightAlignedStaticKeepsBothLinesAtTheRight)
{
    HWND dialog = CreateDialogParamA(&kModule, MAKEINTRESOURCEA(8), nullptr, controlsDlgProc, 0);
    ASSERT_NE(dialog, nullptr);
    // The box around the pixels that differ from the background.
    auto ink = [&](int id) {
        const QImage image = Win32WidgetOf(GetDlgItem(dialog, id))->grab().toImage();
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect right = ink(kRight);
    const QRect left = ink(kLeft);
    ASSERT_FALSE(right.isEmpty());
    ASSERT_FALSE(left.isEmpty());
    EXPECT_GT(right.left(), left.left() + 20);
    EXPECT_GT(right.right(), left.right() + 20);
    const int lineHeight = QFontMetrics(Win32WidgetOf(GetDlgItem(dialog, kRight))->font()).height();
    EXPECT_GT(right.height(), lineHeight) << "two lines";
    EXPECT_TRUE(DestroyWindow(dialog));
}

TEST(Win32MessageBox, RealBoxHasGermanButtonsAndAnswersWithThePressedOne)
{
    struct Case {
        UINT style;
        const char* press;
        int result;
        QMessageBox::Icon icon;
    } cases[] = {
        {MB_OKCANCEL | MB_ICONQUESTION, "Abbrechen", IDCANCEL, QMessageBox::Question},
        {MB_OKCANCEL | MB_ICONQUESTION, "OK", IDOK, QMessageBox::Question},
        {MB_OK | MB_ICONWARNING, "OK", IDOK, QMessageBox::Warning},
        {MB_YESNO | MB_ICONINFORMATION, "&Nein", IDNO, QMessageBox::Information},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        QStringList shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            text = box->text();
            for (QAbstractButton* button : box->buttons())
                shown << button->text();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QString::fromUtf8(c.press))
                    button->click();
        });
        EXPECT_EQ(MessageBoxA(nullptr, "<b>Text</b>", "Titel", c.style), c.result);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.press)));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text.toStdString(), "<b>Text</b>");
    }
}

TEST(Win32MessageBox, ABoxWithoutCaptionIsCaptionedError)
{
    ModalScript script;
    MessageBoxA(nullptr, "Text", nullptr, MB_OK);
    MessageBoxA(nullptr, "Text", "Setup", MB_OK);
    ASSERT_EQ(script.messageBoxes.size(), 2u);
    EXPECT_EQ(script.messageBoxes[0].caption, "Fehler");
    EXPECT_EQ(script.messageBoxes[1].caption, "Setup");
}

}  // namespace

// A line break, carriage return or tab in a path would start a key or a name
// of its own: every file function and the link refuse it, and make nothing.
TEST(Win32Files, PathsWithControlCharactersAreRefused)
{
    TempDir dir;
    const std::string program = dir.file("Morvane.exe");
    writeText(program, "#!/bin/sh\n");
    chmod(program.c_str(), 0755);
    for (const std::string bad : {"\n", "\r", "\t", "\x7f", "\x01"}) {
        SCOPED_TRACE(static_cast<int>(bad[0]));
        const std::string path = dir.file("Ziel" + bad + "Morvane");
        EXPECT_FALSE(CreateDirectoryA(path.c_str(), nullptr));
        EXPECT_FALSE(CopyFileA(program.c_str(), path.c_str(), TRUE));
        EXPECT_EQ(FindFirstFileA(path.c_str(), nullptr), INVALID_HANDLE_VALUE);
        ShellLink link;
        EXPECT_EQ(link.SetPath(path.c_str()), E_INVALIDARG);
        EXPECT_EQ(link.SetWorkingDirectory(path.c_str()), E_INVALIDARG);
        ASSERT_EQ(link.SetPath(program.c_str()), S_OK);
        EXPECT_EQ(link.Save((path + ".LNK").c_str()), E_INVALIDARG);
    }
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Morvane.exe"}));
}
