#pragma once

namespace velnora {

// Ends the process with `status` once main's own objects are gone: standard streams are
// flushed, then it leaves without running the libraries' static destructors. Qt Multimedia
// 6.4 stops its PulseAudio engine among them and disconnects the engine's context without
// its main-loop lock, racing the engine's thread when the sound server has just sent an event
// (an alarm stopped a moment before); the process could abort after everything was saved.
[[noreturn]] void endProcess(int status);

} // namespace velnora
