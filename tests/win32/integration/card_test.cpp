// The listener's own card through the shipped plug-in: lines written in the
// host's title syntax and formatted by the host (a file's own tags, a
// stream's own fields only, an empty result, an older host), the header, the
// buttons, the default card exactly as before, and formatting only when what
// is shown changes.
#include "files.h"
#include "rig.h"

#include <algorithm>

namespace {

const wchar_t blue_file[] = L"C:\\Music\\First Album\\blue.mp3";
const wchar_t station_url[] = L"http://user:password@radio.example:8000/live?listen_key=0123abcd";

// What no frame may hold of the station's URL.
const char *const url_parts[] = {"http://",    "user:",    "password",
                                 "listen_key", "0123abcd", "radio.example:8000"};

const char no_match[] = R"({"status":200,"body":"{\"data\":[],\"total\":0}"})";

class card_rig : public plugin_rig {
  protected:
    void SetUp() override
    {
        plugin_rig::SetUp();
        root = fresh_test_folder();
    }

    void TearDown() override
    {
        plugin_rig::TearDown();
        remove_tree(root);
    }

    // Loads the plug-in with `lines` ("Key=value" each) in its settings file,
    // after the defaults' switches, and Blue in the host's library.
    void load_with(const std::vector<std::string> &lines)
    {
        std::string text = "[Display configuration]\r\n";
        for (const std::string &line : lines) {
            text += line + "\r\n";
        }
        SHCreateDirectoryExW(nullptr, (root + L"\\Plugins\\tolvek").c_str(), nullptr);
        write_file(root + L"\\Plugins\\tolvek\\config.ini", text);
        load();
        host->ini_directory_w = root;
        sim_track blue = tagged_track(L"Blue", L"The Band", L"First Album");
        blue.tags[L"genre"] = L"Rock";
        blue.tags[L"track"] = L"3";
        host->library[blue_file] = blue;
    }

    // Starts the plug-in with Blue playing (or paused).
    void start_with_blue(LRESULT state = 1)
    {
        host->playing_file = blue_file;
        host->playback_state = state;
        host->seek_unheard(0);
        ASSERT_EQ(host->init_plugin(), 0);
        started = true;
        await_published(1);
    }

    void start_with_station()
    {
        catalogue_respond(no_match);
        host->stream_keys[L"streamname"] = L"Radio Corvane";
        host->stream_keys[L"streamurl"] = L"https://radio.example/";
        host->stream_keys[L"streamtitle"] = L"The Band - The Weight";
        host->library[station_url].extended = false;
        host->library[station_url].display_title = L"The Band - The Weight (Radio Corvane)";
        start_with_blue();
        // From here on, what the host formats is the stream's alone.
        host->formatted_entries.clear();
        host->host_fields_asked.clear();
        host->playing_file = station_url;
        host->playback_state = 1;
        const int before = published();
        host->notify_status();
        await_published(before + 1);
    }

    // Starts the plug-in with the station or with Blue playing.
    void start_with_entry(bool station)
    {
        if (station) {
            start_with_station();
        } else {
            start_with_blue();
        }
    }

    void expect_nothing_of_the_url_sent()
    {
        for (const received_frame &frame : discord->frames()) {
            for (const char *part : url_parts) {
                EXPECT_EQ(frame.json.find(part), std::string::npos) << part << " in " << frame.json;
            }
        }
        for (const std::wstring &entry : host->formatted_entries) {
            EXPECT_EQ(entry.find(L"radio.example"), std::wstring::npos)
                << "the address went to the formatter";
        }
    }

    std::wstring root;
};

// The switches that keep the cover and the clock off the card, so that one
// update shows it whole.
const std::vector<std::string> plain = {"Display album art=0", "Show elapsed time=0"};

