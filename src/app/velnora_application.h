#pragma once

class QApplication;

namespace velnora {

// Sets up the toolkit (locale, style) and shows the panel's first window; returns the exit code.
int runApplication(QApplication &application);

} // namespace velnora
