/*
 * Talks to udisks2 through blocking D-Bus calls on a connection of its own to the system bus.
 * available() accepts the service when it is registered or activatable. complete() finds, in one
 * GetManagedObjects answer, the block object matching a mount-table volume and fills in its facts.
 * eject() unmounts that block's file system and then powers off its drive. Error names of a failed
 * call map onto Ejected outcomes, and ejectText turns an outcome into the window's Russian text.
 * The nested map types are registered with Qt D-Bus before the object list is read.
 */
#include "udisks.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QAtomicInteger>
#include <QVariantMap>

#include <sys/sysmacros.h>

using InterfaceMap = QMap<QString, QVariantMap>;
using ObjectMap = QMap<QDBusObjectPath, InterfaceMap>;
// Lets a QVariant carry these nested maps, so the GetManagedObjects reply can be read into an
// ObjectMap.
Q_DECLARE_METATYPE(InterfaceMap)
Q_DECLARE_METATYPE(ObjectMap)

namespace UDisks {

namespace {

const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString root = QStringLiteral("/org/freedesktop/UDisks2");

// Unmounting waits for the stick to take every cached byte: slow sticks take minutes.
constexpr int ejectTimeoutMs = 10 * 60 * 1000;
// Queries give up after five seconds; only eject's calls wait for the long timeout.
constexpr int queryTimeoutMs = 5000;

// The static's initializer runs once, even when several volume threads arrive together, so
// registration precedes the first demarshalling.
void registerTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<InterfaceMap>();
        qDBusRegisterMetaType<ObjectMap>();
        return true;
    }();
    Q_UNUSED(done);
}

// MountPoints is an array of byte arrays that may arrive as an unconverted QDBusArgument or
// already as a QByteArrayList; both forms are read.
QByteArrayList byteStrings(const QVariant &value)
{
    QByteArrayList list;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument >> list;
    } else {
        list = value.value<QByteArrayList>();
    }
    // udisks2 keeps them NUL-terminated.
    for (QByteArray &item : list)
        while (item.endsWith('\0'))
            item.chop(1);
    return list;
}

QByteArray byteString(const QVariant &value)
{
    QByteArray bytes = value.toByteArray();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

// udisks2 gives the path / for no object, for example a loop device's Drive. That becomes empty,
// which eject() takes as nothing to power off.
QString objectPath(const QVariant &value)
{
    const QString path = value.value<QDBusObjectPath>().path();
    return path == QLatin1String("/") ? QString() : path;
}

} // namespace

namespace {

// Each SystemBus needs a distinct name because connectToBus returns the existing connection for a
// name already in use. The atomic counter keeps names distinct across threads.
QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("tarnel-udisks-%1").arg(++counter);
}

QString systemBusAddress()
{
    // Read at every connection: the D-Bus library keeps the first address it was given.
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    // An unset or empty variable falls back to the standard system-bus socket.
    return address.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : address;
}

} // namespace

// Never the shared system-bus connection: the bus may have gone and come back (a daemon
// restarted), and a blocking call here must not wait on anyone else's.
SystemBus::SystemBus()
    : m_name(newConnectionName()), m_connection(QDBusConnection::connectToBus(systemBusAddress(), m_name))
{
}

// Closing by name drops this connection from Qt's registry along with the object.
SystemBus::~SystemBus()
{
    QDBusConnection::disconnectFromBus(m_name);
}

// An owned name answers at once. Otherwise a name the bus can activate also counts, since a call
// to it would start the daemon.
bool available(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(QString::fromLatin1(service)).value())
        return true;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    // A failed, timed-out or empty reply counts as unavailable.
    const QDBusMessage reply = bus.call(call, QDBus::Block, queryTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toStringList().contains(QString::fromLatin1(service));
}