std::vector<std::string> plus(std::vector<std::string> lines, const std::vector<std::string> &more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The activity object of a SET_ACTIVITY frame, as its JSON text.
std::string activity_json(const std::string &frame)
{
    const size_t start = frame.find("\"activity\":");
    return start == std::string::npos ? std::string() : frame.substr(start, frame.size() - start - 2);
}

TEST_F(card_rig, a_listener_who_changes_nothing_sees_the_same_frames_and_nothing_is_formatted)
{
    load_with(plain);
    start_with_blue();
    host->pause();
    await_published(2);
    EXPECT_EQ(activity_json(discord->updates()[0].json),
              R"j("activity":{"type":2,"state":"Blue (Playing)","details":"The Band - First Album"})j");
    EXPECT_EQ(activity_json(discord->updates()[1].json),
              R"j("activity":{"type":2,"state":"Blue (Stopped)","details":"The Band - First Album"})j");
    EXPECT_EQ(host->queries_received(IPC_FORMAT_TITLE_EXTENDED), 0);
}

struct template_case {
    const char *what;
    std::vector<std::string> settings;
    bool stream;
    const char *state;
    const char *details;
};

class templates : public card_rig, public testing::WithParamInterface<template_case> {};

TEST_P(templates, are_formatted_by_the_host_with_the_plug_ins_own_fields)
{
    const template_case &test = GetParam();
    load_with(plus(plain, test.settings));
    start_with_entry(test.stream);
    const discord_activity card = last_activity();
    EXPECT_EQ(card.state, test.state);
    EXPECT_EQ(card.details, test.details);
    expect_nothing_of_the_url_sent();
    if (test.stream) {
        for (const std::wstring &field : host->host_fields_asked) {
            ADD_FAILURE() << "the host answered a stream's field itself: "
                          << std::string(field.begin(), field.end());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    card, templates,
    testing::Values(
        template_case{
            "the host's own tags and brackets",
            {"Title line=%tracknumber%. %title% %playstate%", "Artist line=%artist%[ (%genre%)][ %year%]"},
            false,
            "3. Blue (Playing)",
            "The Band (Rock)"},
        template_case{"if2 quotes and upper",
                      {"Title line=$upper(%title%)' [live]'", "Artist line=$if2(%composer%,%album%)"},
                      false,
                      "BLUE [live]",
                      "First Album"},
        template_case{"if and the file's folder",
                      {"Title line=$if(%album%,%folder%,none)", "Artist line=%filename%"},
                      false,
                      "First Album",
                      "C:\\Music\\First Album\\blue.mp3"},
        template_case{"boxes govern the plug-in's fields",
                      {"Display title=0", "Title line=[%title% ]%playstate%", "Artist line=%artist%"},
                      false,
                      "(Playing)",
                      "The Band"},
        template_case{"an empty result falls back to the built-in line",
                      {"Title line=[%composer%]", "Artist line=[%year%]"},
                      false,
                      "Blue (Playing)",
                      "The Band - First Album"},
        template_case{
            "the defaults the dialog shows give the built-in lines",
            {"Title line=[%title% ]%playstate%", "Artist line=$if(%artist%,%artist%[ - %album%],[%album%])"},
            false,
            "Blue (Playing)",
            "The Band - First Album"},
        template_case{"a stream's own fields",
                      {"Title line=%title% on %station%", "Artist line=%artist% %playstate%"},
                      true,
                      "The Weight on Radio Corvane",
                      "The Band (Playing)"},
        template_case{"a stream's address never shows",
                      {"Title line=%filename%[%folder%][%streamtitle%]%title%", "Artist line=[%streamurl%]"},
                      true,
                      "The Weight",
                      "The Band - Radio Corvane"}),
    [](const testing::TestParamInfo<template_case> &info) { return readable_test_name(info.param.what); });

TEST_F(card_rig, an_older_host_that_cannot_format_gives_the_built_in_lines)
{
    load_with(plus(plain, {"Title line=%artist%!", "Artist line=%title%!"}));
    host->formats_titles = false;
    start_with_blue();
    EXPECT_EQ(last_activity().state, "Blue (Playing)");
    EXPECT_EQ(last_activity().details, "The Band - First Album");
    EXPECT_EQ(host->queries_received(IPC_FORMAT_TITLE_EXTENDED), 2)
        << "it was asked, and ignored the message";
}

TEST_F(card_rig, a_host_older_than_the_formatter_is_not_asked)
{
    load_with(plus(plain, {"Title line=%artist%!"}));
    host->version = 0x5036;
    start_with_blue();
    EXPECT_EQ(last_activity().state, "Blue (Playing)");
    EXPECT_EQ(host->queries_received(IPC_FORMAT_TITLE_EXTENDED), 0);
}

// A track change's burst of notifications formats each template once; a
// pause formats them again (the play state changed), a repeated title
// notification does not.
TEST_F(card_rig, templates_are_formatted_only_when_what_is_shown_changes)
{
    load_with(plus(plain, {"Title line=%title% %playstate%", "Artist line=%artist%"}));
    start_with_blue();
    settle();
    const int at_start = host->queries_received(IPC_FORMAT_TITLE_EXTENDED);
    EXPECT_EQ(at_start, 2);
    host->library[L"C:\\Music\\red.mp3"] = tagged_track(L"Red", L"The Band", L"First Album");
    host->play(L"C:\\Music\\red.mp3");
    await_published(2);
    settle();
    EXPECT_EQ(last_activity().state, "Red (Playing)");
    EXPECT_EQ(host->queries_received(IPC_FORMAT_TITLE_EXTENDED), at_start + 2);
    host->notify_title();
    settle();
    EXPECT_EQ(host->queries_received(IPC_FORMAT_TITLE_EXTENDED), at_start + 2);
    host->pause();
    await_published(3);
    settle();
    EXPECT_EQ(last_activity().state, "Red (Stopped)");
    EXPECT_EQ(host->queries_received(IPC_FORMAT_TITLE_EXTENDED), at_start + 4);
}

struct header_case {
    const char *what;
    std::vector<std::string> settings;
    bool stream;
    const char *name;
};

class headers : public card_rig, public testing::WithParamInterface<header_case> {};

TEST_P(headers, say_what_the_listener_listens_to)
{
    const header_case &test = GetParam();
    load_with(plus(plain, test.settings));
    start_with_entry(test.stream);
    const discord_activity card = last_activity();
    EXPECT_EQ(card.name, test.name);
    EXPECT_EQ(card.status_display_type, 0) << "the member list follows the header";
    expect_nothing_of_the_url_sent();
}

INSTANTIATE_TEST_SUITE_P(
    card, headers,
    testing::Values(header_case{"Winamp by default", {}, false, ""},
                    header_case{"the artist", {"Header shows=1"}, false, "The Band"},
                    header_case{"the title", {"Header shows=2"}, false, "Blue"},
                    header_case{"a stream's song title", {"Header shows=2"}, true, "The Weight"}),
    [](const testing::TestParamInfo<header_case> &info) { return readable_test_name(info.param.what); });

TEST_F(card_rig, a_stream_without_a_song_shows_its_station_in_the_header)
{
    load_with(plus(plain, {"Header shows=1"}));
    start_with_blue();
    host->play(station_url);
    host->stream_keys[L"streamname"] = L"Radio Corvane";
    host->stream_buffering(0);
    EXPECT_TRUE(pump_until([&] { return published() >= 2 && last_activity().name == "Radio Corvane"; }))
        << last_activity().name;
    expect_nothing_of_the_url_sent();
}

TEST_F(card_rig, buttons_open_the_catalogues_pages_and_the_listeners_own_address)
{
    load_with({"Show elapsed time=0", "Button 1=1", "Button 2=5", "Button 2 label=More by %artist%",
               "Button 2 address=https://example.org/search?q=%artist%&n=%tracknumber%"});
    start_with_blue();
    const discord_activity card = await_cover(0);
    ASSERT_EQ(card.buttons.size(), 2u);
    EXPECT_EQ(card.buttons[0], (activity_button{"Track page", "https://www.deezer.com/track/3135556"}));
    EXPECT_EQ(card.buttons[1],
              (activity_button{"More by The Band", "https://example.org/search?q=The%20Band&n=3"}));
}

TEST_F(card_rig, a_button_without_an_address_is_left_out_and_a_station_opens_its_home_page)
{
    load_with(plus(plain, {"Button 1=1", "Button 2=4"}));
    start_with_station();
    EXPECT_EQ(last_activity().buttons,
              (std::vector<activity_button>{{"Station's home page", "https://radio.example/"}}));
    expect_nothing_of_the_url_sent();
}

} // namespace
