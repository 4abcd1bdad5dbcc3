#include "pickers.h"

#include "mediafiles.h"
#include "rememberedchoices.h"
#include "scheduling.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <utility>

namespace {

// A file dialog in which files and folders can be chosen together. Qt's own dialog picks either
// files or folders: in "existing files" mode a selected folder is opened rather than returned. This
// one returns whatever is selected when the user confirms; double-clicking a folder still opens it.
class FilesAndFoldersDialog : public QFileDialog
{
public:
    explicit FilesAndFoldersDialog(const QString &caption)
        : QFileDialog(nullptr, caption, QDir::homePath())
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFiles);
        for (auto *view : findChildren<QAbstractItemView *>(QStringLiteral("listView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (auto *view : findChildren<QAbstractItemView *>(QStringLiteral("treeView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The panel's own button, however pressed (pointer, keyboard, assistive tool), is told
        // apart from Enter in the name field.
        if (auto *box = findChild<QDialogButtonBox *>()) {
            if (QPushButton *open = box->button(QDialogButtonBox::Open))
                connect(open, &QPushButton::pressed, this, [this] { m_byButton = true; });
        }
    }

    void accept() override
    {
        // Enter in the name field on a typed folder opens it, as in any file panel; the panel's
        // own button adds what is selected, a folder too.
        if (!std::exchange(m_byButton, false)) {
            if (const QString typed = typedFolder(); !typed.isEmpty()) {
                setDirectory(typed);
                if (QLineEdit *edit = nameField())
                    edit->clear();
                return;
            }
        }
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty())
            return;
        for (const QString &path : chosen) {
            if (!QFileInfo::exists(path))
                return; // a typed name that is not there: leave the dialog open, as Qt's does
        }
        QDialog::accept();
    }

private:
    bool m_byButton = false;

    QLineEdit *nameField() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

    // The one folder named in the name field; empty otherwise.
    QString typedFolder() const
    {
        QLineEdit *edit = nameField();
        if (!edit)
            return {};
        QString text = edit->text().trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('"')))
            return {}; // nothing typed, or several names chosen in the list
        if (text.startsWith(QLatin1String("~/")) || text == QLatin1String("~"))
            text = QDir::homePath() + text.mid(1);
        const QFileInfo info(QDir(directory()).absoluteFilePath(text));
        return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
    }
};

