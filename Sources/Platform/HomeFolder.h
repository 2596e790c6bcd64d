// The user's home folder and the application's support folder inside it.
#pragma once

#include <string>

namespace lumaro {

struct HomeFolder {
    /// HOME when it is set and absolute, else the home folder of the password entry; "" when neither exists.
    static std::string path();
    /// `Library/Application Support/Lumaro` under the home folder; "" when there is no home folder.
    static std::string support();
    /// Creates `folder` and any missing parents with mode 0700; an existing folder is left as it is.
    /// Returns 0 or the errno of the failure.
    static int makeFolders(const std::string& folder);
};

} // namespace lumaro
