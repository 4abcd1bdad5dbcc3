#include "pickers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QWindow>

#include <utility>

namespace {

// A file dialog in which files and folders can be chosen together. Qt's own dialog picks either
// files or folders: in "existing files" mode a selected folder is opened rather than returned. This
// one returns whatever is selected when the user confirms; double-clicking a folder still opens it.
class FilesAndFoldersDialog : public QFileDialog
{
public:
    explicit FilesAndFoldersDialog(const QString &caption)
        : QFileDialog(nullptr, caption)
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

// Where each panel opened its last confirmed pick, for this run of the program.
QString &lastFolder(Pickers::Panel panel)
{
    static QString folders[2];
    return folders[panel == Pickers::Panel::Sources ? 0 : 1];
}

bool haveWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

namespace Pickers {

QString startFolder(Panel panel)
{
    const QString &last = lastFolder(panel);
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

void remember(Panel panel, const QString &folder)
{
    lastFolder(panel) = folder;
}

void chooseFilesAndFolders(QWindow *parent, const QString &message, std::function<void(const QList<QUrl> &)> done)
{
    if (!haveWidgets())
        return;
    auto *dialog = new FilesAndFoldersDialog(message);
    dialog->setObjectName(QStringLiteral("filesAndFoldersDialog"));
    dialog->setDirectory(startFolder(Panel::Sources));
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
    showOver(dialog, parent);
}

void chooseFolder(QWindow *parent, const QString &message, std::function<void(const QUrl &)> done)
{
    if (!haveWidgets())
        return;
    auto *dialog = new QFileDialog(nullptr, message);
    dialog->setObjectName(QStringLiteral("folderDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setOption(QFileDialog::ReadOnly, false); // the "new folder" button stays available
    dialog->setDirectory(startFolder(Panel::Output));
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, done = std::move(done)] {
        const QStringList chosen = dialog->selectedFiles();
        // The next time, the panel opens where the chosen folder is.
        if (!chosen.isEmpty())
            remember(Panel::Output, QFileInfo(chosen.first()).absolutePath());
        done(chosen.isEmpty() ? QUrl() : QUrl::fromLocalFile(chosen.first()));
    });
    showOver(dialog, parent);
}

} // namespace Pickers
