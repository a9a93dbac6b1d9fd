// Switching the internet features on: the network check, the consent question, registration
// with a scripted server and the name entry, driven button by button through the scripted device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/net_wiz.h"
#include "device/strfunc.h"
#include "player/player.h"
#include "app/net_consent.h"
#include "online/net.h"
#include "settings/settings.h"
#include "support/menu_harness.h"
#include "support/scripted_http_server.h"

namespace {

class OnlineConsent : public ::testing::Test {
protected:
    TScriptedHttpServer server;
    TScriptedBackend* device = nullptr;
    char savedName[16];

    void SetUp() override
    {
        device = startMenuTest();
        device->timeMs = 10000;
        netStartTime = 0;
        nprintf(scoreServerBase, sizeof scoreServerBase, "%s", server.url("").c_str());
        setNetKey("");
        netEnabled = 0;
        memcpy(savedName, player[0].name, sizeof savedName);
        nprintf(player[0].name, sizeof player[0].name, "Player1");
    }
    void TearDown() override
    {
        memcpy(player[0].name, savedName, sizeof savedName);
        setNetKey("");
        netEnabled = 0;
    }

    // Frames that would close a dialog nobody expected (up then green leaves the keyboard from
    // its first row; green alone confirms a message), so a wrong turn fails instead of hanging.
    void queueEscape() { tap(device, {KEY_UP, KEY_GREEN}); }

    // True when every scripted press was read and the escape frames were not: what is left is
    // the escape's four frames, perhaps after the idle frame that followed the last press.
    bool onlyEscapeLeft() { return device->frames.size() == 4 || device->frames.size() == 5; }

    void serveKey(const char* key)
    {
        server.reply(httpReply(std::string("1\x01") + key));
        server.reply(httpReply("1\x01OK"));
    }
};

TEST_F(OnlineConsent, FirstTimeAsksRegistersAndOpensNameEntryForPlayer1)
{
    serveKey("FreshKey123");
    tap(device, {KEY_CONFIRM});  // accept
    // The keyboard: up to "Done <-", red deletes "Player1" letter by letter, down to the first
    // row, green types "A", up to Done again and green finishes.
    tap(device, {KEY_UP, KEY_RED, KEY_RED, KEY_RED, KEY_RED, KEY_RED, KEY_RED, KEY_RED, KEY_DOWN,
                 KEY_GREEN, KEY_UP, KEY_GREEN});
    queueEscape();

    netSetFeaturesEnabled(1);
    EXPECT_EQ(1, netFeaturesEnabled());
    EXPECT_STREQ("FreshKey123", getNetKey());
    EXPECT_STREQ("A", player[0].name);
    EXPECT_EQ(2u, server.requests().size());
    EXPECT_TRUE(onlyEscapeLeft());
}

TEST_F(OnlineConsent, FirstTimeWithAProperNameSkipsNameEntry)
{
    nprintf(player[0].name, sizeof player[0].name, "Ace");
    serveKey("FreshKey123");
    tap(device, {KEY_CONFIRM});
    queueEscape();

    netSetFeaturesEnabled(1);
    EXPECT_EQ(1, netFeaturesEnabled());
    EXPECT_STREQ("FreshKey123", getNetKey());
    EXPECT_STREQ("Ace", player[0].name);
    EXPECT_TRUE(onlyEscapeLeft());

    // Off and on again: no question, no request, the same key.
    netSetFeaturesEnabled(0);
    EXPECT_EQ(0, netFeaturesEnabled());
    netSetFeaturesEnabled(1);
    EXPECT_EQ(1, netFeaturesEnabled());
    EXPECT_STREQ("FreshKey123", getNetKey());
    EXPECT_EQ(2u, server.requests().size());
    EXPECT_TRUE(onlyEscapeLeft());
}

TEST_F(OnlineConsent, TurningTheQuestionDownChangesNothing)
{
    tap(device, {KEY_BACK});
    queueEscape();
    netSetFeaturesEnabled(1);
    EXPECT_EQ(0, netFeaturesEnabled());
    EXPECT_STREQ("", getNetKey());
    EXPECT_EQ(0, server.connections());
    EXPECT_STREQ("Player1", player[0].name);
    EXPECT_TRUE(onlyEscapeLeft());
}

TEST_F(OnlineConsent, FailedRegistrationShowsTheCodeAndStaysOff)
{
    // A 32-character key: code 3, shown in a message the player dismisses.
    server.reply(httpReply("1\x01" + std::string(32, 'k')));
    tap(device, {KEY_CONFIRM, KEY_CONFIRM});
    queueEscape();
    netSetFeaturesEnabled(1);
    EXPECT_EQ(0, netFeaturesEnabled());
    EXPECT_STREQ("", getNetKey());
    EXPECT_STREQ("Player1", player[0].name);  // no name entry either
    EXPECT_EQ(1u, server.requests().size());
    EXPECT_TRUE(onlyEscapeLeft());
}

TEST_F(OnlineConsent, NoNetworkYetShowsAMessageAndKeepsTheSwitch)
{
    device->timeMs = 1000;  // the network counts as up only three seconds after start-up
    tap(device, {KEY_CONFIRM});
    queueEscape();
    netSetFeaturesEnabled(1);
    EXPECT_EQ(0, netFeaturesEnabled());
    EXPECT_EQ(0, server.connections());
    EXPECT_TRUE(onlyEscapeLeft());

    // Already on with a key: the message again, the switch still on.
    setNetKey("k");
    netEnabled = 1;
    device->timeMs = 1000;
    device->frames.clear();
    device->press({0});  // let go of the last press
    tap(device, {KEY_CONFIRM});
    queueEscape();
    netSetFeaturesEnabled(1);
    EXPECT_EQ(1, netFeaturesEnabled());
    EXPECT_TRUE(onlyEscapeLeft());
}

}  // namespace
