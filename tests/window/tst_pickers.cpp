/*
 * Tests the two Pickers panels by letting each one open through the event loop, finding the
 * visible QFileDialog by object name, driving its list view, name field and buttons, and checking
 * what reaches the callback. All slots share the folder tree in m_dir and also the start folder
 * that Pickers keeps between panels, so the order of the slots matters. cancelChoosesNothing
 * expects the folder confirmed in filesAndFoldersTogether, and oneFolderWithNewFoldersAllowed
 * checks both panels' start folders after the earlier slots have run. Every wait uses a QTRY_
 * macro because the panels open, load folders and close asynchronously.
 */
#include "pickers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

// The open panels: files and folders chosen together; one folder for the output.
class TestPickers : public QObject
{
    Q_OBJECT

private:
    // Shared tree: "Season 1" holding "Ep 1.mkv", plus "Film.mp4" and "notes.txt"; later slots add
    // "Converted" and "Typed/Inner". It lives as long as the test object, so a folder made by one
    // slot is still there for the next.
    QTemporaryDir m_dir;

    // Returns the visible top-level file dialog with this object name, or null. Slots poll it to
    // wait for a panel to appear and also to confirm that it has closed; because of the isVisible
    // check, a dialog that is hidden but not yet deleted counts as closed.
    static QFileDialog *openDialog(const QString &name)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->objectName() == name
                && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Selects `paths` in the dialog's list, as a user's ctrl-clicks would.
    static void select(QFileDialog *dialog, const QStringList &paths)
    {
        // The model and the list view named "listView" exist only when the panel is a Qt widget
        // dialog. QVERIFY in this void helper records the failure and returns from the helper
        // only.
        auto *model = dialog->findChild<QFileSystemModel *>();
        QVERIFY(model);
        auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        QVERIFY(view);
        // The model fills a folder's rows in the background after setDirectory. Waiting until the
        // shown folder has at least as many rows as there are paths keeps model->index(path) from
        // coming back invalid; for example, selecting "Season 1" and "Film.mp4" waits for 2 rows.
        QTRY_VERIFY(model->rowCount(model->index(dialog->directory().absolutePath())) >= paths.size());
        // Clearing first makes the selection exactly `paths`, not `paths` added to whatever the
        // panel had preselected.
        view->selectionModel()->clearSelection();
        for (const QString &path : paths) {
            const QModelIndex index = model->index(path);
            QVERIFY2(index.isValid(), qPrintable(path));
            // Rows selects the whole row across every column, as a click in the list does.
            view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Null when the panel has no button box or no such button. Slots that click the result
    // directly rely on the button being there.
    static QPushButton *button(QFileDialog *dialog, QDialogButtonBox::StandardButton which)
    {
        auto *box = dialog->findChild<QDialogButtonBox *>();
        return box ? box->button(which) : nullptr;
    }

private slots:
    // Runs once before every other slot. Each file is created empty by opening it for writing and
    // is closed when its QFile is destroyed at the end of the loop pass.
    void initTestCase()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("Season 1"));
        for (const char *name : {"Season 1/Ep 1.mkv", "Film.mp4", "notes.txt"}) {
            QFile file(m_dir.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void filesAndFoldersTogether()
    {
        // Stays empty until the callback runs, so has_value tells whether the panel reported a
        // choice at all.
        std::optional<QList<QUrl>> chosen;
        Pickers::chooseFilesAndFolders(nullptr, QStringLiteral("Выберите видеофайлы или папку"),
                                       [&](const QList<QUrl> &urls) { chosen = urls; });
        QFileDialog *dialog = nullptr;
        // The extra parentheses let the assignment serve as the condition; the macro retries until
        // the panel shows and then leaves it in dialog.
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("filesAndFoldersDialog"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Выберите видеофайлы или папку"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        // The first panel opens in the home folder, whatever the working folder is.
        QCOMPARE(dialog->directory().absolutePath(), QDir::homePath());
        dialog->setDirectory(m_dir.path());

        // A folder and a file selected together in an ExistingFiles panel is the case this panel
        // is for; the Open button must stay enabled with both selected and must hand both back.
        select(dialog, {m_dir.filePath(QStringLiteral("Season 1")), m_dir.filePath(QStringLiteral("Film.mp4"))});
        QPushButton *open = button(dialog, QDialogButtonBox::Open);
        QVERIFY(open);
        QVERIFY(open->isEnabled());
        open->click();

        QTRY_VERIFY(chosen.has_value());
        QList<QUrl> urls = *chosen;
        // Both lists are sorted before comparing, so the order in which the callback lists the
        // URLs is not checked.
        std::sort(urls.begin(), urls.end());
        QList<QUrl> expected = {QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Film.mp4"))),
                                QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Season 1")))};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(urls, expected);
        // Confirming must also close the panel, not only report the choice.
        QTRY_VERIFY(!openDialog(QStringLiteral("filesAndFoldersDialog")));
    }

    void cancelChoosesNothing()
    {
        // Either callback sets it, so it stays false only if neither panel reports anything when
        // cancelled.
        bool called = false;
        Pickers::chooseFilesAndFolders(nullptr, QStringLiteral("x"), [&](const QList<QUrl> &) { called = true; });
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("filesAndFoldersDialog"))));
        // Then where the last confirmed pick was.
        QCOMPARE(dialog->directory().absolutePath(), QDir(m_dir.path()).absolutePath());
        // The panel opens in m_dir only because filesAndFoldersTogether confirmed a pick there,
        // which makes this slot depend on running after that one.
        dialog->setDirectory(m_dir.path());
        select(dialog, {m_dir.filePath(QStringLiteral("Film.mp4"))});
        button(dialog, QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("filesAndFoldersDialog")));
        // The dialog closing does not show that every queued event has been handled, so pending
        // events are run before checking that no callback came.
        QCoreApplication::processEvents();
        QVERIFY(!called);

        Pickers::chooseFolder(nullptr, QStringLiteral("y"), [&](const QUrl &) { called = true; });
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("folderDialog"))));
        // The folder panel keeps its own start folder: the Sources pick in m_dir did not move it,
        // so it still opens at home.
        QCOMPARE(dialog->directory().absolutePath(), QDir::homePath());
        button(dialog, QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("folderDialog")));
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }

    void oneFolderWithNewFoldersAllowed()
    {
        std::optional<QUrl> chosen;
        Pickers::chooseFolder(nullptr, QStringLiteral("Куда складывать готовые файлы"),
                              [&](const QUrl &url) { chosen = url; });
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("folderDialog"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Куда складывать готовые файлы"));
        // Directory mode: the panel returns one folder.
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        // The new-folder tool button must be present and enabled, so an output folder can be made
        // from inside the panel.
        auto *newFolder = dialog->findChild<QToolButton *>(QStringLiteral("newFolderButton"));
        QVERIFY(newFolder);
        QVERIFY(newFolder->isEnabled());

        // A folder made for the purpose (as the new-folder button would) and chosen.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Converted")));
        // Called after the mkpath so that the model lists "Converted"; select then waits for that
        // row to load.
        dialog->setDirectory(m_dir.path());
        select(dialog, {m_dir.filePath(QStringLiteral("Converted"))});
        button(dialog, QDialogButtonBox::Open)->click();
        QTRY_VERIFY(chosen.has_value());
        QCOMPARE(*chosen, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Converted"))));
        // A cancelled panel changed nothing; the confirmed one moves the next start there.
        QCOMPARE(Pickers::startFolder(Pickers::Panel::Output), QDir(m_dir.path()).absolutePath());
        // The start folder becomes the folder the pick was made in, not the chosen folder: picking
        // m_dir/Converted moves Output to m_dir. Sources stays at m_dir from the first slot
        // because the cancelled panel in between changed nothing.
        QCOMPARE(Pickers::startFolder(Pickers::Panel::Sources), QDir(m_dir.path()).absolutePath());
    }

    // A path typed into the name field, key by key from another folder: the folders the text
    // passes through on the way are not picked with it.
    void typedPathPicksOnlyItsEnd()
    {
        std::optional<QList<QUrl>> chosen;
        Pickers::chooseFilesAndFolders(nullptr, QStringLiteral("x"), [&](const QList<QUrl> &urls) { chosen = urls; });
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("filesAndFoldersDialog"))));
        // Starting at the root means the typed absolute path passes through every parent folder of
        // m_dir, each a complete folder path at some point while typing.
        dialog->setDirectory(QDir::rootPath());
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        field->setFocus();
        const QString target = m_dir.filePath(QStringLiteral("Season 1"));
        // One character per call with a short pause, so the field holds each shorter prefix of the
        // path in turn, as real typing would.
        for (const QChar c : target) {
            QTest::keyClicks(field, QString(c));
            QTest::qWait(5); // the panel's model loads each folder as the text reaches it
        }
        // The field must end holding the whole path, with nothing the panel did along the way
        // changing it.
        QTRY_COMPARE(field->text(), target);
        button(dialog, QDialogButtonBox::Open)->click();
        QTRY_VERIFY(chosen.has_value());
        // Exactly one URL: a list that also held a parent folder passed on the way would fail
        // here.
        QCOMPARE(*chosen, QList<QUrl>{QUrl::fromLocalFile(target)});
        QTRY_VERIFY(!openDialog(QStringLiteral("filesAndFoldersDialog")));
    }

    // Enter on a folder's typed path opens that folder and adds nothing; the panel's own button
    // then adds what is chosen there, a folder too.
    void enterOnATypedFolderOpensIt()
    {
        // mkpath makes both levels at once.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Typed/Inner")));
        std::optional<QList<QUrl>> chosen;
        Pickers::chooseFilesAndFolders(nullptr, QStringLiteral("x"), [&](const QList<QUrl> &urls) { chosen = urls; });
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("filesAndFoldersDialog"))));
        dialog->setDirectory(QDir::rootPath());
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        field->setFocus();
        const QString typed = m_dir.filePath(QStringLiteral("Typed"));
        // The whole path goes in at once, unlike the key-by-key typing above, and Return follows.
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        // Return on a folder path moves the panel into it instead of closing it.
        QTRY_COMPARE(dialog->directory().absolutePath(), typed);
        // A fixed wait, not a polled condition, so that a wrongly queued callback has time to
        // arrive before checking that none did.
        QTest::qWait(200);
        QVERIFY(!chosen.has_value());
        QVERIFY(openDialog(QStringLiteral("filesAndFoldersDialog")));
        // Moving into the folder leaves the name field empty.
        QCOMPARE(field->text(), QString());

        // A name relative to the folder shown, and Enter again: one level down.
        field->setText(QStringLiteral("Inner"));
        QTest::keyClick(field, Qt::Key_Return);
        // A relative name is resolved against the folder shown: Typed plus "/Inner".
        QTRY_COMPARE(dialog->directory().absolutePath(), typed + QStringLiteral("/Inner"));
        QVERIFY(!chosen.has_value());

        // Back up and add the folder itself with the panel's button.
        dialog->setDirectory(typed);
        // With Inner selected from Typed, the Open button must add the folder itself, where Return
        // above only entered it.
        select(dialog, {typed + QStringLiteral("/Inner")});
        button(dialog, QDialogButtonBox::Open)->click();
        QTRY_VERIFY(chosen.has_value());
        QCOMPARE(*chosen, QList<QUrl>{QUrl::fromLocalFile(typed + QStringLiteral("/Inner"))});
        QTRY_VERIFY(!openDialog(QStringLiteral("filesAndFoldersDialog")));
    }
};

// QTEST_MAIN, not the GUI-less variant, because the panels are widgets and need a QApplication.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
