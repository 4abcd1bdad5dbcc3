// Qt Quick tests of the header, the missing-ffmpeg notice and the settings panel.
//
// The views are the real ones of the window module, over a real conversion queue whose tools are
// the stand-in scripts in fake-tools (see there). QML reaches the test's controls through the
// `Fixture` context object.

#include "fakefilemanager.h"
#include "tools.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)

class Fixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList shownItems READ shownItems NOTIFY changed)
    Q_PROPERTY(int showCalls READ showCalls NOTIFY changed)
    Q_PROPERTY(QString clipboardText READ clipboardText WRITE setClipboardText NOTIFY changed)

public:
    Fixture()
    {
        m_release = m_dir.filePath(QStringLiteral("release"));
        qputenv("TARNEL_TEST_RELEASE", QFile::encodeName(m_release));
        QDir(m_dir.path()).mkdir(QStringLiteral("empty"));
        setFfmpegFound(true);
        m_fileManager.publish();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    }

    ~Fixture() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        m_fileManager.withdraw();
        Tools::setSearchPathsForTesting({});
        Tools::setShellForTesting({});
    }

    QStringList shownItems() const { return m_fileManager.calls.isEmpty() ? QStringList() : m_fileManager.calls.last(); }
    int showCalls() const { return int(m_fileManager.calls.size()); }
    QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    void setClipboardText(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        emit changed();
    }

    // Where the tool locator looks: the stand-in tools, or an empty folder (ffmpeg not found). The
    // login shell never finds anything.
    Q_INVOKABLE void setFfmpegFound(bool found)
    {
        const QString tools = QStringLiteral(TARNEL_SOURCE_DIR "/tests/window/settings/fake-tools");
        Tools::setSearchPathsForTesting({found ? tools : m_dir.filePath(QStringLiteral("empty"))});
        Tools::setShellForTesting(QStringLiteral("/bin/false"));
    }

    // Makes empty source files with these names in a new folder and returns their URLs.
    Q_INVOKABLE QList<QUrl> makeSources(const QStringList &names)
    {
        const QString folder = m_dir.filePath(QStringLiteral("src%1").arg(++m_folders));
        QDir().mkpath(folder);
        QList<QUrl> urls;
        for (const QString &name : names) {
            QFile file(folder + QLatin1Char('/') + name);
            if (file.open(QIODevice::WriteOnly))
                file.write("stand-in source");
            urls.append(QUrl::fromLocalFile(file.fileName()));
        }
        return urls;
    }

    // Lets held stand-in conversions finish (hold(false)) or makes new ones wait (hold(true)).
    Q_INVOKABLE void hold(bool on)
    {
        if (on) {
            QFile::remove(m_release);
        } else {
            QFile file(m_release);
            file.open(QIODevice::WriteOnly);
        }
    }

    Q_INVOKABLE void clearShown()
    {
        m_fileManager.calls.clear();
        emit changed();
    }

    Q_INVOKABLE QList<QUrl> openedUrls() const { return m_opened.urls; }

    // Polled by tests: the recorded calls change outside any notifying path.
    Q_INVOKABLE void refresh() { emit changed(); }

signals:
    void changed();

private:
    QTemporaryDir m_dir;
    QString m_release;
    int m_folders = 0;
    FakeFileManager m_fileManager;
    OpenedUrls m_opened;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_fixture = std::make_unique<Fixture>();
        engine->rootContext()->setContextProperty(QStringLiteral("Fixture"), m_fixture.get());
    }

    void cleanupTestCase() { m_fixture.reset(); }

private:
    std::unique_ptr<Fixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(window_settings, Setup)

#include "setup.moc"
