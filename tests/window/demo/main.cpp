// The window with stand-in tools and a few jobs in every state, for looking at it:
//   tarnel_window_demo rows [--hover-first] [--height H] [--size WxH]   every row state (waiting, running,
//   done, …) tarnel_window_demo batch                  a batch converting, one job after another
//   tarnel_window_demo empty                  the empty window
//   tarnel_window_demo notice                 the window while ffmpeg cannot be found
// --pick-files / --pick-output open the source or output panel over it; --settings-end scrolls
// the settings column to its end; --details opens the first failed job's details; --quit-question
// closes the window (in batch mode: the question shows).
#include "conversionqueue.h"
#include "dialoglook.h"
#include "fixture.h"
#include "jobtesting.h"
#include "rendering.h"
#include "translations.h"

#include <QApplication>
#include <QCursor>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

namespace {

Job *jobAt(ConversionQueue *queue, int row)
{
    return queue->list()->jobList().at(row).get();
}

void showRows(Fixture &fixture, ConversionQueue *queue)
{
    const QList<QUrl> urls = {
        fixture.makeFile(QStringLiteral("rows/Ночные огни города — режиссёрская версия.mkv")),
        fixture.makeFile(QStringLiteral("rows/Интервью.mp4")),
        fixture.makeFile(QStringLiteral("rows/Дорога на юг.avi")),
        fixture.makeFile(QStringLiteral("rows/Лекция 3.mov")),
        fixture.makeFile(QStringLiteral("rows/Песня.mp3")),
        fixture.makeFile(QStringLiteral("rows/Новый файл.mkv")),
        fixture.makeFile(QStringLiteral("rows/Сломанный файл.mkv")),
        fixture.makeFile(QStringLiteral("rows/Остановленный.mp4")),
        fixture.makeFile(QStringLiteral("rows/Очень длинное название записи телевизионного сериала с "
                                        "подробностями — сезон 01 серия 07 (1080p).mkv")),
    };
    fixture.sidecar(
        urls[4], QStringLiteral(".json"),
        R"({"streams":[{"index":0,"codec_type":"audio","codec_name":"mp3","channels":2}],"format":{"duration":"205.4"}})");
    fixture.sidecar(
        urls[3], QStringLiteral(".json"),
        R"({"streams":[{"index":0,"codec_type":"video","codec_name":"hevc","width":3840,"height":2160}],"format":{"duration":"5400"}})");
    fixture.sidecar(urls[5], QStringLiteral(".hold")); // its probe has not answered yet
    queue->list()->add(urls);

    // Once the probes have answered, put the jobs into their states.
    QTimer::singleShot(1500, queue, [queue] {
        auto set = [queue](int row, Job::State state, const QString &message = {}) {
            JobTesting::setState(*jobAt(queue, row), state, message);
        };
        set(0, Job::State::Running);
        JobTesting::setOutputSize(*jobAt(queue, 0), 48'200'000);
        set(0, Job::State::Done);
        set(1, Job::State::Running);
        set(1, Job::State::Done); // no output size: nothing after the codec
        set(2, Job::State::Running);
        JobTesting::setProgress(*jobAt(queue, 2), 0.379);
        JobTesting::setSpeed(*jobAt(queue, 2), QStringLiteral("2.47x"));
        set(3, Job::State::Running); // just started: 0 % and no speed yet
        set(4, Job::State::Running); // converted: its output is read back and flushed to the disk
        JobTesting::setProgress(*jobAt(queue, 4), 1);
        JobTesting::setSpeed(*jobAt(queue, 4), QStringLiteral("31.2x"));
        JobTesting::setSaving(*jobAt(queue, 4), true);
        set(6, Job::State::Running);
        set(6, Job::State::Failed,
            QStringLiteral(
                "Error while opening encoder for output stream #0:0 - maybe incorrect parameters such "
                "as bit_rate, rate, width or height. Conversion failed because the encoder could not be "
                "opened with the requested settings."));
        set(7, Job::State::Cancelled);
    });
}

void runBatch(Fixture &fixture, ConversionQueue *queue)
{
    const QList<QUrl> urls = {
        fixture.makeFile(QStringLiteral("batch/Серия 1.mkv")),
        fixture.makeFile(QStringLiteral("batch/Серия 2.mkv")),
        fixture.makeFile(QStringLiteral("batch/Серия 3.mkv")),
        fixture.makeFile(QStringLiteral("batch/Серия 4.mkv")),
    };
    fixture.sidecar(urls[1], QStringLiteral(".slow"));
    fixture.sidecar(urls[2], QStringLiteral(".slow"));
    queue->list()->add(urls);
    QTimer::singleShot(800, queue, [queue] { queue->runner()->start(); });
}

} // namespace

