// The presence dispatcher: decides from the host's playback state whether the
// idle activity, the track card or a stream's card is published, or, while
// sharing is switched off, none. For a file it
// takes the host's tags and clock readings and keeps the clock steady across
// readings of the same playback; for a stream, the stream keys and the song's
// own clock. It takes the cover known so far and has the card composed under
// the display settings; it publishes again when the cover arrives later.
#include "presence/presence.h"

#include "common/address.h"
#include "common/stream_secrets.h"
#include "config/settings.h"
#include "cover/cover.h"
#include "discord/connection.h"
#include "host/main_loop.h"
#include "host/playback.h"
#include "presence/card.h"
#include "presence/stream_card.h"
#include "presence/stream_clock.h"
#include "presence/stream_keys.h"
#include "presence/templates.h"

#include <optional>
#include <string>
#include <utility>

namespace {

// True from start-up until shut-down: only then is anything published.
bool publishing;

void update_presence_idle()
{
    discord_activity activity;
    activity.state = "(Idle)";
    activity.large_image = cover_fallback_image;
    connection_publish(std::move(activity));
}

// The clock as last published for a file, which repeated notifications keep.
struct track_clock {
    std::wstring file;
    int64_t start = 0;
};
track_clock last_clock;

// The song clock of the stream playing, which repeated notifications keep.
stream_clock last_stream_clock;

// While a track plays with its clock shown, its position is read again this
// often: a seek the host tells no one of (its jump dialog, another plug-in,
// a remote control, a click on the position bar) moves the time bar within
// this time.
constexpr unsigned position_poll_ms = 2000;

// A tick of the position poll: only a clock that really moved (a seek), or
// a playback no longer running, has the presence decided again; a track that
// just plays on costs one reading of the position and nothing is sent.
// Without a position from the host, "now" is all a reading gives: that
// creeping start is no seek.
void poll_position()
{
    if (host_playback_state() != 1) {
        update_presence();
        return;
    }
    const host_clock_reading clock = host_read_clock();
    if (clock.position_known && steady_clock_start(last_clock.start, clock.start) != last_clock.start) {
        update_presence();
    }
}

// The poll runs only while a playing track's clock is shown: stopped, paused
// or idle, nothing wakes up.
void follow_position(bool clock_shown)
{
    if (clock_shown) {
        main_loop_ticks_start(position_poll_ms, &poll_position);
    } else {
        main_loop_ticks_stop();
    }
}

bool wants_cover(const cfg_settings &settings)
{
    return settings.display_song_info && settings.display_album_art;
}

// The title a file is shown by. A file without a title tag is named by its
// file, not by the host's display title, which would repeat the artist
// ("Artist - track12"). A title that names an address is not shown.
std::wstring title_of(const host_track_tags &tags)
{
    return publishable_or_empty(
        tags.extended && tags.title[0] == L'\0' ? file_name_part(tags.file) : std::wstring(tags.title), {});
}

// The artist, album and title an entry is shown and its cover looked up by.
struct cover_subject {
    std::wstring artist;
    std::wstring album;
    std::wstring title;
};

// A file's: its tags as they may be shown (artist and album only with
// extended information).
cover_subject file_subject(const host_track_tags &tags)
{
    if (!tags.extended) {
        return {L"", L"", title_of(tags)};
    }
    return {publishable_or_empty(tags.artist, {}), publishable_or_empty(tags.album, {}), title_of(tags)};
}

// The templates as last formatted, with what they were formatted from: the
// host formats them again only when the entry, its fields, the play state,
// its tags (tags_generation) or the settings change, not at every notification.
struct template_cache {
    bool filled = false;
    std::wstring file;
    title_fields fields;
    cfg_settings settings;
    unsigned tags_generation = 0;
    formatted_templates result;
};
template_cache published_templates;
// The same for the dialog's preview, which asks twice a second.
template_cache preview_templates;
// Counts the host's notices that a file's tags may have changed.
unsigned tags_generation;

// What a card is made under: the settings, whether covers not known yet
// are looked up, the clocks it reads and keeps, and the formatted templates
// it reuses while what they are formatted from stays the same.
struct card_context {
    const cfg_settings &settings;
    bool look_up_covers;
    track_clock &clock;
    stream_clock &song_clock;
    template_cache &templates;
};

formatted_templates templates_for(const card_context &context, const std::wstring &file,
                                  const title_fields &fields)
{
    if (!has_templates(context.settings)) {
        return {};
    }
    template_cache &cache = context.templates;
    if (!cache.filled || cache.file != file || cache.fields != fields || cache.settings != context.settings ||
        cache.tags_generation != tags_generation) {
        cache.result = format_templates(file, fields, context.settings);
        cache.file = file;
        cache.fields = fields;
        cache.settings = context.settings;
        cache.tags_generation = tags_generation;
        cache.filled = true;
    }
    return cache.result;
}

cover_image cover_of(const card_context &context, const wchar_t *artist, const wchar_t *album,
                     const wchar_t *title)
{
    return context.look_up_covers ? cover_image_for(artist, album, title)
                                  : cover_image_known(artist, album, title);
}

// An entry read like a file may still be an address (a scheme of another
// decoder, say "ftp://user:password@host/…"): what a template asks of the
// host for it (its folder's name) keeps the address's secrets. A CD track
// ("cda://D,1") or a "file:///" entry has none.
std::vector<std::string> entry_secrets(const std::wstring &file)
{
    if (file.find(L"://") == std::wstring::npos) {
        return {};
    }
    const std::string location = utf16_to_utf8(file);
    const std::optional<std::string> scheme = address_scheme(location);
    if (!scheme || *scheme == "cda" || *scheme == "file") {
        return {};
    }
    return stream_secrets(location);
}

// A local file: its tags, its clock from the host's position, its album's cover.
std::optional<discord_activity> file_card(const card_context &context, const std::wstring &file,
                                          int playback_state)
{
    const cfg_settings &settings = context.settings;
    track_facts track;
    track.playback_state = playback_state;
    if (settings.show_elapsed_time && playback_state == 1) {
        track.clock_start = host_read_clock().start;
        track.length_seconds = host_track_length_seconds();
    }

    host_track_tags tags{};
    host_read_tags(file, &tags);
    if (track.clock_start > 0) {
        const int64_t previous = context.clock.file == tags.file ? context.clock.start : 0;
        track.clock_start = steady_clock_start(previous, track.clock_start);
        context.clock = {tags.file, track.clock_start};
    }
    track.extended = tags.extended;
    const cover_subject names = file_subject(tags);
    track.title = names.title;
    if (tags.extended) {
        track.artist = names.artist;
        track.album = names.album;
        if (wants_cover(settings)) {
            cover_image image =
                cover_of(context, names.artist.c_str(), names.album.c_str(), names.title.c_str());
            track.image = std::move(image.large_image);
            track.album_page = std::move(image.large_url);
            track.artist_page = std::move(image.artist_url);
            track.title_page = std::move(image.title_url);
        }
    }
    title_fields fields;
    fields.playback_state = playback_state;
    fields.title = names.title;
    fields.artist = track.artist;
    fields.album = track.album;
    track.formatted = templates_for(context, file, fields);
    std::optional<discord_activity> card = compose_track_card(track, settings);
    if (card) {
        card->withheld = entry_secrets(file);
    }
    return card;
}

// What the stream keys of the playing `location` say of its song and
// station, and the secrets of its address.
struct stream_reading {
    stream_song song;
    utf16_string station;
    std::string home_page;
    std::string album_art;
    std::vector<std::string> secrets;
};

stream_reading read_stream(const std::wstring &location)
{
    host_stream_keys answers{};
    host_read_stream_keys(location, &answers);
    const stream_keys keys{answers.stream_title, answers.uvox_title, answers.uvox_artist,
                           answers.station,      answers.home_page,  answers.album_art};
    std::vector<std::string> secrets = stream_secrets(utf16_to_utf8(location));
    // A URL that fills its buffer may have been cut short: it does not fit.
    const auto whole_url = [](utf16_view url) {
        return url.size() >= host_tag_capacity ? std::string() : utf16_to_utf8(url);
    };
    return {stream_song_of(keys, secrets), stream_station_of(keys, secrets), whole_url(keys.home_page),
            whole_url(keys.album_art), std::move(secrets)};
}

// Internet radio: never the URL nor the host's display title (its status
// texts), only what the stream keys say; the clock counts from the song's start.
std::optional<discord_activity> stream_card(const card_context &context, const std::wstring &location,
                                            int playback_state)
{
    const cfg_settings &settings = context.settings;
    stream_reading reading = read_stream(location);
    stream_facts stream;
    stream.playback_state = playback_state;
    const int64_t song_start = advance_stream_clock(&context.song_clock, location, reading.song,
                                                    playback_state == 1, host_clock_now());
    if (settings.show_elapsed_time) {
        stream.clock_start = song_start;
    }
    if (wants_cover(settings)) {
        cover_image image = cover_of(context, reading.song.artist.c_str(), L"", reading.song.title.c_str());
        stream.image = std::move(image.large_image);
        stream.album_page = std::move(image.large_url);
        stream.artist_page = std::move(image.artist_url);
        stream.title_page = std::move(image.title_url);
        stream.station_art = std::move(reading.album_art);
    }
    stream.station_page = std::move(reading.home_page);
    title_fields fields;
    fields.stream = true;
    fields.playback_state = playback_state;
    fields.title = reading.song.title;
    fields.artist = reading.song.artist;
    fields.station = reading.station;
    stream.formatted = templates_for(context, location, fields);
    stream.song = std::move(reading.song);
    stream.station = std::move(reading.station);
    stream.secrets = std::move(reading.secrets);
    return compose_stream_card(stream, settings);
}

// The card of the entry the host plays or pauses.
std::optional<discord_activity> playing_card(const card_context &context, const std::wstring &file, int state)
{
    return is_stream_location(file) ? stream_card(context, file, state) : file_card(context, file, state);
}

std::optional<cover_subject> playing_cover_subject()
{
    const std::wstring file = host_playing_file();
    if (is_stream_location(file)) {
        stream_song song = read_stream(file).song;
        return cover_subject{std::move(song.artist), L"", std::move(song.title)};
    }
    host_track_tags tags{};
    host_read_tags(file, &tags);
    if (!tags.extended) {
        return std::nullopt;
    }
    return file_subject(tags);
}

} // namespace

