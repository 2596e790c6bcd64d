// Merging the native status into the preview registry's status reply.
#include "Bridge/StatusReply.h"

#include <gtest/gtest.h>

using namespace lumaro;
using nlohmann::json;

TEST(StatusReply, NativeKeysWinAndWatchEnabledIsSet) {
    const json preview = {{"ok", true}, {"ready", true}, {"agent", "codex"}, {"mode", "live"}};
    const json merged = StatusReply::merge(preview, json{{"ready", false}, {"routed", 3}}, false);
    EXPECT_EQ(merged, (json{{"ok", true},
                            {"ready", false},
                            {"agent", "codex"},
                            {"mode", "live"},
                            {"routed", 3},
                            {"watchEnabled", false}}));
    EXPECT_EQ(StatusReply::merge(preview, json::object(), true)["watchEnabled"], true);
}

TEST(StatusReply, ReplyThatIsNotAnObjectComesBackUnchanged) {
    for (const json& preview : {json(), json::array({1, 2}), json("text")})
        EXPECT_EQ(StatusReply::merge(preview, json{{"x", 1}}, true), preview);
}
