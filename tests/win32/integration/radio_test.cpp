// Internet radio through the shipped plug-in, against the simulated host's
// stream mode: the card through the buffering stages, song changes, rebuffers,
// pause and resume, the song's cover or the station's art; and never the URL
// (with its credentials and listen key) nor the host's status texts.
#include "rig.h"

#include <cctype>
#include <ctime>
#include <string>
#include <functional>

namespace {

const wchar_t station_url[] = L"http://user:password@radio.example:8000/live?listen_key=0123abcd";

// What no frame the plug-in sends may hold: the URL or any part of it, and
// the host's status texts.
const char *const never_sent[] = {"http://",    "user",        "password",
                                  "listen_key", "0123abcd",    "radio.example:8000",
                                  "[Buffer",    "[Connecting", "Buffer:"};

const char no_match[] = R"({"status":200,"body":"{\"data\":[],\"total\":0}"})";

int64_t unix_now()
{
    return static_cast<int64_t>(time(nullptr));
}

class radio_rig : public plugin_rig {
  protected:
    // Every frame Discord received holds nothing of the URL or the status texts.
    void expect_nothing_of_the_url_sent()
    {
        for (const received_frame &frame : discord->frames()) {
            for (const char *secret : never_sent) {
                EXPECT_EQ(frame.json.find(secret), std::string::npos) << secret << " in " << frame.json;
            }
        }
    }

    // The station's headers have come: its name and home page are known.
    void station_known()
    {
        host->stream_keys[L"streamname"] = L"Radio Example";
        host->stream_keys[L"streamurl"] = L"https://radio.example/";
        host->stream_keys[L"streamtype"] = L"2";
    }

    // Runs the message loop until Discord shows `state` and `details`.
    void await_card(const std::string &state, const std::string &details)
    {
        EXPECT_TRUE(pump_until([&] {
            const auto updates = discord->updates();
            return !updates.empty() && !updates.back().clear && updates.back().activity.state == state &&
                   updates.back().activity.details == details;
        })) << "Discord never showed \""
            << state << "\" / \"" << details << "\"; last: \"" << last_activity().state << "\" / \""
            << last_activity().details << "\"";
    }
};

struct stage {
    const char *what;
    std::function<void(sim_host &)> act;
    const char *state; // the card Discord shows afterwards
    const char *details;
    bool publishes; // a change of what the card shows: one more update
};

// The host's display title goes through the bare URL, "[Connecting] URL" and
// "[Buffer: N%] ..." (again at a rebuffer), each with a title notification;
// the card changes only when what the stream keys say changes.
TEST_F(radio_rig, a_station_through_its_buffering_stages_shows_only_what_its_keys_say)
{
    catalogue_respond(no_match);
    start();
    const stage stages[] = {
        {"play: the bare URL", [](sim_host &h) { h.play(station_url); }, "(Playing)", "", true},
        {"connecting", [](sim_host &h) { h.stream_connecting(); }, "(Playing)", "", false},
        {"buffering with the station's headers",
         [this](sim_host &h) {
             station_known();
             h.stream_buffering(0);
         },
         "(Playing)", "Radio Example", true},
        {"buffered", [](sim_host &h) { h.stream_buffering(100); }, "(Playing)", "Radio Example", false},
        {"the first song", [](sim_host &h) { h.stream_on_air(L"The Band - Blue"); }, "Blue (Playing)",
         "The Band - Radio Example", true},
        {"a rebuffer",
         [](sim_host &h) {
             h.stream_buffering(0);
             h.stream_buffering(40);
             h.stream_buffering(100);
             h.stream_on_air(L"The Band - Blue");
         },
         "Blue (Playing)", "The Band - Radio Example", false},
    };
    int64_t song_start = 0;
    for (const stage &step : stages) {
        SCOPED_TRACE(step.what);
        const int before = published();
        step.act(*host);
        await_card(step.state, step.details);
        settle();
        EXPECT_EQ(published(), before + (step.publishes ? 1 : 0));
        const discord_activity card = last_activity();
        EXPECT_EQ(card.type, 2);
        EXPECT_EQ(card.end, 0) << "no time bar";
        EXPECT_EQ(card.large_image, "winamp-logo");
        if (!card.details.empty()) {
            EXPECT_EQ(card.large_url, "https://radio.example/") << "the logo links to the station";
        }
        if (std::string(step.state) == "Blue (Playing)") {
            song_start = song_start == 0 ? card.start : song_start;
            EXPECT_EQ(card.start, song_start) << "the song's clock runs on through a rebuffer";
            EXPECT_NEAR(static_cast<double>(card.start), static_cast<double>(unix_now()), 3.0);
        }
    }
    EXPECT_EQ(host->queries_received(IPC_GET_PLAYING_TITLE), 0) << "a stream's display title is never read";
    finish_lookups();
    EXPECT_EQ(catalogue_requests().size(), 1u) << "one lookup for the one song";
    expect_nothing_of_the_url_sent();
}

