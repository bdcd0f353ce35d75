// Addresses taken apart, the limits of a publishable address, and the
// secrets of a stream's address found in texts in every form.
#include "common/address.h"
#include "common/address_limits.h"
#include "common/stream_secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct split_case {
    const char *what;
    const char *text;
    address_parts parts;
};

class addresses : public testing::TestWithParam<split_case> {};

TEST_P(addresses, split_into_their_decoded_parts)
{
    const std::optional<address_parts> parts = split_address(GetParam().text);
    ASSERT_TRUE(parts);
    const address_parts &want = GetParam().parts;
    EXPECT_EQ(parts->scheme, want.scheme);
    EXPECT_EQ(parts->has_user, want.has_user);
    EXPECT_EQ(parts->user, want.user);
    EXPECT_EQ(parts->has_password, want.has_password);
    EXPECT_EQ(parts->password, want.password);
    EXPECT_EQ(parts->host, want.host);
    EXPECT_EQ(parts->port, want.port);
    EXPECT_EQ(parts->path_segments, want.path_segments);
    EXPECT_EQ(parts->has_query, want.has_query);
    ASSERT_EQ(parts->query.size(), want.query.size());
    for (size_t i = 0; i < want.query.size(); ++i) {
        EXPECT_EQ(parts->query[i].name, want.query[i].name);
        EXPECT_EQ(parts->query[i].value, want.query[i].value);
    }
    EXPECT_EQ(parts->has_fragment, want.has_fragment);
    EXPECT_EQ(parts->fragment, want.fragment);
}

