// The folder our temporary folders go into: TMPDIR only where no other user can take what we make there.
#include "Posix/TemporaryFolder.h"

#include "Posix/OwnedDescriptor.h"
#include "Posix/WritableByOthers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace lumaro {

std::filesystem::path TemporaryFolder::current() {
    const char* variable = std::getenv("TMPDIR");
    if (!variable || variable[0] != '/')
        return "/tmp";
    // A trailing slash would make the open follow a link in the last place.
    auto folder = std::filesystem::path(variable).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    const auto opened = OwnedDescriptor::folder(AT_FDCWD, folder.string());
    const auto info = opened.status();
    if (!info || !S_ISDIR(info->st_mode))
        return "/tmp";
    // Without the sticky bit anyone who may write in the folder may rename or remove what we made there.
    const bool sticky = (info->st_mode & S_ISVTX) != 0;
    const bool ours = info->st_uid == ::geteuid() && (sticky || !WritableByOthers()(*info));
    const bool roots = info->st_uid == 0 && sticky;
    return ours || roots ? folder : std::filesystem::path("/tmp");
}

} // namespace lumaro