void showOver(QFileDialog *dialog, QWindow *parent)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (parent) {
        dialog->winId(); // makes the native window so that it can be tied to the parent
        if (QWindow *handle = dialog->windowHandle())
            handle->setTransientParent(parent);
    }
    // Closed, the panel hands the keyboard back to its window (a desktop without a window manager
    // would leave it nowhere).
    QObject::connect(dialog, &QDialog::finished, dialog, [window = QPointer<QWindow>(parent)] {
        if (window)
            window->requestActivate();
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Where each panel's last pick was confirmed is kept between launches.
QString panelKey(Pickers::Panel panel)
{
    return panel == Pickers::Panel::Sources ? QStringLiteral("sources") : QStringLiteral("output");
}

QString lastFolder(Pickers::Panel panel)
{
    return RememberedChoices::panelFolder(panelKey(panel));
}

bool haveWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

QString startFolderAfter(const QString &last)
{
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

// How long a panel waits to learn whether its last folder is still there before it opens in the
// home folder: the answer takes a few milliseconds, unless the folder is on a share that stopped
// answering.
constexpr int startFolderWaitMs = 2000;

// The panel of each kind that is open or about to open: a second call raises it.
QPointer<QFileDialog> &panelOf(Pickers::Panel panel)
{
    static QPointer<QFileDialog> panels[2];
    return panels[panel == Pickers::Panel::Sources ? 0 : 1];
}

bool raiseOpenPanel(Pickers::Panel panel)
{
    QFileDialog *open = panelOf(panel);
    if (!open)
        return false;
    if (open->isVisible()) {
        open->raise();
        open->activateWindow();
    }
    return true;
}

// Shows `dialog` in the panel's start folder. Each panel is made in the home folder: made without
// one, Qt's dialog would look on the main thread whether the folder any panel last showed is still
// there. Whether the last folder is still there is asked on a
// volume thread (a stalled share holds that thread, never the window); the panel opens with the
// answer, or in the home folder when none has come in time.
void showInStartFolder(QFileDialog *dialog, Pickers::Panel panel, QWindow *parent)
{
    panelOf(panel) = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog, [panel] { panelOf(panel) = nullptr; });
    auto shown = std::make_shared<bool>(false);
    const auto place = [dialog, parent = QPointer<QWindow>(parent), shown](const QString &folder) {
        if (std::exchange(*shown, true))
            return;
        dialog->setDirectory(folder);
        showOver(dialog, parent);
    };
    Scheduling::answerOnVolume(dialog, [last = lastFolder(panel)] { return startFolderAfter(last); }, place);
    QTimer::singleShot(startFolderWaitMs, dialog, [place] { place(QDir::homePath()); });
}

} // namespace

namespace Pickers {

QString startFolder(Panel panel)
{
    return startFolderAfter(lastFolder(panel));
}

QStringList sourceFilters()
{
    QStringList patterns;
    for (const QString &ext : MediaFiles::extensions())
        patterns << QStringLiteral("*.") + ext;
    return {QStringLiteral("Видео и звук (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
            QStringLiteral("Все файлы (*)")};
}

void remember(Panel panel, const QString &folder)
{
    RememberedChoices::keepPanelFolder(panelKey(panel), folder);
}

void chooseFilesAndFolders(QWindow *parent, const QString &message, std::function<void(const QList<QUrl> &)> done)
{
    if (!haveWidgets() || raiseOpenPanel(Panel::Sources))
        return;
    auto *dialog = new FilesAndFoldersDialog(message);
    dialog->setObjectName(QStringLiteral("filesAndFoldersDialog"));
    dialog->setNameFilters(sourceFilters());
    // Return in the name field can confirm the panel twice before it closes: its pick is taken once.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, done = std::move(done), taken = false]() mutable {
        if (std::exchange(taken, true))
            return;
        remember(Panel::Sources, dialog->directory().absolutePath());
        // A name typed while the panel shows that same folder comes back twice, under two
        // spellings ("…/media" and "…/media/"): each place once is enough.
        QStringList chosen;
        for (const QString &path : dialog->selectedFiles())
            chosen << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        chosen.removeDuplicates();
        // While a path is typed, the panel selects each folder the text passes through on the way
        // ("/media" on the way to "/media/Films"), and some stay selected: a folder picked beside
        // a place inside it is such a passing selection, not the user's pick.
        const auto passedThrough = [&chosen](const QString &folder) {
            const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
            return std::any_of(chosen.cbegin(), chosen.cend(),
                               [&inside](const QString &other) { return other.startsWith(inside); });
        };
        QList<QUrl> urls;
        for (const QString &path : std::as_const(chosen)) {
            if (!passedThrough(path))
                urls << QUrl::fromLocalFile(path);
        }
        done(urls);
    });
    showInStartFolder(dialog, Panel::Sources, parent);
}

void chooseFolder(QWindow *parent, const QString &message, std::function<void(const QUrl &)> done)
{
    if (!haveWidgets() || raiseOpenPanel(Panel::Output))
        return;
    auto *dialog = new QFileDialog(nullptr, message, QDir::homePath());
    dialog->setObjectName(QStringLiteral("folderDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setOption(QFileDialog::ReadOnly, false); // the "new folder" button stays available
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, done = std::move(done)] {
        const QStringList chosen = dialog->selectedFiles();
        // The next time, the panel opens where the chosen folder is.
        if (!chosen.isEmpty())
            remember(Panel::Output, QFileInfo(chosen.first()).absolutePath());
        done(chosen.isEmpty() ? QUrl() : QUrl::fromLocalFile(chosen.first()));
    });
    showInStartFolder(dialog, Panel::Output, parent);
}

} // namespace Pickers
