#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// How Qt Quick draws the window. Through OpenGL by default; but when OpenGL itself would be drawn
// by a software rasteriser (no GPU: Mesa's llvmpipe, softpipe or swrast), Qt Quick's own software
// scene graph looks the same, repaints only what changed and costs a fraction of the CPU.
//
// The choice never loads a graphics driver into the application (Mesa's software rasteriser
// alone maps some 50 MB that would stay for the life of the process): the environment and the
// device nodes settle it when they can, and otherwise a short-lived child process asks OpenGL
// for its renderer's name.
namespace Rendering {

// Whether an OpenGL renderer string (GL_RENDERER) names a software rasteriser.
bool isSoftwareRasteriser(const QByteArray &renderer);

// Whether the user chose a scene graph or graphics API through the environment
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND); their choice always stands.
bool userChoseBackend();

// What can be told without any driver.
enum class Hint {
    UserChoice, // the user chose through the environment
    Software,   // OpenGL would be a software rasteriser
    Ask,        // a GPU may be there: ask OpenGL (in a child process)
};
struct Machine
{
    bool renderNode = false; // a DRM render node (/dev/dri/renderD*)
    bool nvidia = false;     // NVIDIA's own driver (/dev/nvidiactl), which may have no render node
};
// From the process environment and `machine`: Mesa told to draw in software
// (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER=llvmpipe/softpipe/swr), or no GPU device a driver could
// open.
Hint hint(const Machine &machine);
// The device nodes of this machine, under `devices` (normally /dev).
Machine machine(const QString &devices = QStringLiteral("/dev"));

// A renderer question under way in a child process.
struct Probe
{
    Hint hint = Hint::Ask;
    pid_t child = -1;
    int pipe = -1;
};

// Decides what it can and, when a GPU may be there, starts the child that asks OpenGL. Must run
// before the application object is made (the child makes its own; no thread may exist yet).
Probe start(int argc, char **argv);

// The child's answer: its renderer string, empty when it had none within `timeoutMs` (the child
// is then ended).
QByteArray answer(Probe &probe, int timeoutMs = 4000);

// Decides before the first window is made, from `probe`: the software scene graph when OpenGL
// would be drawn by a software rasteriser and the user chose nothing. Returns a line saying what
// was chosen.
QString choose(Probe probe);

} // namespace Rendering
