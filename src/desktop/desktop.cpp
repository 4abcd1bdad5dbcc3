#include "desktop.h"

#include "desktoplog.h"
#include "launchfeedback.h"
#include "waylandactivation.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include "platformtexts.h"

#include <memory>
#include <utility>

namespace Desktop {

void copyText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setText(text);
}

namespace {

QString &folderOpenerProgram()
{
    static QString program = PlatformTexts::folderOpener;
    return program;
}

// How long an opener may run before it is taken to have opened the folder in the foreground.
constexpr int openerAnswerMs = 4000;

} // namespace

void setFolderOpener(const QString &program)
{
    folderOpenerProgram() = program.isEmpty() ? PlatformTexts::folderOpener : program;
}

void openFolder(const QString &folder, std::function<void(const QString &)> failed)
{
    const QString program = folderOpenerProgram();
    // Not a child of anything: an opener that keeps running (it runs the file manager itself)
    // outlives the answer, and is let go only when it ends.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments({QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, failed, folder](const QString &why) {
        if (std::exchange(*answered, true))
            return;
        if (why.isEmpty()) {
            qCInfo(lcDesktop) << "opened the folder" << folder;
            return;
        }
        qCInfo(lcDesktop).noquote() << "could not open the folder" << folder << "-" << why;
        if (failed)
            failed(why);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, program, answer](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        answer(PlatformTexts::folderOpenFailed(program, false, 0));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, program, answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0 ? QString()
                                                           : PlatformTexts::folderOpenFailed(program, true, code));
        process->deleteLater();
    });
    QTimer::singleShot(openerAnswerMs, process, [answer] { answer(QString()); });
    process->start();
}

void revealFile(const QUrl &file, std::function<void(const QString &)> failed)
{
    if (!file.isLocalFile())
        return;
    const QString path = file.toLocalFile();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "no session bus to ask the file manager to show" << path;
        openFolder(QFileInfo(path).absolutePath(), std::move(failed));
        return;
    }
    // The file as a URI (percent-encoded, so any file name passes unchanged) and the right to come
    // to the front that the click asking for it gives: a startup id carrying the click's time on
    // X11, a token from the compositor on Wayland. The file manager's window then comes to the
    // front even where focus stealing is prevented.
    auto ask = [bus, path, failed = std::move(failed)](const QString &startupId) mutable {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(fileManagerService),
                                                           QString::fromLatin1(fileManagerPath),
                                                           QString::fromLatin1(fileManagerInterface),
                                                           QStringLiteral("ShowItems"));
        call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())} << startupId;
        qCInfo(lcDesktop) << "asking the file manager to show" << path << "with startup id" << startupId;
        // Without a file manager the bus answers at once with an error; a hung one is given 5 s.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [path, failed = std::move(failed)](QDBusPendingCallWatcher *w) {
            if (!w->isError()) {
                qCInfo(lcDesktop) << "the file manager shows" << path;
            } else {
                qCInfo(lcDesktop) << "the file manager did not show" << path << "-" << w->error().message();
                openFolder(QFileInfo(path).absolutePath(), failed);
            }
            w->deleteLater();
        });
    };
    if (WaylandActivation::supported())
        WaylandActivation::requestToken(std::move(ask));
    else
        ask(LaunchFeedback::startupIdForUserAction(QStringLiteral("ShowItems"), QFileInfo(path).fileName()));
}

} // namespace Desktop
