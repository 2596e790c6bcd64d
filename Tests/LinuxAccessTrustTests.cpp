// Window access on X11: every app is allowed.
#include "Posix/LinuxAccessTrust.h"
#include "Posix/LinuxSystemVersion.h"
#include "WindowAccess.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using lumaro::LinuxAccessTrust;
using lumaro::LinuxSystemVersion;
using lumaro::WindowAccess;

TEST(LinuxAccessTrust, EveryAppIsAllowed) {
    LinuxAccessTrust trust;
    const LinuxSystemVersion system;
    // The scope comes from the arguments; without a flag it is all.
    const auto scope = WindowAccess::current({"Lumaro"}, trust, system);
    EXPECT_EQ(scope, WindowAccess::all);
    // The selected scope has to let the app through as well, since this trust object refuses
    // nobody.
    for (const WindowAccess held : {WindowAccess::all, WindowAccess::selected})
        EXPECT_TRUE(held.allows(std::string("com.google.chrome.for.testing"), trust, system))
            << held.rawValue();
    // The flag wins over the trust object, which would have allowed the access.
    EXPECT_EQ(WindowAccess::current({"Lumaro", "--without-access"}, trust, system), WindowAccess::none);
}

} // namespace
