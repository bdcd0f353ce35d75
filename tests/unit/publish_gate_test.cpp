// The publishing gate: every text and address of an activity, as the
// SET_ACTIVITY payload carries it, under a stream's secrets in every form.
#include "common/stream_secrets.h"
#include "discord/frames.h"
#include "discord/publish_gate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char location[] =
    "http://alice.smith:hunter22@radio.example:8000/listen/abcdef123456/stream.mp3?listenkey=k3y9x#fr4g";
constexpr char cover[] = "https://e-cdns-images.dzcdn.net/images/cover/abc/250x250-000000-80-0-0.jpg";
constexpr char artist_page[] = "https://www.deezer.com/artist/27";

// A stream's card as presence makes it, with its secrets withheld.
discord_activity stream_card()
{
    discord_activity card;
    card.type = activity_type_listening;
    card.state = "Blue (Playing)";
    card.details = "The Band - Radio Live";
    card.state_url = "https://www.deezer.com/track/3135556";
    card.details_url = artist_page;
    card.start = 1700000000;
    card.large_image = cover;
    card.large_text = "Radio Live";
    card.large_url = "https://www.deezer.com/album/302127";
    card.status_display_type = 1;
    card.withheld = stream_secrets(location);
    return card;
}

struct gate_case {
    const char *what;
    void (*change)(discord_activity &card);
    void (*expect)(discord_activity &card); // the card as the gate lets it through
};

class gate : public testing::TestWithParam<gate_case> {};

TEST_P(gate, lets_through_only_what_may_be_published)
{
    discord_activity card = stream_card();
    GetParam().change(card);
    discord_activity want = card;
    GetParam().expect(want);
    want.withheld.clear();
    EXPECT_EQ(publishable_activity(card), want);
}

INSTANTIATE_TEST_SUITE_P(
    cases, gate,
    testing::Values(
        gate_case{"an_ordinary_card", [](discord_activity &) {}, [](discord_activity &) {}},
        gate_case{"user_name_in_the_title", [](discord_activity &c) { c.state = "alice.smith (Playing)"; },
                  [](discord_activity &c) {
                      c.state.clear();
                      c.state_url.clear();
                      c.status_display_type = 0;
                  }},
        gate_case{"password_in_other_case", [](discord_activity &c) { c.details = "HUNTER22 - Radio Live"; },
                  [](discord_activity &c) {
                      c.details.clear();
                      c.details_url.clear();
                  }},
        gate_case{"path_token_percent_encoded",
                  [](discord_activity &c) { c.large_text = "abcdef%31%32%33456"; },
                  [](discord_activity &c) { c.large_text.clear(); }},
        gate_case{"query_value_as_a_word", [](discord_activity &c) { c.details = "k3y9x"; },
                  [](discord_activity &c) {
                      c.details.clear();
                      c.details_url.clear();
                  }},
        gate_case{"fragment", [](discord_activity &c) { c.state = "FR4G (Playing)"; },
                  [](discord_activity &c) {
                      c.state.clear();
                      c.state_url.clear();
                      c.status_display_type = 0;
                  }},
        gate_case{"an_address_as_a_text",
                  [](discord_activity &c) { c.details = "HTTPS://RADIO.EXAMPLE:9000/"; },
                  [](discord_activity &c) {
                      c.details.clear();
                      c.details_url.clear();
                  }},
        gate_case{"image_with_credentials",
                  [](discord_activity &c) { c.large_image = "https://dj:s3cret@art.example/now.jpg"; },
                  [](discord_activity &c) { c.large_image = "winamp-logo"; }},
        gate_case{"image_holding_a_secret",
                  [](discord_activity &c) { c.large_image = "https://art.example/ABCDEF123456.jpg"; },
                  [](discord_activity &c) { c.large_image = "winamp-logo"; }},
        gate_case{"plain_http_image",
                  [](discord_activity &c) { c.large_image = "http://art.example/now.jpg"; },
                  [](discord_activity &c) { c.large_image = "winamp-logo"; }},
        gate_case{"asset_name", [](discord_activity &c) { c.large_image = "winamp-logo"; },
                  [](discord_activity &) {}},
        gate_case{"image_link_with_credentials",
                  [](discord_activity &c) { c.large_url = "https://admin:pw@radio.example/"; },
                  [](discord_activity &c) { c.large_url.clear(); }},
        gate_case{"line_link_holding_a_secret",
                  [](discord_activity &c) { c.details_url = "https://radio.example/?u=alice.smith"; },
                  [](discord_activity &c) { c.details_url.clear(); }},
        gate_case{"plain_http_link",
                  [](discord_activity &c) { c.state_url = "http://www.deezer.com/track/1"; },
                  [](discord_activity &c) { c.state_url.clear(); }},
        gate_case{"station_header_holding_a_secret", [](discord_activity &c) { c.name = "Alice.Smith FM"; },
                  [](discord_activity &c) { c.name.clear(); }},
        gate_case{"buttons_with_a_secret_in_the_label_or_the_address",
                  [](discord_activity &c) {
                      c.buttons = {{"Hunter22", "https://radio.example/"},
                                   {"Station", "https://radio.example/?key=k3y9x"}};
                  },
                  [](discord_activity &c) { c.buttons.clear(); }},
        gate_case{"buttons_without_https_or_past_two",
                  [](discord_activity &c) {
                      c.buttons = {{"Plain", "http://radio.example/"},
                                   {"Track", "https://www.deezer.com/track/1"},
                                   {"Album", "https://www.deezer.com/album/2"},
                                   {"Artist", "https://www.deezer.com/artist/3"}};
                  },
                  [](discord_activity &c) {
                      c.buttons = {{"Track", "https://www.deezer.com/track/1"},
                                   {"Album", "https://www.deezer.com/album/2"}};
                  }},
        gate_case{"padded_single_character", [](discord_activity &c) { c.details = "X\xE2\x80\x8B"; },
                  [](discord_activity &) {}}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(gate, stands_before_every_payload_and_never_sends_what_is_withheld)
{
    discord_activity card = stream_card();
    card.state = "abcdef123456 (Playing)";
    card.large_image = "https://dj:s3cret@art.example/now.jpg";
    const std::string payload = set_activity_payload(7, "1", &card);
    for (const char *secret : {"abcdef123456", "alice", "hunter22", "k3y9x", "fr4g", "s3cret", "withheld"}) {
        EXPECT_EQ(payload.find(secret), std::string::npos) << secret << " in " << payload;
    }
    EXPECT_NE(payload.find(R"("large_image":"winamp-logo")"), std::string::npos) << payload;
    EXPECT_NE(payload.find(R"("details":"The Band - Radio Live")"), std::string::npos) << payload;
}

} // namespace
