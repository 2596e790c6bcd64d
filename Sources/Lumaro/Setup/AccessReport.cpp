// The access report of "--verify-access": one line per installed supported app, then the two flags.
#include "Setup/AccessReport.h"

namespace lumaro {

std::string AccessReport::text(const AccessSnapshot& snapshot) {
    std::string report;
    for (SetupApp app : snapshot.apps()) {
        report += app.name();
        report += snapshot.allowed.contains(app) ? " allowed\n" : " missing\n";
    }
    report += std::string("targeted ") + (snapshot.targeted ? "true" : "false") + " android " +
              (snapshot.android ? "true" : "false") + "\n";
    return report;
}

} // namespace lumaro
