#pragma once

#include <QString>

namespace velnora {

// The fonts compiled into the resources: Poppins for text, Font Awesome (regular and solid) and
// Material Icons for symbols. Registered with the font database once per process.
class AppFonts {
public:
    // Registers every font file on the first call; later calls do nothing. Needs a QGuiApplication.
    static void ensureLoaded();

    static QString textFamily();          // "Poppins"
    static QString awesomeFamily();       // "Font Awesome 6 Free"
    static QString materialFamily();      // "Material Icons"
};

} // namespace velnora
