#include "core/widgets/field_wheel_guard.h"

#include "core/widgets/panel_switch.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QSlider>
#include <QWheelEvent>

namespace velnora {

namespace {

// The drop-down, number field, slider or switch `widget` belongs to (itself, or the one whose line
// edit it is).
QWidget *valueField(QObject *object)
{
    for (auto *widget = qobject_cast<QWidget *>(object); widget; widget = widget->parentWidget()) {
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
            qobject_cast<QSlider *>(widget) || dynamic_cast<PanelSwitch *>(widget))
            return widget;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

class WheelFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            // A wheel over the field must not focus it (and so start changing it).
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget == valueField(widget)) {
                if (widget->focusPolicy() == Qt::WheelFocus)
                    widget->setFocusPolicy(Qt::StrongFocus);
            }
            break;
        case QEvent::Wheel:
            if (QWidget *field = valueField(watched)) {
                // Never to the field, focused or not: to the scroll areas around it, the nearest
                // first, as if the field were not there.
                const auto *wheel = static_cast<QWheelEvent *>(event);
                for (QWidget *around = field->parentWidget(); around; around = around->parentWidget()) {
                    if (auto *area = qobject_cast<QAbstractScrollArea *>(around)) {
                        QWheelEvent passed(area->viewport()->mapFromGlobal(wheel->globalPosition()),
                                           wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                           wheel->source(), wheel->pointingDevice());
                        passed.ignore();
                        QCoreApplication::sendEvent(area->viewport(), &passed);
                        if (passed.isAccepted()) {
                            event->accept(); // scrolled: it goes no further
                            return true;
                        }
                    }
                    if (around->isWindow())
                        break;
                }
                event->ignore(); // nothing scrolls: the field keeps its value all the same
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void FieldWheelGuard::install(QApplication &application)
{
    const QString name = QStringLiteral("velnoraFieldWheelGuard");
    if (application.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return; // installed once
    auto *filter = new WheelFilter(&application);
    filter->setObjectName(name);
    application.installEventFilter(filter);
}

} // namespace velnora
