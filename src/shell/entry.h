// The program's entry: the crash guard around the application with its error box, and everything
// main does before it.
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

// Shows the toolkit's standard error box and waits until the user closes it. Throws when no box can
// be shown (no display, for instance).
using ErrorBox = std::function<void(const std::string& title, const std::string& message)>;
void show_error_box(const std::string& title, const std::string& message);

// The crash guard: runs body; an exception that leaves it is appended to paths.err_path, then shown
// in box with the interface language of the settings file. Returns 0 when body returned, 1 after a
// reported crash, 2 when not even the error log could be written (then no box is shown).
int run_guarded(const std::function<void()>& body, const ProgramPaths& paths, Platform& platform,
                const ErrorBox& box = show_error_box, Clock* clock = nullptr);

// Everything main does: settles the folders (from platform, which main makes), imports the former
// settings, reads the switches and runs start inside the crash guard. The exit status.
int program_main(int argc, char** argv, const AppStart& start, std::shared_ptr<Platform> platform,
                 const ErrorBox& box = show_error_box);

}  // namespace qm
