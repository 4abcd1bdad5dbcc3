#include "desktop.h"

#include "desktoplog.h"
#include "launchfeedback.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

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

bool openFolderOf(const QString &path)
{
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    qCInfo(lcDesktop) << (opened ? "opened the folder of" : "could not open the folder of") << path;
    return opened;
}

} // namespace

void revealFile(const QUrl &file, std::function<void()> failed)
{
    if (!file.isLocalFile())
        return;
    const QString path = file.toLocalFile();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "no session bus to ask the file manager to show" << path;
        if (!openFolderOf(path) && failed)
            failed();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(fileManagerService),
                                                       QString::fromLatin1(fileManagerPath),
                                                       QString::fromLatin1(fileManagerInterface),
                                                       QStringLiteral("ShowItems"));
    // The file as a URI (percent-encoded, so any file name passes unchanged) and a startup id
    // carrying the time of the click that asked for it: the file manager's window then comes to
    // the front even under a window manager that prevents focus stealing.
    const QString startupId = LaunchFeedback::startupIdForUserAction(QStringLiteral("ShowItems"),
                                                                           QFileInfo(path).fileName());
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
            if (!openFolderOf(path) && failed)
                failed();
        }
        w->deleteLater();
    });
}

} // namespace Desktop
