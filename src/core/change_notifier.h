#pragma once

#include <QObject>

namespace velnora {

// Base of every controller: pages rebuild on changed().
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();

protected:
    void notifyListeners() { emit changed(); }
};

} // namespace velnora
