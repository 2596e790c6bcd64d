// Opens the X connections and builds the services on them.
#include "X11/X11Desktop.h"

#include "X11/X11Accessibility.h"
#include "X11/X11Connection.h"
#include "X11/X11Pointer.h"
#include "X11/X11RunningApps.h"
#include "X11/X11WindowServer.h"

namespace lumaro {

// Opens two connections to the same display and gives up with null unless both succeed. The first
// is owned by the desktop and lent by reference to the four services; the second moves into the
// running-apps service, which listens on it for focus changes.
std::unique_ptr<X11Desktop> X11Desktop::open(const std::string& display) {
    auto connection = X11Connection::open(display);
    auto events = X11Connection::open(display);
    if (!connection || !events)
        return nullptr;
    std::unique_ptr<X11Desktop> desktop(new X11Desktop());
    desktop->connection_ = std::move(connection);
    desktop->windowServer_ = std::make_unique<X11WindowServer>(*desktop->connection_);
    desktop->accessibility_ = std::make_unique<X11Accessibility>(*desktop->connection_);
    desktop->runningApps_ = std::make_unique<X11RunningApps>(*desktop->connection_, std::move(events));
    desktop->pointer_ = std::make_unique<X11Pointer>(*desktop->connection_);
    return desktop;
}

// The services go before the connection they use.
X11Desktop::~X11Desktop() {
    // The connection itself goes after this body, when the members are destroyed.
    pointer_.reset();
    runningApps_.reset();
    accessibility_.reset();
    windowServer_.reset();
}

} // namespace lumaro