void presence_start()
{
    publishing = true;
}

void presence_stop()
{
    publishing = false;
    follow_position(false);
}

void update_presence()
{
    if (!publishing) {
        return;
    }
    // Off: Discord's activity is cleared, and neither the position poll nor
    // any cover lookup runs until sharing is switched on again.
    cover_hold(!config.share_on_discord);
    if (!config.share_on_discord) {
        follow_position(false);
        connection_publish(std::nullopt);
        return;
    }
    const int state = host_playback_state();
    if (state == 1 || state == 3) {
        const std::wstring file = host_playing_file();
        const card_context context{config, true, last_clock, last_stream_clock, published_templates};
        if (is_stream_location(file)) {
            last_clock = {};
            connection_publish(stream_card(context, file, state));
            // The host's position does not follow a stream's songs: nothing to poll.
            follow_position(false);
        } else {
            last_stream_clock = {};
            connection_publish(file_card(context, file, state));
            follow_position(state == 1 && config.show_elapsed_time);
        }
    } else if (state == 0) {
        last_clock = {};
        last_stream_clock = {};
        published_templates = {};
        preview_templates = {};
        update_presence_idle();
        follow_position(false);
    }
}

void republish_with_cover(const cover_key &found)
{
    const int state = host_playback_state();
    if ((state != 1 && state != 3) || !wants_cover(config) || !config.share_on_discord) {
        return;
    }
    // A cover for an album or song the user has left only stays in the cache.
    const std::optional<cover_subject> playing = playing_cover_subject();
    if (playing &&
        cover_key_of(playing->artist.c_str(), playing->album.c_str(), playing->title.c_str()) == found) {
        update_presence();
    }
}

void presence_tags_changed()
{
    ++tags_generation;
    update_presence();
}

std::optional<discord_activity> presence_card_under(const cfg_settings &settings)
{
    const int state = host_playback_state();
    if (state != 1 && state != 3) {
        return std::nullopt;
    }
    // The preview's own copies: the published clocks stay as they are.
    track_clock clock = last_clock;
    stream_clock song_clock = last_stream_clock;
    const card_context context{settings, false, clock, song_clock, preview_templates};
    return playing_card(context, host_playing_file(), state);
}
