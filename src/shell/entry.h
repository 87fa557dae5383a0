// Start-up and the crash guard live outside main.cpp so tests can run them with a fake platform,
// a fake error box and a throwing application.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "settings/startup.h"

namespace qm {

class Clock;
class Platform;

// Builds and runs the application until its main loop ends. An exception that leaves it is a crash.
using AppStart = std::function<void(const StartOptions&)>;

// Modal: returns once the user has dismissed the box. Throws when there is no display to show it on.
using ErrorBox = std::function<void(const std::string& title, const std::string& message)>;
void show_error_box(const std::string& title, const std::string& message);

// Runs body; an escaping exception goes to the error log first and only then to the box, in the
// user's chosen language, so a crash is recorded even when no box can appear. Returns 0 when body
// returned, 1 after a reported crash, 2 when the log itself could not be written (no box then).
int run_guarded(const std::function<void()>& body, const ProgramPaths& paths, Platform& platform,
                const ErrorBox& box = show_error_box, Clock* clock = nullptr);

// All of main except choosing the platform and the application, which tests replace. Folder and
// import failures happen before the guard, since without folders there is no log to write to.
// Returns the exit status.
int program_main(int argc, char** argv, const AppStart& start, std::shared_ptr<Platform> platform,
                 const ErrorBox& box = show_error_box);

}  // namespace qm
