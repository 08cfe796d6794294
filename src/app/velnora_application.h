#pragma once

#include <optional>

class QApplication;

namespace velnora {

class SingleInstance;

// Sets up the toolkit (locale, light theme) and shows the bootstrap window; once its loop has
// ended, finishes the work that must finish (finishRun) and returns the exit code.
int runApplication(QApplication &application);

// Whether this start goes on: nothing when it is the profile's first panel; otherwise its exit
// status, once a start that cannot go on has shown why and the user closed that window.
std::optional<int> claimStart(QApplication &application, SingleInstance &instance);

} // namespace velnora
