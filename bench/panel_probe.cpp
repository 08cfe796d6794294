// The panel as `velnora` starts it, ending at the first painted frame of the sign-in page.
#include "first_frame_probe.h"

#include "app/velnora_application.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    velnora::bench::FirstFrameProbe probe([](const QWidget &widget) {
        for (const QWidget *w = &widget; w; w = w->parentWidget()) {
            if (w->inherits("velnora::LoginPage"))
                return true;
        }
        return false;
    });
    application.installEventFilter(&probe);
    return velnora::runApplication(application);
}
