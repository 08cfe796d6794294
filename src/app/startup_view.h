#pragma once

#include <QWidget>

namespace velnora {

// What the root view shows while the session is being restored: the product logo and a spinner.
class StartupView : public QWidget {
    Q_OBJECT
public:
    explicit StartupView(QWidget *parent = nullptr);
};

} // namespace velnora
