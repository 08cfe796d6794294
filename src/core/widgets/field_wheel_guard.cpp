#include "core/widgets/field_wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace velnora {

namespace {

// The drop-down or number field `widget` belongs to (itself, or the one whose line edit it is).
QWidget *valueField(QObject *object)
{
    for (auto *widget = qobject_cast<QWidget *>(object); widget; widget = widget->parentWidget()) {
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget))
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
            if (QWidget *field = valueField(watched); field && !field->hasFocus()) {
                // Handled here but not accepted: the application hands it on to the parents.
                event->ignore();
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
    if (application.findChild<WheelFilter *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application.installEventFilter(new WheelFilter(&application));
}

} // namespace velnora
