// Demo: a short scripted Winamp session with the real plug-in DLL and the
// fake Discord (files, then an internet radio station through its buffering
// stages, two songs and a rebuffer, then the listener's own lines, header
// and buttons), printing every activity update Discord receives as a card: at
// once on each notification, and again when a track's cover has been found.
#include "fake_discord.h"
#include "sim_host.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

std::unique_ptr<fake_discord> discord;
size_t cards_printed;

// m:ss, as Discord writes times on the bar.
std::string minutes_and_seconds(long long seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

// The elapsed time, and with a known end the bar and the total, as of now.
std::string time_line(const discord_activity &activity)
{
    const long long elapsed = static_cast<long long>(std::time(nullptr)) - activity.start;
    if (activity.end <= activity.start) {
        return minutes_and_seconds(elapsed) + " elapsed";
    }
    const long long total = activity.end - activity.start;
    constexpr int bar_width = 24;
    const int done = static_cast<int>(bar_width * (elapsed < total ? elapsed : total) / total);
    return minutes_and_seconds(elapsed) + " [" + std::string(done, '=') + std::string(bar_width - done, '-') +
           "] " + minutes_and_seconds(total);
}

// What the card's header names: the activity's name, else the application's.
std::string header(const discord_activity &activity)
{
    return activity.name.empty() ? "Winamp" : activity.name;
}

// What the member list shows after the user's name.
std::string member_list_line(const discord_activity &activity, const char *verb)
{
    switch (activity.status_display_type) {
    case 1:
        return std::string(verb) + " " + activity.state;
    case 2:
        return std::string(verb) + " " + activity.details;
    default:
        return std::string(verb) + " " + header(activity);
    }
}

// The card as Discord lays it out: the heading, the image with its hover
// text and link, the two lines, the time; then the member list's line.
void print_card(const received_frame &update)
{
    if (update.clear) {
        std::printf("  [activity cleared: Discord shows nothing]\n");
        return;
    }
    const discord_activity &activity = update.activity;
    const char *verb = activity.type == 2 ? "Listening to" : "Playing";
    std::printf("  +-- %s %s\n", verb, header(activity).c_str());
    if (!activity.large_image.empty()) {
        std::printf("  | image    %s\n", activity.large_image.c_str());
        if (!activity.large_text.empty()) {
            std::printf("  |          on hover \"%s\"\n", activity.large_text.c_str());
        }
        if (!activity.large_url.empty()) {
            std::printf("  |          a click opens %s\n", activity.large_url.c_str());
        }
    }
    const struct {
        const std::string &text;
        const std::string &link;
    } lines[] = {{activity.details, activity.details_url}, {activity.state, activity.state_url}};
    for (const auto &line : lines) {
        if (!line.text.empty()) {
            std::printf("  | %s\n", line.text.c_str());
        }
        if (!line.link.empty()) {
            std::printf("  |          a click opens %s\n", line.link.c_str());
        }
    }
    if (activity.start != 0) {
        std::printf("  | %s\n", time_line(activity).c_str());
    }
    for (const activity_button &button : activity.buttons) {
        std::printf("  | [ %s ]  (friends see it) a click opens %s\n", button.label.c_str(),
                    button.url.c_str());
    }
    std::printf("  +-- member list: %s\n", member_list_line(activity, verb).c_str());
}

size_t update_count()
{
    return discord->updates().size();
}

// Prints the updates Discord received since the last call.
void print_new_cards()
{
    const auto updates = discord->updates();
    if (updates.size() == cards_printed) {
        std::printf("  (nothing sent)\n");
    }
    for (; cards_printed < updates.size(); ++cards_printed) {
        print_card(updates[cards_printed]);
    }
}

// A track activity still waiting for its cover: the cover lookup's worker is
// asking the catalogue meanwhile.
bool waits_for_cover()
{
    const auto updates = discord->updates();
    return !updates.empty() && !updates.back().clear && !updates.back().activity.details.empty() &&
           updates.back().activity.large_image == "winamp-logo";
}

// Runs the host's message loop until Discord receives something new, for at
// most `limit_ms`; returns how long it waited.
DWORD await_update(sim_host &host, DWORD limit_ms)
{
    const DWORD begin = GetTickCount();
    const size_t received = update_count();
    while (update_count() == received && GetTickCount() - begin < limit_ms) {
        host.pump(20);
    }
    return GetTickCount() - begin;
}

// Discord takes 5 updates per 20 s: an update beyond them waits that long.
constexpr DWORD rate_wait_ms = 22000;

// Prints what the notification sent (at once, or when Discord's rate allows);
// then, for a track whose cover is being looked up (unless `cover_may_follow`
// says nothing is looked up, as for a station before its first song), runs the
// host's message loop until the activity comes again with the cover and prints that too.
void step(sim_host &host, const char *what, bool expect_update = true, bool cover_may_follow = true)
{
    if (what[0] != '\0') {
        std::printf("\n%s\n", what);
    }
    const DWORD waited = await_update(host, expect_update ? rate_wait_ms : 300);
    if (waited > 1000) {
        std::printf("  ... %lu ms later, when Discord's rate of 5 updates per 20 s allows:\n", waited);
    }
    print_new_cards();
    if (!cover_may_follow || !waits_for_cover()) {
        return;
    }
    const size_t received = update_count();
    const DWORD cover_waited = await_update(host, rate_wait_ms);
    if (update_count() > received) {
        std::printf("  ... %lu ms later, when the lookup has found the cover:\n", cover_waited);
        print_new_cards();
    } else {
        std::printf("  ... no cover found within %lu ms: the logo stays\n", cover_waited);
    }
}

// Runs the host's message loop until the plug-in, which looks for Discord
// every few seconds, has sent again; prints how long that took.
void await_discord(sim_host &host)
{
    std::printf("  ... %lu ms later (it looks every 5 s, and keeps to Discord's rate of 5 updates per\n"
                "  20 s), the plug-in has found Discord and sent what plays now:\n",
                await_update(host, rate_wait_ms));
}

sim_track tagged(const wchar_t *title, const wchar_t *artist, const wchar_t *album, LRESULT length_seconds)
{
    sim_track track;
    track.tags = {{L"title", title}, {L"artist", artist}, {L"album", album}};
    track.display_title = std::wstring(artist) + L" - " + title;
    track.length_seconds = length_seconds;
    return track;
}

// Quits and unloads the plug-in, puts `settings` into its settings file, and
// loads and starts it again, as a Winamp restarted with a changed file does.
bool restart_with_settings(sim_host &host, const std::wstring &file, const char *settings)
{
    // A new connection counts against the same rate of Discord's.
    host.pump(rate_wait_ms);
    host.quit_plugin();
    host.unload_plugin();
    // The plug-in makes its folder only for a change of the user's.
    CreateDirectoryW(file.substr(0, file.find_last_of(L'\\')).c_str(), nullptr);
    FILE *out = _wfopen(file.c_str(), L"wb");
    if (out == nullptr) {
        return false;
    }
    std::fputs(settings, out);
    std::fclose(out);
    std::printf("\nWinamp restarts with these lines in the settings file:\n%s", settings);
    return host.load_plugin() && host.init_plugin() == 0;
}

} // namespace

