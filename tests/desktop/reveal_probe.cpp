// The application's own reveal, from a real click: a window that, when clicked (or when a key is
// pressed in it), asks the file manager to show FILE exactly as the window's «Показать в папке»
// does (Desktop::revealFile, with the user's input tracked as the application tracks it).
//   reveal_probe FILE [--no-startup-id | --at-start]
// With --no-startup-id the same ShowItems call is made with an empty startup id instead (what
// the application did before), for comparison. With --at-start the probe reveals FILE once,
// half a second after it starts, with no input at all.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <QUrl>

#include "desktop.h"
#include "launchfeedback.h"

#include <cstdio>

class Probe : public QRasterWindow
{
public:
    Probe(QUrl file, bool withId) : m_file(std::move(file)), m_withId(withId) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(40, 60, 90)); }
    void mouseReleaseEvent(QMouseEvent *) override { reveal(); }
    void keyReleaseEvent(QKeyEvent *) override { reveal(); }

public:
    void reveal()
    {
        std::printf("clicked at %u\n", LaunchFeedback::lastUserTime());
        std::fflush(stdout);
        if (m_withId) {
            Desktop::revealFile(m_file);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(Desktop::fileManagerService), QString::fromLatin1(Desktop::fileManagerPath),
            QString::fromLatin1(Desktop::fileManagerInterface), QStringLiteral("ShowItems"));
        call << QStringList{QString::fromUtf8(m_file.toEncoded())} << QString();
        QDBusConnection::sessionBus().asyncCall(call);
    }

private:
    QUrl m_file;
    bool m_withId;
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    LaunchFeedback::trackUserTime(&app);
    const QByteArray option = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    Probe probe(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])), option != "--no-startup-id");
    probe.setTitle(QStringLiteral("reveal probe"));
    probe.resize(300, 200);
    probe.show();
    if (option == "--at-start")
        QTimer::singleShot(500, &probe, [&probe] { probe.reveal(); });
    return app.exec();
}
