// Whether a placement ticket may go on, and finishing tickets.
#include "Route.h"

#include <gtest/gtest.h>

using lumaro::Monitor;
using lumaro::Route;
using lumaro::Uuid;

namespace {

// Checks when a ticket may go on: it must equal the route's current ticket in identifier and
// display record, and the screen list must hold that display unchanged and only once. finish()
// clears the current ticket only when given that very ticket. The tests share two displays side by
// side and give each ticket a random identifier.
const Monitor display{"D", {0, 0, 1920, 1080}, false};
const Monitor other{"E", {1920, 0, 1920, 1080}, false};

Route::Ticket ticketOn(const Monitor& monitor) {
    return {Uuid::random(), monitor};
}

} // namespace

TEST(Route, ValidWhileCurrentAndDisplayUnchanged) {
    const auto ticket = ticketOn(display);
    const Route route{ticket};

    auto moved = display;
    moved.visible.x += 1;
    auto resized = display;
    resized.visible.height -= 1;
    auto mirrored = display;
    mirrored.mirrored = true;
    auto shrunk = display;
    shrunk.visible.width = 449;

    struct Case {
        const char* name;
        std::vector<Monitor> screens;
        bool valid;
    };
    // One point is enough to end a ticket: x of 1 instead of 0, or a height of 1079 instead of
    // 1080. In the last row the unchanged display is there, but a second record also has the
    // identifier "D".
    const Case cases[] = {
        {"unchanged", {other, display}, true},
        {"unplugged", {other}, false},
        {"moved one point", {other, moved}, false},
        {"visible frame one point lower", {resized}, false},
        {"now mirrored", {mirrored}, false},
        {"below the panel minimum", {shrunk}, false},
        {"duplicated identifier", {display, moved}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(route.valid(ticket, c.screens), c.valid) << c.name;
}

// The screen list is the right one in each check here, so a refusal can come only from the ticket.
TEST(Route, InvalidUnlessThatTicketIsCurrent) {
    const auto ticket = ticketOn(display);
    EXPECT_FALSE(Route{}.valid(ticket, {display})) << "none current";

    const Route newer{ticketOn(display)};
    EXPECT_FALSE(newer.valid(ticket, {display})) << "another ticket current";

    // Same identifier, display record taken before a change: not the current ticket.
    auto changed = display;
    changed.visible.width -= 1;
    const Route sameId{Route::Ticket{ticket.id, changed}};
    EXPECT_FALSE(sameId.valid(ticket, {display})) << "same identifier, other display record";
}

TEST(Route, FinishEndsOnlyTheCurrentTicket) {
    // Both tickets hold the same display record, so only their identifiers tell them apart.
    const auto older = ticketOn(display);
    const auto current = ticketOn(display);
    Route route{current};

    route.finish(older);
    ASSERT_EQ(route.current, current) << "a late finish of an older ticket leaves the newer one";

    route.finish(current);
    EXPECT_FALSE(route.current);
    EXPECT_FALSE(route.valid(current, {display})) << "finished ticket";

    route.finish(current);
    EXPECT_FALSE(route.current) << "finishing twice is harmless";
}