// Prints the settings file the plug-in wrote, with its line ends shown.
void print_settings_file(const std::wstring &path)
{
    FILE *file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        std::printf("  settings file: not written\n");
        return;
    }
    std::printf("  settings file %ls:\n    ", path.c_str());
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == '\r') {
            std::printf("\\r");
        } else if (c == '\n') {
            std::printf("\\n\n    ");
        } else {
            std::putchar(c);
        }
    }
    std::printf("(%ld bytes)\n", std::ftell(file));
    std::fclose(file);
}

int main()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    sim_host host;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring plugins = std::wstring(temp) + L"corvane-demo\\Plugins";
    CreateDirectoryW((std::wstring(temp) + L"corvane-demo").c_str(), nullptr);
    CreateDirectoryW(plugins.c_str(), nullptr);
    DeleteFileW((plugins + L"\\tolvek\\config.ini").c_str());
    host.ini_directory_w = std::wstring(temp) + L"corvane-demo";
    host.library[L"C:\\Music\\blue.mp3"] = tagged(L"Blue", L"The Band", L"First Album", 245);
    host.library[L"C:\\Music\\blue.mp3"].tags[L"track"] = L"3";
    host.library[L"C:\\Music\\nocturne.flac"] =
        tagged(L"Nocturne in E-flat", L"Frédéric Chopin", L"Nocturnes, Op. 9", 272);
    host.library[L"C:\\Music\\rage.mp3"] = tagged(L"Tears of Rage", L"The Band", L"Basement Tapes 1967", 323);
    sim_track untagged;
    untagged.extended = false;
    untagged.display_title = L"12. Unknown Artist - track12";
    host.library[L"C:\\Music\\track12.wav"] = untagged;

    std::printf("Discord Corvane demo: a simulated Winamp runs gen_DiscordCorvane.dll\n"
                "against a fake Discord listening on \\\\.\\pipe\\discord-ipc-0.\n\n");
    discord = std::make_unique<fake_discord>();
    if (!host.load_plugin()) {
        std::printf("cannot load gen_DiscordCorvane.dll (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("loaded plug-in: \"%s\" (descriptor version 0x%X)\n", host.descriptor()->description,
                host.descriptor()->version);

    // Discord starts after Winamp, as it may at log-in.
    discord->go_away();
    const int started = host.init_plugin();
    std::printf("init returned %d\n", started);
    std::printf("  main window subclassed: %s\n",
                host.current_procedure() != host.own_procedure() ? "yes" : "no");
    if (started != 0) {
        return 1;
    }
    step(host, "player stopped at start, Discord not running yet:", false);
    discord->come_back();
    std::printf("\nDiscord starts:\n");
    await_discord(host);
    step(host, "", false);

    host.play(L"C:\\Music\\blue.mp3");
    step(host, "plays \"Blue\":");
    host.notify_status();
    step(host, "the same notification again (nothing new to send):", false);
    host.output_time_ms = 42000;
    host.pause();
    step(host, "paused 42 s into the track:");
    host.resume();
    step(host, "resumed:");
    host.seek(120000);
    step(host, "seeks to 2:00 (the host sends no notification; the plug-in reads the position every 2 s):");
    discord->go_away();
    host.pump(300);
    discord->come_back();
    std::printf("\nDiscord quits and comes back (it updates itself):\n");
    await_discord(host);
    step(host, "", false);
    host.play(L"C:\\Music\\nocturne.flac");
    step(host, "next track:");
    host.play(L"C:\\Music\\rage.mp3");
    step(host, "an album Deezer lacks (its cover from the Cover Art Archive, found through MusicBrainz):");
    host.play(L"C:\\Music\\track12.wav");
    step(host, "a file without tags:");

    // Internet radio: the host's display title goes through the URL and its
    // status texts; the card shows only what the stream's keys say.
    const wchar_t station[] = L"http://listener:secret@radio.example:8000/live?listen_key=demo1234";
    host.play(station);
    std::printf("\nplays an internet radio station, %ls\n"
                "(the host's display title: that URL, then \"[Connecting] ...\"):\n",
                station);
    step(host, "", true, false);
    host.stream_connecting();
    step(host, "connecting (the card stays):", false);
    host.stream_keys[L"streamname"] = L"Radio Corvane";
    host.stream_keys[L"streamurl"] = L"https://radio.example/";
    host.stream_buffering(0);
    step(host, "buffering, the station's name known (\"[Buffer: 0%] ...\"):", true, false);
    host.stream_buffering(50);
    host.stream_buffering(100);
    step(host, "\"[Buffer: 50%] ...\", \"[Buffer: 100%] ...\" (nothing new to send):", false, false);
    host.stream_on_air(L"The Band - The Weight");
    step(host, "on air: \"The Band - The Weight (Radio Corvane)\":");
    host.stream_buffering(0);
    host.stream_buffering(70);
    host.stream_on_air(L"The Band - The Weight");
    step(host, "a rebuffer (\"[Buffer: 0%] ...\", \"[Buffer: 70%] ...\"; nothing new to send):", false);
    host.stream_on_air(L"Fr\u00e9d\u00e9ric Chopin - Nocturne in E-flat");
    step(host, "the next song:");
    host.stop();
    step(host, "stopped:");

    // The listener's own lines in Winamp's title syntax, and the artist in the header.
    const std::wstring settings_file = plugins + L"\\tolvek\\config.ini";
    if (!restart_with_settings(host, settings_file,
                               "[Display configuration]\r\n"
                               "Title line=$upper(%title%) %playstate%\r\n"
                               "Artist line=%album%[ (track %tracknumber%)] by %artist%\r\n"
                               "Header shows=1\r\n")) {
        std::printf("cannot restart the plug-in\n");
        return 1;
    }
    step(host, "started, nothing plays:", false);
    host.play(L"C:\\Music\\blue.mp3");
    step(host, "plays \"Blue\" (track 3 of its album):");

    // Two buttons, which the listener's friends see: the track's page at the
    // catalogue and an address of the listener's own.
    if (!restart_with_settings(host, settings_file,
                               "[Display configuration]\r\n"
                               "Button 1=1\r\n"
                               "Button 2=5\r\n"
                               "Button 2 label=More by %artist%\r\n"
                               "Button 2 address=https://www.deezer.com/search/%artist%\r\n")) {
        std::printf("cannot restart the plug-in\n");
        return 1;
    }
    step(host, "started, \"Blue\" plays:");
    host.stop();
    step(host, "stopped:");

    host.quit_plugin();
    step(host,
         "quit (a clear when the rate allows; Discord clears the activity of a closed pipe anyway):", false);
    std::printf("  main window procedure restored: %s\n",
                host.current_procedure() == host.own_procedure() ? "yes" : "no");
    const auto frames = discord->frames();
    std::printf("  Discord received %zu frames on %d connections; protocol faults: %zu\n", frames.size(),
                discord->connections(), discord->faults().size());
    for (const std::string &fault : discord->faults()) {
        std::printf("    %s\n", fault.c_str());
    }
    print_settings_file(plugins + L"\\tolvek\\config.ini");
    host.unload_plugin();
    return 0;
}