INSTANTIATE_TEST_SUITE_P(
    cases, addresses,
    testing::Values(
        split_case{
            "everything",
            "HTTP://alice.smith:hunter22@Radio.Example:8000/listen/abc/stream.mp3?listenkey=k1&x=#frag",
            {"http",
             true,
             "alice.smith",
             true,
             "hunter22",
             "radio.example",
             "8000",
             {"listen", "abc", "stream.mp3"},
             true,
             {{"listenkey", "k1"}, {"x", ""}},
             true,
             "frag"}},
        split_case{"percent_encoded_password",
                   "http://bob:p%40ss%21word@radio.example/",
                   {"http", true, "bob", true, "p@ss!word", "radio.example", "", {}, false, {}, false, ""}},
        split_case{"user_without_password",
                   "https://dj@art.example/now.jpg",
                   {"https", true, "dj", false, "", "art.example", "", {"now.jpg"}, false, {}, false, ""}},
        split_case{"at_sign_in_the_path",
                   "https://art.example/a@b",
                   {"https", false, "", false, "", "art.example", "", {"a@b"}, false, {}, false, ""}},
        split_case{
            "cd_track", "cda://D,1", {"cda", false, "", false, "", "d,1", "", {}, false, {}, false, ""}},
        split_case{
            "file_address",
            "file:///C:/Music/blue%20one.mp3",
            {"file", false, "", false, "", "", "", {"C:", "Music", "blue one.mp3"}, false, {}, false, ""}},
        split_case{"ipv6_host",
                   "http://[::1]:8000/",
                   {"http", false, "", false, "", "[::1]", "8000", {}, false, {}, false, ""}},
        split_case{"bad_percent_stays",
                   "http://h/50%zz%4",
                   {"http", false, "", false, "", "h", "", {"50%zz%4"}, false, {}, false, ""}}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(addresses, need_a_scheme)
{
    EXPECT_FALSE(split_address("C:\\Music\\http - blue.mp3"));
    EXPECT_FALSE(split_address("radio.example:8000/live"));
    EXPECT_FALSE(split_address("://radio.example"));
    EXPECT_FALSE(split_address("1http://radio.example"));
    EXPECT_EQ(address_scheme("Uvox://radio.example"), "uvox");
}

TEST(addresses, percent_encode_every_byte_but_the_unreserved)
{
    std::string out = "q=";
    append_percent_encoded(out, "a b&c=d/é~");
    EXPECT_EQ(out, "q=a%20b%26c%3Dd%2F%C3%A9~");
}

struct limit_case {
    const char *what;
    std::string url;
    bool within;
};

class address_limits : public testing::TestWithParam<limit_case> {};

TEST_P(address_limits, keep_plain_https_addresses_of_their_length)
{
    EXPECT_EQ(is_within_address_limits(GetParam().url, link_address_max_bytes), GetParam().within);
}

INSTANTIATE_TEST_SUITE_P(
    cases, address_limits,
    testing::Values(limit_case{"https", "https://art.example/now.jpg?size=2", true},
                    limit_case{"longest", "https://a/" + std::string(link_address_max_bytes - 10, 'a'), true},
                    limit_case{"too_long", "https://a/" + std::string(link_address_max_bytes - 9, 'a'),
                               false},
                    limit_case{"http", "http://art.example/now.jpg", false},
                    limit_case{"no_host", "https:///now.jpg", false},
                    limit_case{"user", "https://dj@art.example/now.jpg", false},
                    limit_case{"user_and_password", "https://dj:s3cret@art.example/now.jpg", false},
                    limit_case{"space", "https://art.example/now playing.jpg", false},
                    limit_case{"beyond_ascii", "https://art.example/caf\xC3\xA9.jpg", false}),
    [](const auto &info) { return std::string(info.param.what); });

constexpr char credentials_stream[] =
    "http://alice.smith:hunter22@radio.example:8000/live?listenkey=abcdef123456";
constexpr char token_stream[] = "http://radio.example/listen/abcdef123456/stream.mp3#fr4gment";
constexpr char encoded_stream[] = "http://bob:p%40ss%21word@radio.example/live";
constexpr char short_stream[] = "https://ab:xyz@radio.example/live?k=7";
constexpr char token_host_stream[] = "http://u7f3k9.stream.example/live";
constexpr char plain_stream[] = "http://radio.example/live";
constexpr char ip_stream[] = "http://178.32.1.5:8000/stream?a1b2c3d4e5f6";

struct text_case {
    const char *what;
    const char *location;
    const char *text;
    bool publishable;
};

class stream_texts : public testing::TestWithParam<text_case> {};

TEST_P(stream_texts, are_published_only_without_a_secret_or_an_address)
{
    EXPECT_EQ(text_is_publishable(GetParam().text, stream_secrets(GetParam().location)),
              GetParam().publishable);
}

INSTANTIATE_TEST_SUITE_P(
    cases, stream_texts,
    testing::Values(text_case{"user_name_alone", credentials_stream, "alice.smith", false},
                    text_case{"password", credentials_stream, "now: hunter22", false},
                    text_case{"query_value_alone", credentials_stream, "abcdef123456", false},
                    text_case{"query_value_in_other_case", credentials_stream, "ABCDEF123456 live", false},
                    text_case{"path_token", token_stream, "Token abcdef123456", false},
                    text_case{"fragment", token_stream, "fr4gment", false},
                    text_case{"percent_encoded_password_decoded", encoded_stream, "p@ss!word", false},
                    text_case{"percent_encoded_password_as_given", encoded_stream, "p%40ss%21word", false},
                    text_case{"password_in_capitals", encoded_stream, "P@SS!WORD", false},
                    text_case{"address_in_other_case", credentials_stream,
                              "HTTP://ALICE.SMITH:HUNTER22@RADIO.EXAMPLE:8000/LIVE", false},
                    text_case{"address_with_another_scheme_and_port", credentials_stream,
                              "https://radio.example:9000/live?listenkey=abcdef123456", false},
                    text_case{"any_address", plain_stream, "Now at http://other.example", false},
                    text_case{"short_secret_as_a_word", short_stream, "xyz - Blue", false},
                    text_case{"short_query_value_as_a_word", short_stream, "Part 7", false},
                    text_case{"short_secret_inside_a_word", short_stream, "Xyzzy", true},
                    text_case{"short_user_inside_a_word", short_stream, "Abba - Waterloo", true},
                    text_case{"token_host_label", token_host_stream, "u7f3k9", false},
                    text_case{"ordinary_words", plain_stream, "Radio Live", true},
                    text_case{"host_label_words", token_host_stream, "Stream Live", true},
                    text_case{"a_song", credentials_stream, "The Band - Blue", true},
                    text_case{"numbers_of_an_ip_address", ip_stream, "Mambo No. 5", true},
                    text_case{"key_given_alone", ip_stream, "A1B2C3D4E5F6 - Blue", false},
                    text_case{"not_a_stream", "C:\\Music\\blue.mp3", "The Band - Blue", true}),
    [](const auto &info) { return std::string(info.param.what); });

struct station_case {
    const char *what;
    const char *address;
    bool usable;
};

class station_addresses : public testing::TestWithParam<station_case> {};

TEST_P(station_addresses, are_used_only_plain_https_without_the_streams_secrets)
{
    EXPECT_EQ(station_address_is_usable(GetParam().address, stream_secrets(credentials_stream),
                                        image_address_max_bytes),
              GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(
    cases, station_addresses,
    testing::Values(station_case{"plain_https", "https://art.example/now.jpg", true},
                    station_case{"on_the_streams_host", "https://radio.example/", true},
                    station_case{"credentials", "https://dj:s3cret@art.example/now.jpg", false},
                    station_case{"user", "https://dj@art.example/now.jpg", false},
                    station_case{"query", "https://art.example/now.jpg?token=abc", false},
                    station_case{"fragment", "https://art.example/now.jpg#x", false},
                    station_case{"http", "http://art.example/now.jpg", false},
                    station_case{"the_streams_secret", "https://art.example/abcdef123456.jpg", false},
                    station_case{"the_streams_password_in_capitals", "https://art.example/HUNTER22/", false}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
