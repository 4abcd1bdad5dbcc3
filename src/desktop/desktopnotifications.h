#pragma once

#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

// Desktop notifications (org.freedesktop.Notifications on the session bus). A notice may carry a
// file: its action (and a click on the notice) shows that file in the file manager. It may offer
// to eject the stick its batch wrote to: its action is told by ejectAsked(). Only an ActionInvoked
// sent by the server that took our notices, for a notice of ours, counts. Without a notification server nothing is shown and
// nothing is reported.
class DesktopNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    static constexpr char service[] = "org.freedesktop.Notifications";
    static constexpr char path[] = "/org/freedesktop/Notifications";
    static constexpr char interface[] = "org.freedesktop.Notifications";
    // The action that shows the notice's file; its label is the reveal button's title.
    static constexpr char revealAction[] = "reveal";
    // The action that ejects the stick; its label is the window's eject button's title.
    static constexpr char ejectAction[] = "eject";

    struct Notice
    {
        QString summary;
        QString body; // plain text; escaped for servers that read markup
        QUrl file;    // shown by the notice's action; none: no action
        bool failure = false;
        bool offersEject = false; // an action that ejects the stick
        QString category;         // the notice's kind; empty: a transfer's (complete or error)
    };

    explicit DesktopNotifications(QObject *parent = nullptr);

    // Sends `notice`, replacing this application's previous notice if it is still open. Returns
    // at once.
    void show(const Notice &notice);

    // Text with the characters that notification markup reads (& < > ' ") escaped.
    static QString escapeMarkup(const QString &text);

signals:
    // The eject action of a notice of ours was invoked.
    void ejectAsked();

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    void send(const Notice &notice, bool markup);

    // The signal comes from the server that took our notices (its unique name on the bus).
    bool fromServer() const;

    bool m_subscribed = false;
    QString m_server; // the connection that answered the last Notify
    uint m_lastId = 0;
    QHash<uint, QUrl> m_files;
    QSet<uint> m_ejects; // the open notices that offer the eject
};
