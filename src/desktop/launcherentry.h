#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// Progress and a count on the application's dock icon, published with the Update signal of
// com.canonical.Unity.LauncherEntry on the session bus (read by the docks and task managers of
// Plasma, Ubuntu and Dash to Dock). Without a session bus it does nothing.
class LauncherEntry : public QObject
{
    Q_OBJECT

public:
    static constexpr char interface[] = "com.canonical.Unity.LauncherEntry";
    static constexpr char path[] = "/org/tarnel/Tarnel/LauncherEntry";

    explicit LauncherEntry(QObject *parent = nullptr);
    // Clears what it has shown.
    ~LauncherEntry() override;

    // Shows `progress` (0…1, whole batch) and `remaining` (jobs left). Sends a signal only when
    // the shown percentage or the count changes.
    void show(double progress, qint64 remaining);
    // Hides the progress and the count.
    void clear();

    // "application://<desktop entry file name>"
    static QString applicationUri();

private:
    void send(const QVariantMap &properties);

    bool m_shown = false;
    int m_percent = -1;
    qint64 m_remaining = -1;
};
