#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace velnora::test {

namespace {
constexpr int defaultHeight = 820;
} // namespace

QString saveScreenshot(QWidget &widget, int width, const QString &name)
{
    const int height = widget.testAttribute(Qt::WA_Resized) && widget.height() > 0 ? widget.height() : defaultHeight;
    widget.resize(width, height);
    if (!widget.isVisible())
        widget.show();
    // Let layouts settle, polish run and pending resizes arrive before rendering.
    for (int round = 0; round < 3; ++round) {
        if (QLayout *layout = widget.layout())
            layout->activate();
        QApplication::processEvents();
    }

    return saveImage(widget.grab().toImage(), name);
}

QString saveImage(const QImage &image, const QString &name)
{
    QString folder = qEnvironmentVariable("VELNORA_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QDir::currentPath();
    if (image.isNull() || !QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!image.save(path, "PNG"))
        return {};
    return path;
}

QImage grabAsShown(QWidget &window)
{
    QWidget *top = window.window();
    if (!top->isVisible())
        top->show();
    if (!QTest::qWaitForWindowExposed(top))
        return {};
    // Deliver the posted update requests (and the paints they cause) before reading the store.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    QWindow *handle = top->windowHandle();
    QScreen *screen = handle ? handle->screen() : QGuiApplication::primaryScreen();
    if (!handle || !screen)
        return {};
    return screen->grabWindow(handle->winId()).toImage();
}

} // namespace velnora::test
