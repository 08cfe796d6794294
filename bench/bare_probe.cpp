// A bare Qt Widgets window with four controls, ending at its first painted frame.
#include "first_frame_probe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Shows a window of plain Qt widgets under an event filter that sits on the whole application
// before any widget exists, so the probe sees the window's events from the first one on.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The predicate accepts whatever widget it is given.
    velnora::bench::FirstFrameProbe probe([](const QWidget &) { return true; });
    application.installEventFilter(&probe);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    auto *column = new QVBoxLayout(&window);
    column->addWidget(new QLabel(QStringLiteral("Giriş yapın")));
    column->addWidget(new QLineEdit);
    auto *password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    column->addWidget(password);
    column->addWidget(new QPushButton(QStringLiteral("Giriş Yap")));
    window.resize(1300, 820);
    window.show();
    return application.exec();
}
