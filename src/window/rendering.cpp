#include "rendering.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

namespace Rendering {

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

QByteArray openGLRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *text = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer(text ? text : "");
    context.doneCurrent();
    return renderer;
}

QString choose()
{
    if (userChoseBackend())
        return QStringLiteral("scene graph: as set in the environment");
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    // Metal and Direct3D: never a software OpenGL.
    return QStringLiteral("scene graph: the platform's default");
#else
    const QByteArray renderer = openGLRenderer();
    if (isSoftwareRasteriser(renderer)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return QStringLiteral("scene graph: software (OpenGL renderer %1)").arg(QString::fromUtf8(renderer));
    }
    return QStringLiteral("scene graph: OpenGL (%1)").arg(QString::fromUtf8(renderer));
#endif
}

} // namespace Rendering
