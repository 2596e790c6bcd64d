// The support folder of our user: made when missing, and trusted only as a private folder of our own.
#include "SupportFolder.h"

#include "HomeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumaro {

int SupportFolder::prepare(const std::string& folder) {
    // A link in the last place counts as the folder it names for the making, so the check below has to
    // refuse it before a lock or a socket lands in someone else's folder.
    if (const int made = HomeFolder::makeFolders(folder); made != 0 && made != ENOTDIR)
        return made;
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 07777) != 0700)
        return EACCES;
    return 0;
}

} // namespace lumaro
