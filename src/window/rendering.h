#pragma once

#include <QByteArray>
#include <QString>

// How Qt Quick draws the window. Through OpenGL by default; but when OpenGL itself is drawn by a
// software rasteriser (no GPU: Mesa's llvmpipe, softpipe or swrast), Qt Quick's own software
// scene graph looks the same, repaints only what changed and costs a fraction of the CPU.
namespace Rendering {

// Whether an OpenGL renderer string (GL_RENDERER) names a software rasteriser.
bool isSoftwareRasteriser(const QByteArray &renderer);

// Whether the user chose a scene graph or graphics API through the environment
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND); their choice always stands.
bool userChoseBackend();

// The renderer string of the default OpenGL context, empty when none can be made. Needs the
// application object.
QByteArray openGLRenderer();

// Decides before the first window is made: the software scene graph when OpenGL would be drawn
// by a software rasteriser and the user chose nothing. Returns a line saying what was chosen.
QString choose();

} // namespace Rendering
