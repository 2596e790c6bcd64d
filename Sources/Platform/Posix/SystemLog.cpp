// One line to the system log.
#include "Posix/SystemLog.h"

#include <syslog.h>

namespace lumaro {

void SystemLog::error(const std::string& line) {
    openlog("Lumaro", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", line.c_str());
    closelog();
}

} // namespace lumaro
