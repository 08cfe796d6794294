#include "app/velnora_application.h"

#include "core/async/fire_and_forget.h"
#include "core/storage/local_database.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QStyleFactory>

namespace velnora {

int runApplication(QApplication &application)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    application.setApplicationName(QStringLiteral("VELNORA"));
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VELNORA"));
    window.resize(1300, 820);
    window.setCentralWidget(new QLabel(QStringLiteral("VELNORA"), &window));
    window.show();

    fireAndForget(LocalDatabase::instance().initialize(), "opening the local database");
    return application.exec();
}

} // namespace velnora
