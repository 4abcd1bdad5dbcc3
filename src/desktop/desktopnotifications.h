#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

// Desktop notifications (org.freedesktop.Notifications on the session bus). A notice may carry a
// file: its action (and a click on the notice) shows that file in the file manager. Without a
// notification server nothing is shown and nothing is reported.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    static constexpr char service[] = "org.freedesktop.Notifications";
    static constexpr char path[] = "/org/freedesktop/Notifications";
    static constexpr char interface[] = "org.freedesktop.Notifications";
    // The action that shows the notice's file; its label is the reveal button's title.
    static constexpr char revealAction[] = "reveal";

    struct Notice
    {
        QString summary;
        QString body; // plain text; escaped for servers that read markup
        QUrl file;    // shown by the notice's action; none: no action
        bool failure = false;
    };

    explicit DesktopNotifications(QObject *parent = nullptr);

    // Sends `notice`, replacing this application's previous notice if it is still open. Returns
    // at once.
    void show(const Notice &notice);

    // Text with the characters that notification markup reads (& < > ' ") escaped.
    static QString escapeMarkup(const QString &text);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    void send(const Notice &notice, bool markup);

    bool m_subscribed = false;
    uint m_lastId = 0;
    QHash<uint, QUrl> m_files;
};