int main(int argc, char *argv[])
{
    const Rendering::Probe probe = Rendering::start(argc, argv);
    QApplication app(argc, argv);
    Translations::install();
    DialogLook::apply();
    qInfo("%s", qPrintable(Rendering::choose(probe)));
    const QStringList args = app.arguments();
    const QString mode = args.size() > 1 ? args.at(1) : QStringLiteral("rows");

    Fixture fixture;
    fixture.installTools();
    if (mode == QLatin1String("notice"))
        fixture.setToolsPresent(false);

    ConversionQueue theQueue;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("queue"), QVariant::fromValue(&theQueue)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    auto *content = window->findChild<QObject *>(QStringLiteral("contentView"));
    ConversionQueue *queue = &theQueue;

    if (mode == QLatin1String("rows"))
        showRows(fixture, queue);
    else if (mode == QLatin1String("batch"))
        runBatch(fixture, queue);

    const qsizetype heightAt = args.indexOf(QLatin1String("--height"));
    if (heightAt > 0 && heightAt + 1 < args.size())
        window->setHeight(args.at(heightAt + 1).toInt());
    const qsizetype sizeAt = args.indexOf(QLatin1String("--size"));
    if (sizeAt > 0 && sizeAt + 1 < args.size()) {
        const QStringList size = args.at(sizeAt + 1).split(QLatin1Char('x'));
        if (size.size() == 2)
            window->resize(size.at(0).toInt(), size.at(1).toInt());
    }
    if (args.contains(QLatin1String("--pick-files")))
        QTimer::singleShot(1000, content, [content] { QMetaObject::invokeMethod(content, "pickFiles"); });
    if (args.contains(QLatin1String("--pick-output")))
        QTimer::singleShot(1000, content, [content] { QMetaObject::invokeMethod(content, "pickOutput"); });
    if (args.contains(QLatin1String("--settings-end"))) {
        // The settings column scrolled to its end (the folder line and its buttons).
        QTimer::singleShot(2500, content, [content] {
            auto *settings = content->findChild<QObject *>(QStringLiteral("settings"));
            auto *scroll = settings ? settings->findChild<QObject *>(QStringLiteral("scroll")) : nullptr;
            if (scroll)
                scroll->setProperty("contentY", scroll->property("contentHeight").toReal() -
                                                    scroll->property("height").toReal());
        });
    }
    if (args.contains(QLatin1String("--details"))) {
        // The details view of the first failed job.
        QTimer::singleShot(1500, content, [content, queue] {
            for (const auto &job : queue->list()->jobList()) {
                if (job->state() == Job::State::Failed) {
                    auto *details = content->findChild<QObject *>(QStringLiteral("failureDetails"));
                    if (details)
                        QMetaObject::invokeMethod(details, "show", Q_ARG(QVariant, QVariant::fromValue(job.get())));
                    break;
                }
            }
        });
    }
    if (args.contains(QLatin1String("--quit-question"))) {
        // The question a close during a batch asks (in batch mode, while it converts).
        QTimer::singleShot(2000, window, [window] { window->close(); });
    }
    if (args.contains(QLatin1String("--hover-first"))) {
        QTimer::singleShot(2000, window,
                           [window] { QCursor::setPos(window->mapToGlobal(QPoint(300, 110))); });
    }
    return app.exec();
}
