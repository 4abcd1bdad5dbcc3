// A stand-in file manager for tests on Wayland: one long-lived process that owns
// org.freedesktop.FileManager1 on the session bus and opens a window for each ShowItems. Like a
// real one it presents that window with the startup id it was given, which on Wayland is an
// xdg-activation token: Qt's Wayland client hands XDG_ACTIVATION_TOKEN to the compositor when the
// window asks to be activated. Prints "ready" once it owns the name, then "shown <title>
// <startup id>" for each window it opens and "presented <title>" once it has asked for the
// focus. A file whose name ends in ".keep" opens no window: its
// line is "kept <startup id>", and the token is left unused for the test to hand on.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QObject>
#include <QPainter>
#include <QRasterWindow>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <utility>

namespace {

// A compositor honours a token only for a window already on the screen: the window asks to be
// activated once its first frame has gone to the compositor, as toolkits present a window.
class Window : public QRasterWindow
{
public:
    explicit Window(QString token) : m_token(std::move(token)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(230, 230, 220));
        if (m_presented)
            return;
        m_presented = true;
        // The frame is handed to the compositor once this returns, before the timer fires.
        QTimer::singleShot(0, this, [this] {
            if (!m_token.isEmpty())
                qputenv("XDG_ACTIVATION_TOKEN", m_token.toUtf8());
            requestActivate();
            std::printf("presented %s\n", qPrintable(title()));
            std::fflush(stdout);
        });
    }

private:
    QString m_token;
    bool m_presented = false;
};

class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        if (!uris.isEmpty() && uris.first().endsWith(QLatin1String(".keep"))) {
            std::printf("kept %s\n", qPrintable(startupId));
            std::fflush(stdout);
            return;
        }
        auto *window = new Window(startupId);
        const QString title = QStringLiteral("standin file manager %1").arg(++m_count);
        window->setTitle(title);
        window->resize(400, 300);
        window->show();
        std::printf("shown %s %s\n", qPrintable(title), qPrintable(startupId));
        std::fflush(stdout);
    }

private:
    int m_count = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    FileManager manager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
        std::fprintf(stderr, "cannot own org.freedesktop.FileManager1\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "standin_filemanager_wayland.moc"
