#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "response_compression.h"
#include "utf8_text.h"

namespace propsim_tools {
namespace {

TEST(Utf8Text, InvalidBytesAreEscapedAndValidTextKept)
{
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain", "plain"},
        {"\xE2\x82\xAC and \xF0\x9D\x84\x9E", "\xE2\x82\xAC and \xF0\x9D\x84\x9E"},
        {"/x\xFF", "/x\\xFF"},
        {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"a\x80", "a\\x80"},                           // a stray continuation
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xE2\x82", "\\xE2\\x82"},                    // cut short
        {"\xE2\x82z", "\\xE2\\x82z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(with_invalid_utf8_escaped(c.text), c.escaped);
        EXPECT_EQ(is_valid_utf8(c.text), c.text == c.escaped);
        EXPECT_TRUE(is_valid_utf8(with_invalid_utf8_escaped(c.text)));
    }
}

TEST(ResponseCompression, GzipOnlyWhereAccepted)
{
    const struct {
        const char* accept;
        bool gzip;
    } cases[] = {
        {"gzip, deflate, br", true},
        {"br;q=1.0, gzip;q=0.5", true},
        {"*", true},
        {"GZIP", true},
        {"", false},
        {"br", false},
        {"gzip;q=0", false},
        {"gzip;q=0.000, *", false},
        {"*;q=0", false},
        {"identity", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept);
        EXPECT_EQ(accepts_gzip(c.accept), c.gzip);
    }
}

TEST(ResponseCompression, LargeTextBodiesGoOutAsGzipThatInflatesBack)
{
    std::string document;
    for (int i = 0; document.size() < 200'000; ++i)
        document += "{\"year\": " + std::to_string(i % 30) + ", \"value\": 0.12345},";
    http_response large{200, "application/json", document, {}, false, false};
    compress_for_client(large, "gzip");
    EXPECT_LT(large.body.size(), document.size() / 5);
    ASSERT_EQ(large.fields.back(),
              (std::pair<std::string, std::string>{"Content-Encoding", "gzip"}));

    z_stream stream{};
    ASSERT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::string inflated(document.size() + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(large.body.data());
    stream.avail_in = static_cast<uInt>(large.body.size());
    stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
    stream.avail_out = static_cast<uInt>(inflated.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    inflated.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_EQ(inflated, document);

    http_response small{200, "application/json", "{}", {}, false, false};
    compress_for_client(small, "gzip");
    EXPECT_EQ(small.body, "{}");
    http_response png{200, "image/png", document, {}, false, false};
    compress_for_client(png, "gzip");
    EXPECT_EQ(png.body, document);
    EXPECT_TRUE(png.fields.empty());
}

}  // namespace
}  // namespace propsim_tools
