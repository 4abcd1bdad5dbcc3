#pragma once

#include "conversionqueue.h"
#include "stickeject.h"
#include "udisks.h"
#include "volumefacts.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

// What the settings column says about where the outputs go, and does with it: the destination
// volume's facts under the folder's name, the head-unit warning, and the offer to eject a stick
// the last batch wrote to (the queue's StickEject, which the batch's notice offers too). Volumes are
// looked at only on background threads; udisks2 is asked where it runs (the eject is offered only then).
class VolumeStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ConversionQueue *queue READ queue WRITE setQueue NOTIFY queueChanged)
    // The destination stick: «CARSTICK — флешка FAT32, свободно 12,9 ГБ»; empty when the outputs
    // go to fixed disks only.
    Q_PROPERTY(QString factsLine READ factsLine NOTIFY factsChanged)
    Q_PROPERTY(QString warning READ warning NOTIFY factsChanged)
    Q_PROPERTY(bool ejectOffered READ ejectOffered NOTIFY ejectChanged)
    Q_PROPERTY(bool ejecting READ ejecting NOTIFY ejectChanged)
    Q_PROPERTY(QString ejectStatus READ ejectStatus NOTIFY ejectChanged)
    Q_PROPERTY(QString ejectTitle READ ejectTitle CONSTANT)

public:
    explicit VolumeStatus(QObject *parent = nullptr);
    ~VolumeStatus() override;

    ConversionQueue *queue() const { return m_queue; }
    void setQueue(ConversionQueue *queue);

    QString factsLine() const { return m_factsLine; }
    QString warning() const { return m_warning; }
    bool ejectOffered() const { return m_eject && m_eject->offered(); }
    bool ejecting() const { return m_eject && m_eject->ejecting(); }
    QString ejectStatus() const { return m_eject ? m_eject->status() : QString(); }

    // The eject's title, the same on the window's button and on the batch's notice.
    static QString ejectTitle() { return StickEject::title; }

    // Looks at the destination volumes again (the window became active: a stick may be in now).
    Q_INVOKABLE void refresh();
    // Unmounts the sticks the last batch wrote to and powers them off.
    Q_INVOKABLE void eject();

    using Looked = StickEject::Looked;

signals:
    void queueChanged();
    void factsChanged();
    void ejectChanged();
    // The volumes of the last batch's outputs have been looked at (ejectOffered is decided).
    void ejectLookEnded();

private:
    QList<QByteArray> destinationFolders() const;
    void showFacts(const QList<Looked> &looked);
    void updateWarning();

    QPointer<ConversionQueue> m_queue;
    QTimer m_refreshSoon;
    QString m_factsLine;
    QString m_warning;
    QList<Looked> m_shown;
    QFutureWatcher<QList<Looked>> m_factsWatch;
    quint64 m_factsGeneration = 0;
    QPointer<StickEject> m_eject;
};
