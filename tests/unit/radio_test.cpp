// Internet radio on the card: which entries are streams, the song split from
// the stream title, the secret parts of a stream URL kept off the card, the
// song's clock, the stream's card through its stages, and an untagged file's name.
#include "common/stream_secrets.h"
#include "cover/cover_cache.h"
#include "presence/card.h"
#include "presence/stream_card.h"
#include "presence/stream_clock.h"
#include "presence/stream_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr utf16_view location = UTF16("http://user:password@radio.example:8000/live?listen_key=0123abcd");
constexpr char cover_url[] = "https://e-cdns-images.dzcdn.net/images/cover/abc/250x250-000000-80-0-0.jpg";
constexpr char station_art[] = "https://radio.example/art/now.jpg";
constexpr char station_page[] = "https://radio.example/";

const std::vector<std::string> &location_secrets()
{
    static const std::vector<std::string> secrets = stream_secrets(utf16_to_utf8(location));
    return secrets;
}

struct location_case {
    const char *what;
    utf16_view file;
    bool stream;
};

class locations : public testing::TestWithParam<location_case> {};

TEST_P(locations, are_streams_when_the_host_streams_their_scheme)
{
    EXPECT_EQ(is_stream_location(GetParam().file), GetParam().stream);
}

INSTANTIATE_TEST_SUITE_P(
    cases, locations,
    testing::Values(location_case{"http", UTF16("http://radio.example/live"), true},
                    location_case{"https_with_credentials", location, true},
                    location_case{"shoutcast_v2", UTF16("uvox://radio.example:8000"), true},
                    location_case{"shoutcast", UTF16("icy://radio.example:8000/live"), true},
                    location_case{"windows_media", UTF16("mms://radio.example/live"), true},
                    location_case{"scheme_in_capitals", UTF16("HTTPS://radio.example/live"), true},
                    location_case{"cd_track", UTF16("cda://D,1"), false},
                    location_case{"file_address", UTF16("file:///C:/Music/blue.mp3"), false},
                    location_case{"unknown_scheme", UTF16("zip://C:/Music/album.zip/blue.mp3"), false},
                    location_case{"local_file", UTF16("C:\\Music\\blue.mp3"), false},
                    location_case{"network_share", UTF16("\\\\server\\music\\blue.mp3"), false},
                    location_case{"file_named_like_a_url", UTF16("C:\\Music\\http - blue.mp3"), false},
                    location_case{"one_letter_scheme", UTF16("c://x"), false},
                    location_case{"empty", UTF16(""), false}),
    [](const auto &info) { return std::string(info.param.what); });

struct split_case {
    const char *what;
    utf16_view title;
    utf16_view artist_part;
    utf16_view title_part;
};

class stream_titles : public testing::TestWithParam<split_case> {};

TEST_P(stream_titles, split_at_the_first_separator_into_artist_and_title)
{
    const stream_song song = split_stream_title(GetParam().title);
    EXPECT_EQ(song.artist, GetParam().artist_part);
    EXPECT_EQ(song.title, GetParam().title_part);
}

