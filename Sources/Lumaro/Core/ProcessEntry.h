// The process entry of the application, shared by the executable and the end-to-end tests' builds.
#pragma once

namespace lumaro {

/// Chooses the mode from the environment and the arguments, runs it and returns the exit status.
int runLumaro(int argc, char** argv);

} // namespace lumaro
