#include "viewtext.h"

#include "conversionqueue.h"
#include "desktop.h"
#include "job.h"
#include "preset.h"
#include "trackchoice.h"

#include <QFileInfo>

namespace ViewText {

QString counter(qint64 done, qint64 total)
{
    return QStringLiteral("%1 из %2").arg(done).arg(total);
}

QString folderLine(const QUrl &folder)
{
    if (folder.isEmpty())
        return nextToSource;
    QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    // The folder's own name: the last component, whatever trailing separators follow it.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    const QString name = path.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? folder.toString() : name;
}

Job *revealTarget(const QList<Job *> &jobs, bool running)
{
    if (running)
        return nullptr;
    for (auto it = jobs.crbegin(); it != jobs.crend(); ++it) {
        if (*it && (*it)->state() == Job::State::Done)
            return *it;
    }
    return nullptr;
}

} // namespace ViewText

ViewTextSingleton::ViewTextSingleton(QObject *parent) : QObject(parent) {}

QVariantList ViewTextSingleton::presets() const
{
    QVariantList list;
    for (const Preset &preset : Presets::all())
        list.append(QVariant::fromValue(preset));
    return list;
}

QStringList ViewTextSingleton::trackChoices() const
{
    QStringList titles;
    for (TrackChoice choice : TrackChoices::allCases())
        titles.append(TrackChoices::rawValue(choice));
    return titles;
}

QString ViewTextSingleton::counter(int done, int total) const
{
    return ViewText::counter(done, total);
}

QString ViewTextSingleton::folderLine(const QUrl &folder) const
{
    return ViewText::folderLine(folder);
}

Job *ViewTextSingleton::revealTarget(ConversionQueue *queue) const
{
    if (!queue)
        return nullptr;
    QList<Job *> jobs;
    for (const auto &job : queue->jobList())
        jobs.append(job.get());
    return ViewText::revealTarget(jobs, queue->isRunning());
}

void ViewTextSingleton::copyInstallCommand() const
{
    Desktop::copyText(ViewText::installCommand);
}

void ViewTextSingleton::reveal(Job *job) const
{
    if (job && !job->outputURL().isEmpty())
        Desktop::revealFile(job->outputURL());
}