INSTANTIATE_TEST_SUITE_P(
    cases, stream_titles,
    testing::Values(split_case{"artist_and_title", UTF16("The Band - Blue"), UTF16("The Band"),
                               UTF16("Blue")},
                    split_case{"first_separator", UTF16("A - B - C"), UTF16("A"), UTF16("B - C")},
                    split_case{"no_separator", UTF16("Station jingle"), UTF16(""), UTF16("Station jingle")},
                    split_case{"hyphen_without_spaces", UTF16("Jean-Luc"), UTF16(""), UTF16("Jean-Luc")},
                    split_case{"empty", UTF16(""), UTF16(""), UTF16("")}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(stream_song, comes_from_shoutcast_v2_keys_before_the_stream_title)
{
    stream_keys keys;
    keys.stream_title = UTF16("Other - Text");
    keys.uvox_title = UTF16("Blue");
    keys.uvox_artist = UTF16("The Band");
    EXPECT_EQ(stream_song_of(keys, location_secrets()), (stream_song{UTF16("The Band"), UTF16("Blue")}));
    keys.uvox_title = {};
    EXPECT_EQ(stream_song_of(keys, location_secrets()), (stream_song{UTF16("Other"), UTF16("Text")}));
}

struct secret_case {
    const char *what;
    utf16_view text;
    bool reveals;
};

class secrets : public testing::TestWithParam<secret_case> {};

TEST_P(secrets, of_the_url_are_never_shown)
{
    EXPECT_EQ(!text_is_publishable(utf16_to_utf8(GetParam().text), location_secrets()), GetParam().reveals);
}

INSTANTIATE_TEST_SUITE_P(cases, secrets,
                         testing::Values(secret_case{"the_whole_url", location, true},
                                         secret_case{"user_and_password", UTF16("now: user:password"), true},
                                         secret_case{"password", UTF16("password"), true},
                                         secret_case{"listen_key", UTF16("listen_key=0123abcd"), true},
                                         secret_case{"address", UTF16("at http://radio.example"), true},
                                         secret_case{"a_song", UTF16("The Band - Blue"), false},
                                         secret_case{"a_station", UTF16("Radio Example"), false}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(stream_song, that_repeats_the_url_is_not_shown_nor_is_such_a_station)
{
    stream_keys keys;
    keys.stream_title = location;
    keys.station = UTF16("radio.example:8000/live?listen_key=0123abcd");
    EXPECT_EQ(stream_song_of(keys, location_secrets()), stream_song{});
    EXPECT_EQ(stream_station_of(keys, location_secrets()), UTF16(""));
}

TEST(stream_clock, counts_from_the_songs_start_and_stops_while_paused)
{
    stream_clock clock;
    const stream_song first{UTF16("A"), UTF16("One")}, second{UTF16("B"), UTF16("Two")};
    EXPECT_EQ(advance_stream_clock(&clock, location, {}, true, 1000), 1000) << "before the first song";
    EXPECT_EQ(advance_stream_clock(&clock, location, first, true, 1010), 1010) << "the first song began";
    EXPECT_EQ(advance_stream_clock(&clock, location, first, true, 1050), 1010) << "a rebuffer or a repeat";
    EXPECT_EQ(advance_stream_clock(&clock, location, first, false, 1060), 0) << "paused";
    EXPECT_EQ(advance_stream_clock(&clock, location, first, false, 1070), 0);
    EXPECT_EQ(advance_stream_clock(&clock, location, first, true, 1090), 1040) << "resumed: 50 s played";
    EXPECT_EQ(advance_stream_clock(&clock, location, second, true, 1200), 1200) << "the next song";
    EXPECT_EQ(advance_stream_clock(&clock, UTF16("http://other.example/"), second, true, 1300), 1300)
        << "another station";
}

stream_facts on_air(int playback_state = 1)
{
    stream_facts stream;
    stream.playback_state = playback_state;
    stream.song = {UTF16("The Band"), UTF16("Blue")};
    stream.station = UTF16("Radio Example");
    stream.clock_start = playback_state == 1 ? 1700000001 : 0;
    stream.image = cover_fallback_image;
    stream.station_page = station_page;
    return stream;
}

struct stream_card_case {
    const char *what;
    void (*change)(stream_facts &stream, cfg_settings &settings);
    const char *state;
    const char *details;
    const char *image;
    const char *hover;
    const char *link;
};

class stream_cards : public testing::TestWithParam<stream_card_case> {};

TEST_P(stream_cards, show_the_song_the_station_and_the_best_image)
{
    stream_facts stream = on_air();
    cfg_settings settings;
    GetParam().change(stream, settings);
    const std::optional<discord_activity> card = compose_stream_card(stream, settings);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->type, activity_type_listening);
    EXPECT_EQ(card->state, GetParam().state);
    EXPECT_EQ(card->details, GetParam().details);
    EXPECT_EQ(card->large_image, GetParam().image);
    EXPECT_EQ(card->large_text, GetParam().hover);
    EXPECT_EQ(card->large_url, GetParam().link);
    EXPECT_EQ(card->start, stream.clock_start);
    EXPECT_EQ(card->end, 0) << "a stream has no length";
}

INSTANTIATE_TEST_SUITE_P(
    cases, stream_cards,
    testing::Values(
        stream_card_case{"a_song_with_the_logo", [](stream_facts &, cfg_settings &) {}, "Blue (Playing)",
                         "The Band - Radio Example", "winamp-logo", "Radio Example", station_page},
        stream_card_case{"the_songs_cover",
                         [](stream_facts &stream, cfg_settings &) {
                             stream.image = cover_url;
                             stream.station_art = station_art;
                         },
                         "Blue (Playing)", "The Band - Radio Example", cover_url, "Radio Example", ""},
        stream_card_case{"the_stations_art_without_a_cover",
                         [](stream_facts &stream, cfg_settings &) { stream.station_art = station_art; },
                         "Blue (Playing)", "The Band - Radio Example", station_art, "Radio Example", ""},
        stream_card_case{"plain_http_art_and_home_page",
                         [](stream_facts &stream, cfg_settings &) {
                             stream.station_art = "http://radio.example/art.jpg";
                             stream.station_page = "http://radio.example/";
                         },
                         "Blue (Playing)", "The Band - Radio Example", "winamp-logo", "", ""},
        stream_card_case{"before_the_first_song",
                         [](stream_facts &stream, cfg_settings &) { stream.song = {}; }, "(Playing)",
                         "Radio Example", "winamp-logo", "Radio Example", station_page},
        stream_card_case{"no_keys_at_all",
                         [](stream_facts &stream, cfg_settings &) {
                             stream = {};
                             stream.image = cover_fallback_image;
                         },
                         "(Playing)", "", "winamp-logo", "", ""},
        stream_card_case{"a_title_without_artist",
                         [](stream_facts &stream, cfg_settings &) { stream.song.artist.clear(); },
                         "Blue (Playing)", "Radio Example", "winamp-logo", "Radio Example", station_page},
        stream_card_case{"station_off_with_the_album_box",
                         [](stream_facts &, cfg_settings &settings) { settings.display_album_name = 0; },
                         "Blue (Playing)", "The Band", "winamp-logo", "", station_page},
        stream_card_case{"song_info_off",
                         [](stream_facts &stream, cfg_settings &settings) {
                             settings.display_song_info = 0;
                             stream.image.clear();
                         },
                         "(Playing)", "", "", "", ""},
        stream_card_case{"paused", [](stream_facts &stream, cfg_settings &) { stream = on_air(3); },
                         "Blue (Stopped)", "The Band - Radio Example", "winamp-logo", "Radio Example",
                         station_page}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(stream_card, cuts_a_long_station_like_an_album)
{
    stream_facts stream = on_air();
    const utf16_string long_station(200, UTF16('s'));
    stream.station = long_station;
    const std::optional<discord_activity> card = compose_stream_card(stream, cfg_settings{});
    ASSERT_TRUE(card);
    EXPECT_LE(card->details.size(), 126u);
    EXPECT_EQ(card->details.rfind("The Band - sss", 0), 0u) << card->details;
}

struct name_case {
    const char *what;
    utf16_view file;
    utf16_view name;
};

class file_names : public testing::TestWithParam<name_case> {};

TEST_P(file_names, are_the_title_of_an_untitled_file)
{
    EXPECT_EQ(file_name_part(GetParam().file), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    cases, file_names,
    testing::Values(name_case{"windows_path", UTF16("C:\\Music\\track12.mp3"), UTF16("track12")},
                    name_case{"forward_slashes", UTF16("D:/Music/Band/01 Blue.flac"), UTF16("01 Blue")},
                    name_case{"dots_in_the_name", UTF16("C:\\Music\\Mr. Blue.v2.ogg"), UTF16("Mr. Blue.v2")},
                    name_case{"dot_in_the_folder", UTF16("C:\\Music.old\\track12"), UTF16("track12")},
                    name_case{"no_folder", UTF16("track12.wav"), UTF16("track12")},
                    name_case{"leading_dot", UTF16("C:\\Music\\.hidden"), UTF16(".hidden")}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
