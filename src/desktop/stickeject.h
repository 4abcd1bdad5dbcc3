#pragma once

#include "udisks.h"
#include "volumefacts.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ConversionQueue;

// Taking away the sticks a batch wrote to. When a batch ends and some of its outputs are on a
// removable volume that udisks2 knows, the eject is offered; asked for (the window's button or the
// batch's notice, both through this one object), it unmounts each such volume and powers its drive
// off through udisks2. Every output was flushed (file and folder) before its job was done, so the
// volumes are unmounted only after all of the batch's flushes. Volumes are looked at and ejected on
// volume threads only. One per queue: of().
class StickEject : public QObject
{
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Извлечь флешку");

    // The queue's one eject, made on the first ask and gone with the queue.
    static StickEject *of(ConversionQueue *queue);

    bool offered() const { return m_offered; }
    bool ejecting() const { return m_ejecting; }
    // What came of the last eject, in Russian: «Флешку можно вынимать», «Флешка занята: …».
    QString status() const { return m_status; }
    // The last batch's volumes are being looked at: offered() is not decided yet.
    bool looking() const { return m_looking; }

    // Unmounts the offered volumes one after another and powers their drives off. Does nothing
    // unless the eject is offered, no eject is under way and no batch runs.
    void eject();

    struct Looked
    {
        QByteArray folder;
        VolumeFacts::Facts facts;
        UDisks::Objects objects;
        bool udisks = false; // udisks2 answered
    };
    // The volume of each folder, completed from udisks2 where it runs. Blocks: a background thread.
    static QList<Looked> look(const QList<QByteArray> &folders);

signals:
    // offered, ejecting or status changed.
    void changed();
    // The volumes of the last batch's outputs have been looked at: offered() is decided.
    void lookEnded();
    // An eject asked for has ended; status() tells how.
    void ejectEnded(const UDisks::EjectResult &result);

private:
    explicit StickEject(ConversionQueue *queue);
    ~StickEject() override;

    void batchStarted();
    void batchFinished();
    void looked(const QList<Looked> &looked);
    void set(bool offered, bool ejecting, const QString &status);

    QPointer<ConversionQueue> m_queue;
    QList<QByteArray> m_batchFolders; // where the last batch's outputs went
    QFutureWatcher<QList<Looked>> m_look;
    QList<UDisks::Objects> m_ejectable;
    QFutureWatcher<UDisks::EjectResult> m_ejectWatch;
    bool m_looking = false;
    bool m_offered = false;
    bool m_ejecting = false;
    QString m_status;
};
