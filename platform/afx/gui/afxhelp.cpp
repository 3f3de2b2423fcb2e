#include "afxhelp.h"

#include "afxtext.h"
#include "afxwidgets.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <fstream>

std::string AfxHelpFilePathFor(const std::string& programPath)
{
    namespace fs = std::filesystem;
    const fs::path program(programPath);
    const fs::path beside = program.parent_path() / (program.stem().string() + ".hlp");
    std::error_code error;
    if (fs::exists(beside, error) || program.parent_path().filename() != "bin")
        return beside.string();
    const fs::path shared = program.parent_path().parent_path() / "share" / program.stem() / beside.filename();
    return fs::exists(shared, error) ? shared.string() : beside.string();
}

std::vector<HelpTopic> AfxReadHelpFile(const std::string& path)
{
    std::vector<HelpTopic> topics;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '#')
            continue;
        if (line.size() > 2 && line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string::npos) {
                try {
                    const UINT id = static_cast<UINT>(std::stoul(line.substr(1, close - 1)));
                    const std::size_t title = line.find_first_not_of(' ', close + 1);
                    topics.push_back({id, title == std::string::npos ? "" : line.substr(title), ""});
                    continue;
                } catch (const std::exception&) {
                    // Not a topic line: text.
                }
            }
        }
        if (!topics.empty())
            topics.back().text += line + "\n";
    }
    return topics;
}

const HelpTopic* AfxFindHelpTopic(const std::vector<HelpTopic>& topics, UINT id)
{
    const HelpTopic* contents = nullptr;
    for (const HelpTopic& t : topics) {
        if (t.id == id)
            return &t;
        if (t.id == 0 && !contents)
            contents = &t;
    }
    return contents ? contents : (topics.empty() ? nullptr : &topics.front());
}

namespace {

QString htmlOf(const HelpTopic& topic)
{
    QString html = "<h2>" + AfxQt(topic.title).toHtmlEscaped() + "</h2>";
    for (const QString& paragraph : AfxQt(topic.text).split("\n\n", Qt::SkipEmptyParts))
        html += "<p>" + paragraph.trimmed().toHtmlEscaped().replace("\n", "<br>") + "</p>";
    return html;
}

// Beside the dialog that asked for help, where the screen has room, so that
// both can be read; narrower where neither side has room for all of it. The
// viewer's frame is not known before it is shown: the dialog's stands in.
void placeBeside(QWidget* viewer, const QWidget* dialog)
{
    const QScreen* screen = dialog->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect owner = dialog->frameGeometry();
    const QSize frame = owner.size() - dialog->size();
    const int gap = 8;
    const int right = area.right() - owner.right() - gap;
    const int left = owner.left() - area.left() - gap;
    const int width = std::min(viewer->width() + frame.width(), std::max(right, left));
    if (width > viewer->minimumSizeHint().width())
        viewer->resize(width - frame.width(), viewer->height());
    const int outer = viewer->width() + frame.width();
    const int x = right >= left ? owner.right() + 1 + gap : owner.left() - gap - outer;
    const int height = viewer->height() + frame.height();
    const int y = std::max(area.top(), std::min(owner.top(), area.bottom() + 1 - height));
    viewer->move(std::max(area.left(), std::min(x, area.right() + 1 - outer)), y);
}

}  // namespace

void AfxHelpViewer(const std::string& helpFile, UINT topic)
{
    static QPointer<QDialog> viewer;
    const std::vector<HelpTopic> topics = AfxReadHelpFile(helpFile);
    if (topics.empty()) {
        AfxMessageBox(AfxText::WithName(AfxText::HelpFileMissing, helpFile), MB_ICONEXCLAMATION);
        return;
    }
    if (!viewer) {
        viewer = new QDialog(AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setObjectName("afxHelpViewer");
        auto* layout = new QHBoxLayout(viewer);
        auto* list = new QListWidget(viewer);
        list->setObjectName("afxHelpTopics");
        auto* text = new QTextBrowser(viewer);
        text->setObjectName("afxHelpText");
        layout->addWidget(list, 1);
        layout->addWidget(text, 3);
        viewer->resize(760, 480);
    }
    viewer->setWindowTitle(AfxQt(AfxText::WithName(AfxText::HelpTopicsTitle, AfxGetAppTitle())));
    auto* list = viewer->findChild<QListWidget*>("afxHelpTopics");
    auto* text = viewer->findChild<QTextBrowser*>("afxHelpText");
    list->clear();
    QObject::disconnect(list, nullptr, nullptr, nullptr);
    const HelpTopic* shown = AfxFindHelpTopic(topics, topic);
    for (const HelpTopic& t : topics) {
        auto* item = new QListWidgetItem(AfxQt(t.title), list);
        item->setData(Qt::UserRole, htmlOf(t));
        if (&t == shown)
            list->setCurrentItem(item);
    }
    QObject::connect(list, &QListWidget::currentItemChanged, text, [text](QListWidgetItem* item) {
        if (item)
            text->setHtml(item->data(Qt::UserRole).toString());
    });
    text->setHtml(htmlOf(*shown));
    // Every title shows whole: the list is as wide as its longest entry.
    const int titles = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                       list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(titles);
    viewer->resize(std::max(viewer->width(), titles + 480), viewer->height());
    // Help asked for from a modal dialog answers while that dialog is open:
    // the viewer belongs to the dialog until it goes, then to the main
    // window again.
    QWidget* main = viewer->parentWidget();
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == viewer.data())
        owner = nullptr;
    viewer->winId();
    QWindow* window = viewer->windowHandle();
    if (owner && owner->windowHandle()) {
        window->setTransientParent(owner->windowHandle());
        const auto backToMain = [window = QPointer<QWindow>(window), main]() {
            if (window)
                window->setTransientParent(main ? main->windowHandle() : nullptr);
        };
        QObject::connect(owner, &QObject::destroyed, viewer, backToMain);
        QObject::connect(owner->windowHandle(), &QWindow::visibleChanged, viewer, [backToMain](bool visible) {
            if (!visible)
                backToMain();
        });
    } else if (main) {
        window->setTransientParent(main->windowHandle());
    }
    if (owner)
        placeBeside(viewer, owner);
    viewer->show();
    viewer->raise();
}