// Matches by device number or by mount point among a file system's MountPoints; the first block
// object matching either is taken. If facts were not found, the bus is closed, the call fails or
// nothing matches, the objects stay empty and facts is left unchanged.
Objects complete(const QDBusConnection &bus, VolumeFacts::Facts &facts)
{
    registerTypes();
    Objects objects;
    if (!facts.found || !bus.isConnected())
        return objects;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), root, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                       QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, queryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return objects;
    ObjectMap all;
    reply.arguments().first().value<QDBusArgument>() >> all;
    // A major of 0 makes the number 0, which turns the device-number test off, so only the mount
    // point can match.
    const quint64 number = facts.major != 0 ? quint64(makedev(facts.major, facts.minor)) : 0;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const InterfaceMap &interfaces = it.value();
        if (!interfaces.contains(blockInterface))
            continue;
        const QVariantMap block = interfaces.value(blockInterface);
        const bool sameDevice = number != 0 && block.value(QStringLiteral("DeviceNumber")).toULongLong() == number;
        const bool mountedThere =
            interfaces.contains(filesystemInterface) &&
            byteStrings(interfaces.value(filesystemInterface).value(QStringLiteral("MountPoints"))).contains(facts.mountPoint);
        if (!sameDevice && !mountedThere)
            continue;
        objects.block = it.key().path();
        objects.drive = objectPath(block.value(QStringLiteral("Drive")));
        // The file system and label are replaced only by non-empty values from udisks2. The device
        // and size are filled only where the mount table left them empty or below 0.
        if (const QString type = block.value(QStringLiteral("IdType")).toString(); !type.isEmpty())
            facts.fileSystem = type;
        if (const QString label = block.value(QStringLiteral("IdLabel")).toString(); !label.isEmpty())
            facts.label = label;
        if (facts.device.isEmpty())
            facts.device = byteString(block.value(QStringLiteral("Device")));
        if (const qint64 size = block.value(QStringLiteral("Size")).toLongLong(); size > 0 && facts.totalBytes < 0)
            facts.totalBytes = size;
        // An empty drive path is looked up as /, which names no object, so removable keeps the
        // mount table's value.
        const InterfaceMap drive = all.value(QDBusObjectPath(objects.drive.isEmpty() ? QStringLiteral("/") : objects.drive));
        if (drive.contains(driveInterface)) {
            const QVariantMap d = drive.value(driveInterface);
            // A USB drive counts as removable even when it reports neither removable flag.
            facts.removable = d.value(QStringLiteral("Removable")).toBool() ||
                              d.value(QStringLiteral("MediaRemovable")).toBool() ||
                              d.value(QStringLiteral("ConnectionBus")).toString() == QLatin1String("usb");
        }
        // Ejectable also needs a file system to unmount; a removable block without one is not
        // offered.
        facts.ejectable = facts.removable && interfaces.contains(filesystemInterface);
        break;
    }
    return objects;
}

// NotAuthorized is matched by prefix, so its sub-errors count too; any other name is Failed.
Ejected fromErrorName(const QString &name)
{
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy"))
        return Ejected::Busy;
    if (name.startsWith(QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorized")) ||
        name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return Ejected::NotAuthorized;
    return Ejected::Failed;
}

// With no block path or a closed bus, the result stays Failed with no detail.
EjectResult eject(const QDBusConnection &bus, const Objects &objects)
{
    EjectResult result;
    if (objects.block.isEmpty() || !bus.isConnected())
        return result;
    // Each method is passed an empty options map. The long timeout lets a slow stick finish taking
    // its cached writes before Unmount answers.
    const auto callOn = [&bus](const QString &path, const QString &interface, const QString &method) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), path, interface, method);
        call << QVariantMap();
        return bus.call(call, QDBus::Block, ejectTimeoutMs);
    };
    const QDBusMessage unmounted = callOn(objects.block, filesystemInterface, QStringLiteral("Unmount"));
    // Unmounted already (by the file manager meanwhile): the drive may still be powered off.
    if (unmounted.type() == QDBusMessage::ErrorMessage &&
        unmounted.errorName() != QLatin1String("org.freedesktop.UDisks2.Error.NotMounted")) {
        result.ejected = fromErrorName(unmounted.errorName());
        result.detail = unmounted.errorMessage();
        return result;
    }
    // The volume is unmounted from here on, so the outcome is Done whether or not the power-off
    // works.
    result.ejected = Ejected::Done;
    if (objects.drive.isEmpty())
        return result;
    const QDBusMessage off = callOn(objects.drive, driveInterface, QStringLiteral("PowerOff"));
    // Unmounted is what makes pulling it out safe; a drive that cannot be powered off is told.
    if (off.type() == QDBusMessage::ErrorMessage)
        result.detail = off.errorMessage();
    return result;
}

// Only Failed shows udisks2's detail; Done reads the same even when the power-off returned an
// error.
QString ejectText(const EjectResult &result)
{
    switch (result.ejected) {
    case Ejected::Done:
        return QStringLiteral("Флешку можно вынимать");
    case Ejected::Busy:
        return QStringLiteral("Флешка занята: закройте её файлы в других программах и попробуйте снова");
    case Ejected::NotAuthorized:
        return QStringLiteral("Флешку не извлечь: система не разрешила");
    case Ejected::Failed:
        break;
    }
    return result.detail.isEmpty() ? QStringLiteral("Флешку не извлечь")
                                   : QStringLiteral("Флешку не извлечь: ") + result.detail;
}

} // namespace UDisks