// A stream playing when the plug-in starts, then its next song, a pause and a
// resume, and the end.
TEST_F(radio_rig, song_changes_pause_and_resume_keep_the_songs_clock)
{
    catalogue_respond(no_match);
    load();
    host->playing_file = station_url;
    host->playback_state = 1;
    station_known();
    host->stream_keys[L"streamtitle"] = L"The Band - Blue";
    host->library[station_url].extended = false;
    host->library[station_url].display_title = L"The Band - Blue (Radio Example)";
    ASSERT_EQ(host->init_plugin(), 0);
    started = true;
    await_card("Blue (Playing)", "The Band - Radio Example");
    const int64_t first_song = last_activity().start;

    host->pump(1500);
    host->stream_on_air(L"Second Song");
    await_card("Second Song (Playing)", "Radio Example");
    const int64_t second_song = last_activity().start;
    EXPECT_NEAR(static_cast<double>(second_song), static_cast<double>(unix_now()), 2.0);
    EXPECT_GE(second_song, first_song) << "the clock starts again with the song";

    host->pause();
    await_card("Second Song (Stopped)", "Radio Example");
    EXPECT_EQ(last_activity().start, 0) << "no clock while paused";
    host->pump(2500);
    host->resume();
    await_card("Second Song (Playing)", "Radio Example");
    EXPECT_NEAR(static_cast<double>(last_activity().start), static_cast<double>(second_song + 2), 1.5)
        << "the paused time is not counted";

    host->stop();
    EXPECT_TRUE(pump_until([&] { return last_activity() == idle_activity(); }));
    expect_nothing_of_the_url_sent();
}

// The song's cover through the lookup; without one SHOUTcast v2's own art,
// and its own artist and title.
TEST_F(radio_rig, a_song_shows_its_cover_or_the_stations_art)
{
    start();
    host->play(station_url);
    station_known();
    host->stream_on_air(L"The Band - Blue");
    const discord_activity with_cover = await_cover(1);
    EXPECT_EQ(with_cover.state, "Blue (Playing)");
    EXPECT_EQ(with_cover.large_image.rfind("https://e-cdns-images.dzcdn.net/images/cover/", 0), 0u);
    EXPECT_EQ(with_cover.large_text, "Radio Example");

    catalogue_respond(no_match);
    const int before = published();
    host->stream_keys[L"uvox/title"] = L"Nocturne";
    host->stream_keys[L"uvox/artist"] = L"Chopin";
    host->stream_keys[L"uvox/albumart"] = L"https://radio.example/art/nocturne.jpg";
    host->stream_on_air(L"Chopin - Nocturne");
    await_card("Nocturne (Playing)", "Chopin - Radio Example");
    await_requests(2);
    settle();
    EXPECT_EQ(last_activity().large_image, "https://radio.example/art/nocturne.jpg");
    EXPECT_GE(published(), before + 1);
    expect_nothing_of_the_url_sent();
}

// The artist comes from splitting the stream title, guest and all: the
// catalogue's track of that title by another artist is passed over for the
// one by the lead artist.
TEST_F(radio_rig, a_song_with_a_guest_gets_the_cover_of_the_lead_artists_track)
{
    catalogue_respond(
        R"({"status":200,"body":"{\"data\":[)"
        R"({\"id\":1,\"title\":\"Blue\",\"artist\":{\"id\":28,\"name\":\"Somebody Else\"},)"
        R"(\"album\":{\"id\":8,\"title\":\"Blue\",\"cover_medium\":\"https://c/other.jpg\"}},)"
        R"({\"id\":2,\"title\":\"Blue\",\"artist\":{\"id\":27,\"name\":\"The Band\"},)"
        R"(\"album\":{\"id\":9,\"title\":\"First Album\",\"cover_medium\":\"https://c/band.jpg\"}}]}"})");
    start();
    host->play(station_url);
    station_known();
    host->stream_on_air(L"The Band feat. Guest - Blue");
    const discord_activity with_cover = await_cover(1);
    EXPECT_EQ(with_cover.state, "Blue (Playing)");
    EXPECT_EQ(with_cover.large_image, "https://c/band.jpg");
    EXPECT_EQ(with_cover.large_url, "https://www.deezer.com/album/9");
    EXPECT_EQ(with_cover.state_url, "https://www.deezer.com/track/2");
    expect_nothing_of_the_url_sent();
}

