#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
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

// Counts the layout and paint requests delivered while it is installed.
class PaintRequestWatch : public QObject {
public:
    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::PolishRequest:
        case QEvent::LayoutRequest:
        case QEvent::UpdateLater:
        case QEvent::UpdateRequest:
            ++seen;
            break;
        default:
            break;
        }
        return false;
    }
};

// Delivers the posted polish, layout and paint requests, and the ones they post in turn, until a
// pass delivers none: the backing store then holds every widget as it stands. Nothing else runs
// meanwhile (no timer, no reply, no queued call), so the widgets do not change before the grab.
void deliverPendingPaints()
{
    PaintRequestWatch watch;
    qApp->installEventFilter(&watch);
    // A chain of requests ends: each pass lays out or paints what the last one changed.
    for (int pass = 0; pass < 64; ++pass) {
        watch.seen = 0;
        for (const QEvent::Type type : {QEvent::PolishRequest, QEvent::LayoutRequest, QEvent::UpdateLater,
                                        QEvent::UpdateRequest})
            QCoreApplication::sendPostedEvents(nullptr, type);
        if (watch.seen == 0)
            break;
    }
    qApp->removeEventFilter(&watch);
}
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
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    // Whatever the last events changed (a reply that rebuilt a list, a widget just shown) is
    // painted before the store is read, so the picture and the widgets agree.
    deliverPendingPaints();
    QWindow *handle = top->windowHandle();
    QScreen *screen = handle ? handle->screen() : QGuiApplication::primaryScreen();
    if (!handle || !screen)
        return {};
    return screen->grabWindow(handle->winId()).toImage();
}

} // namespace velnora::test
