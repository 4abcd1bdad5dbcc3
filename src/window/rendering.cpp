/*
 * Chooses Qt Quick's graphics API before the application starts. start settles the question from
 * the environment and the device nodes when it can. Only when the hint is Ask does it fork a
 * child, which makes its own QGuiApplication and OpenGL context and writes the renderer name and a
 * newline into a pipe. choose then reads that line through answer, within a timeout, ends and
 * reaps the child, and selects the software scene graph when the answer is empty or names a
 * software rasteriser. start must run before the application object exists, and choose must run
 * before the first window.
 */
#include "rendering.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Rendering {

namespace {

// Case and surrounding spaces are ignored: " Yes " counts as true, while "2" does not.
bool truthy(const char *name)
{
    const QByteArray value = qgetenv(name).trimmed().toLower();
    return value == "1" || value == "true" || value == "yes" || value == "on";
}

// In the child: the renderer of a fresh OpenGL context, written to `fd`; never returns.
[[noreturn]] void answerInChild(int fd, int argc, char **argv)
{
    // Not an application of the desktop: no session, no accessibility bus.
    qunsetenv("SESSION_MANAGER");
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    qputenv("QT_ACCESSIBILITY", "0");
    QByteArray renderer;
    {
        QGuiApplication app(argc, argv);
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        if (surface.isValid() && context.create() && context.makeCurrent(&surface)) {
            const auto *text = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
            // The string belongs to the context, so it is copied before the context and the
            // application go out of scope.
            renderer = text ? QByteArray(text) : QByteArray();
            context.doneCurrent();
        }
    }
    // The newline marks a complete answer. A child with no working context still sends one, and
    // answer reads that as an empty renderer.
    renderer += '\n';
    qsizetype written = 0;
    while (written < renderer.size()) {
        const ssize_t n = ::write(fd, renderer.constData() + written, size_t(renderer.size() - written));
        // An interrupted write is retried, and any other failure ends the loop.
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            written += n;
    }
    ::_exit(0);
}

} // namespace

bool isSoftwareRasteriser(const QByteArray &renderer)
{
    const QByteArray lower = renderer.toLower();
    for (const char *name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (lower.contains(name))
            return true;
    }
    return false;
}

bool userChoseBackend()
{
    return !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
           !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
}

Hint hint(const Machine &machine)
{
    if (userChoseBackend())
        return Hint::UserChoice;
    if (truthy("LIBGL_ALWAYS_SOFTWARE"))
        return Hint::Software;
    const QByteArray gallium = qgetenv("GALLIUM_DRIVER").trimmed().toLower();
    if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr")
        return Hint::Software;
    if (!machine.renderNode && !machine.nvidia)
        return Hint::Software;
    return Hint::Ask;
}

Machine machine(const QString &devices)
{
    Machine m;
    const QDir dri(devices + QStringLiteral("/dri"));
    // QDir::System is needed for device nodes to be listed at all, and Readable keeps only the
    // nodes this process can read.
    m.renderNode = !dri.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files | QDir::Readable).isEmpty();
    m.nvidia = QFileInfo::exists(devices + QStringLiteral("/nvidiactl"));
    return m;
}

Probe start(int argc, char **argv)
{
    Probe probe;
    probe.hint = hint(machine());
    if (probe.hint != Hint::Ask)
        return probe;
    int fds[2];
    if (::pipe(fds) != 0)
        return probe;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        answerInChild(fds[1], argc, argv);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return probe;
    }
    probe.child = child;
    probe.pipe = fds[0];
    return probe;
}

QByteArray answer(Probe &probe, int timeoutMs)
{
    QByteArray text;
    if (probe.pipe < 0)
        return text;
    pollfd pfd{probe.pipe, POLLIN, 0};
    // The budget is counted per pass, taking 100 off for each poll call, so the default 4000
    // allows at most 40 passes.
    int left = timeoutMs;
    while (left > 0 && !text.contains('\n')) {
        const int ready = ::poll(&pfd, 1, std::min(left, 100));
        left -= 100;
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            char buffer[512];
            const ssize_t n = ::read(probe.pipe, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, n);
        }
    }
    ::close(probe.pipe);
    probe.pipe = -1;
    if (probe.child > 0) {
        // A child without a complete line is killed. Either way it is reaped, so no zombie is left
        // behind.
        if (!text.contains('\n'))
            ::kill(probe.child, SIGKILL);
        ::waitpid(probe.child, nullptr, 0);
        probe.child = -1;
    }
    return text.contains('\n') ? text.left(text.indexOf('\n')) : QByteArray();
}

// Takes the probe by value, so answer closes the pipe and reaps the child through this copy.
QString choose(Probe probe)
{
    switch (probe.hint) {
    case Hint::UserChoice:
        return QStringLiteral("scene graph: as set in the environment");
    case Hint::Software:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return QStringLiteral("scene graph: software (no GPU, or software OpenGL asked for)");
    case Hint::Ask:
        break;
    }
    const QByteArray renderer = answer(probe);
    if (renderer.isEmpty() || isSoftwareRasteriser(renderer)) {
        // No answer at all means OpenGL could not even be started: drawing in software is safe.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return QStringLiteral("scene graph: software (OpenGL renderer %1)")
            .arg(renderer.isEmpty() ? QStringLiteral("unknown") : QString::fromUtf8(renderer));
    }
    return QStringLiteral("scene graph: OpenGL (%1)").arg(QString::fromUtf8(renderer));
}

} // namespace Rendering
