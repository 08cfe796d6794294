#pragma once

class QApplication;

namespace velnora {

// Sets up the toolkit (locale, light theme) and shows the bootstrap window; returns the exit code.
int runApplication(QApplication &application);

} // namespace velnora
