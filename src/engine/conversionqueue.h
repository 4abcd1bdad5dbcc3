#pragma once

// Contract sketch for the conversion queue (the engine work fills in the private side).
//
// class ConversionQueue : public QObject — QML_ELEMENT, creatable from QML (one per window).
//   Q_PROPERTY(JobListModel *jobs READ jobs CONSTANT)      list model, one role "job" (Job*), stable rows
//   Q_PROPERTY(int count READ count NOTIFY countChanged)   number of jobs in the list
//   Q_PROPERTY(int doneCount READ doneCount NOTIFY doneCountChanged)   jobs in state Done
//   Q_PROPERTY(Job *lastDoneJob READ lastDoneJob NOTIFY lastDoneJobChanged)  last Done job in list order, or null
//   Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
//   Q_PROPERTY(QString presetId READ presetId WRITE setPresetId NOTIFY presetChanged)
//   Q_PROPERTY(Preset preset READ preset NOTIFY presetChanged)
//   Q_PROPERTY(int trackChoice READ trackChoiceIndex WRITE setTrackChoiceIndex NOTIFY trackChoiceChanged)
//   Q_PROPERTY(QUrl outputDirectory READ outputDirectory WRITE setOutputDirectory NOTIFY outputDirectoryChanged)
//                                                           empty URL = next to each source
//   Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
//   Q_PROPERTY(bool ffmpegAvailable READ ffmpegAvailable NOTIFY ffmpegAvailableChanged)
//   signal changed()  — any observable field of the queue changed
//   Q_INVOKABLE static QList<QUrl> expand(const QList<QUrl> &urls);
//   Q_INVOKABLE void add(const QList<QUrl> &urls);
//   Q_INVOKABLE void addExpanded(const QList<QUrl> &urls);  // add(expand(urls))
//   Q_INVOKABLE void remove(Job *job);
//   Q_INVOKABLE void clearFinished();
//   Q_INVOKABLE void start();
//   Q_INVOKABLE void stop();
//   Q_INVOKABLE QUrl destination(Job *job) const;
