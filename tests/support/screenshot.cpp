#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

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

    QString folder = qEnvironmentVariable("VELNORA_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QDir::currentPath();
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const QPixmap shot = widget.grab();
    if (shot.isNull() || !shot.save(path, "PNG"))
        return {};
    return path;
}

} // namespace velnora::test