// A station that answers none of the keys: the play state alone, whatever
// the settings show; a home page that is the listen URL itself links nowhere.
TEST_F(radio_rig, a_stream_without_keys_shows_the_play_state_alone)
{
    start();
    host->play(station_url);
    host->stream_keys[L"streamurl"] = L"https://user:password@radio.example:8000/live?listen_key=0123abcd";
    host->stream_connecting();
    host->stream_buffering(50);
    EXPECT_TRUE(pump_until([&] { return published() >= 2; }));
    host->library[station_url].display_title = L"Artist - Title (Station)"; // never read for a stream
    host->notify_title();
    settle();
    EXPECT_EQ(published(), 2);
    const discord_activity card = last_activity();
    EXPECT_EQ(card.state, "(Playing)");
    EXPECT_EQ(card.details, "");
    EXPECT_EQ(card.large_image, "winamp-logo");
    EXPECT_EQ(card.large_url, "");
    expect_nothing_of_the_url_sent();
}

// Streams whose addresses carry secrets in every form, and stations whose
// song, name, art and home page repeat them: Discord and the cover services
// get none of them, raw or percent-decoded, in any case.
struct leak_case {
    const wchar_t *location;
    const wchar_t *stream_title; // holds a secret of `location`, or an address
    const wchar_t *station;      // a name of its own, so that each card is told apart
};

const leak_case leaks[] = {
    {L"http://alice.smith:hunter22@radio.example/live", L"alice.smith", L"Station One"},
    {L"http://radio.example/live?listenkey=abcdef123456", L"abcdef123456", L"Station Two"},
    {L"http://radio.example/listen/abcdef123456/stream.mp3", L"Now abcdef123456 - Blue", L"Station Three"},
    {L"http://bob:p%40ss%21word@radio.example/live", L"P@SS!WORD", L"Station Four"},
    {L"http://alice.smith:hunter22@radio.example/live", L"HTTP://ALICE.SMITH:HUNTER22@RADIO.EXAMPLE/LIVE",
     L"Station Five"},
    {L"http://alice.smith:hunter22@radio.example/live", L"https://radio.example:9000/live", L"Station Six"},
    {L"icy://ab:xyz@radio.example/live", L"xyz", L"Station Seven"},
    {L"http://radio.example/live#fr4gment", L"fr4gment", L"Station Eight"},
};

// Lower-cased, as a secret in another case would read.
std::string lower(std::string text)
{
    for (char &c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// `text` with its "%XX" decoded.
std::string decoded(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

const char *const leaked_secrets[] = {
    "alice.smith", "alice",  "hunter22", "abcdef123456", "p@ss!word",     "p%40ss",     "xyz",
    "fr4gment",    "s3cret", "admin:pw", "token=abc",    "radio.example", "art.example"};

TEST_F(radio_rig, secrets_of_the_address_in_every_form_reach_neither_discord_nor_the_catalogue)
{
    catalogue_respond(no_match);
    start();
    for (const leak_case &leak : leaks) {
        host->play(leak.location);
        host->stream_keys[L"streamname"] = leak.station;
        host->stream_keys[L"streamurl"] = L"https://admin:pw@radio.example/";
        host->stream_keys[L"uvox/albumart"] = L"https://dj:s3cret@art.example/now.jpg?token=abc";
        host->stream_on_air(leak.stream_title);
        const std::wstring station = leak.station;
        await_card(std::wstring(leak.stream_title).find(L" - Blue") != std::wstring::npos ? "Blue (Playing)"
                                                                                          : "(Playing)",
                   std::string(station.begin(), station.end()));
        EXPECT_EQ(last_activity().large_image, "winamp-logo");
        EXPECT_EQ(last_activity().large_url, "");
    }
    finish_lookups();
    for (const received_frame &frame : discord->frames()) {
        const std::string seen = lower(decoded(frame.json));
        for (const char *secret : leaked_secrets) {
            EXPECT_EQ(seen.find(secret), std::string::npos) << secret << " in " << frame.json;
        }
    }
    for (const catalogue_request &request : catalogue_requests()) {
        const std::string seen = lower(decoded(decoded(request.path)));
        for (const char *secret : leaked_secrets) {
            EXPECT_EQ(seen.find(secret), std::string::npos) << secret << " in " << request.path;
        }
        EXPECT_EQ(seen.find("://"), std::string::npos) << request.path;
    }
}

// A station's name of ordinary words keeps its place though the address
// holds the same words.
TEST_F(radio_rig, ordinary_words_of_the_address_do_not_hide_the_station)
{
    catalogue_respond(no_match);
    start();
    host->play(L"http://radio.example/live");
    host->stream_keys[L"streamname"] = L"Radio Live";
    host->stream_on_air(L"The Band - Blue");
    await_card("Blue (Playing)", "The Band - Radio Live");
}

} // namespace
