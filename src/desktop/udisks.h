#pragma once

#include "volumefacts.h"

#include <QDBusConnection>
#include <QString>

// udisks2 on the system bus: what it knows of a mounted volume, and the safe removal of a stick
// (its file system unmounted, then its drive powered off). Every call blocks on the bus: call them
// off the main thread. Tests point the system bus elsewhere (DBUS_SYSTEM_BUS_ADDRESS).
namespace UDisks {

inline constexpr char service[] = "org.freedesktop.UDisks2";

// A connection of its own to the system bus, for one thread's calls, closed when it goes.
class SystemBus
{
public:
    SystemBus();
    ~SystemBus();
    SystemBus(const SystemBus &) = delete;
    SystemBus &operator=(const SystemBus &) = delete;
    const QDBusConnection &connection() const { return m_connection; }

private:
    QString m_name;
    QDBusConnection m_connection;
};

// True when udisks2 answers on `bus` or can be started there.
bool available(const QDBusConnection &bus);

// Where udisks2 keeps a volume.
struct Objects
{
    QString block; // object path of the block device; empty when udisks2 does not know it
    QString drive; // object path of its drive; empty for none (a loop device)
};

// Completes `facts` (read from the mount table) with what udisks2 says of the same volume: file
// system, label, size, removable and whether it can be ejected. Returns where udisks2 keeps it.
Objects complete(const QDBusConnection &bus, VolumeFacts::Facts &facts);

enum class Ejected {
    Done,          // unmounted and powered off (or nothing left to power off)
    Busy,          // a program still holds files of the volume
    NotAuthorized, // the system refused
    Failed,
};
struct EjectResult
{
    Ejected ejected = Ejected::Failed;
    QString detail; // udisks2's own words, for a refusal of another kind
};

// Unmounts the volume's file system, then powers its drive off. The outputs must be flushed before.
EjectResult eject(const QDBusConnection &bus, const Objects &objects);

// What the window says of an ejection, in Russian: «Флешку можно вынимать», «Флешка занята: …».
QString ejectText(const EjectResult &result);

// The outcome of an error of udisks2's (its D-Bus error name).
Ejected fromErrorName(const QString &name);

} // namespace UDisks
