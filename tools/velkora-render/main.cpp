#include <VelkoraRender.h>

#include <QGuiApplication>
#include <QStringList>

#include <cstdlib>

int main(int argc, char** argv)
{
    // No display is needed: the picture is rendered into an offscreen framebuffer.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    return VelkoraRenderMain(args);
}
