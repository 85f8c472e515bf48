#include "http_request.h"

#include <string>

#include <gtest/gtest.h>

namespace propsim_tools {
namespace {

using step = http_request_reader::step;

// Reads the bytes as one piece, or a byte at a time, to the end of the
// request or its refusal.
struct outcome {
    step last;
    http_request_reader reader;
};

outcome read_all(std::string_view bytes, bool byte_by_byte, http_limits limits = {})
{
    http_request_reader reader(limits);
    step s = step::more;
    const auto advance = [&](std::string_view piece) {
        s = reader.read(piece);
        while (s == step::head) s = reader.read({});
    };
    if (!byte_by_byte) advance(bytes);
    for (std::size_t i = 0; byte_by_byte && i < bytes.size() && s == step::more; ++i)
        advance(bytes.substr(i, 1));
    return {s, reader};
}

const std::string post_head = "POST /api/run HTTP/1.1\r\nHost: h\r\n";

struct refused_case {
    const char* what;
    std::string bytes;
    int status;
};

TEST(HttpRequestReader, RefusesWhatItCannotReadWithItsStatus)
{
    const std::string many_fields = [] {
        std::string out = "GET / HTTP/1.1\r\n";
        for (int i = 0; i < 101; ++i) out += "a: b\r\n";
        return out + "\r\n";
    }();
    const refused_case cases[] = {
        {"101 fields", many_fields, 431},
        {"a head past 32 KiB", "GET / HTTP/1.1\r\nx: " + std::string(33 * 1024, 'a'), 431},
        {"two lengths", post_head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nab", 400},
        {"a list of lengths", post_head + "Content-Length: 2, 3\r\n\r\nab", 400},
        {"a length that is no number", post_head + "Content-Length: -1\r\n\r\n", 400},
        {"length and chunking",
         post_head + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"another coding", post_head + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"a POST without length", post_head + "\r\n", 411},
        {"a length past the limit", post_head + "Content-Length: 1048577\r\n\r\n", 413},
        {"chunks past the limit", post_head + "Transfer-Encoding: chunked\r\n\r\n100001\r\n", 413},
        {"a huge chunk size",
         post_head + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", 413},
        {"a chunk size that is no number", post_head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n",
         400},
        {"a chunk without its CRLF", post_head + "Transfer-Encoding: chunked\r\n\r\n1\r\naXY", 400},
        {"a folded field", "GET / HTTP/1.1\r\nHost: h\r\n  folded\r\n\r\n", 400},
        {"a space before the colon", "GET / HTTP/1.1\r\nHost : h\r\n\r\n", 400},
        {"a bad escape in the path", "GET /x%f HTTP/1.1\r\n\r\n", 400},
        {"a bad escape in the query", "GET /x?a=%zz HTTP/1.1\r\n\r\n", 400},
        {"an absolute target", "GET http://h/ HTTP/1.1\r\n\r\n", 400},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", 505},
        {"no version", "GET /\r\n\r\n", 400},
        {"another expectation", post_head + "Expect: coffee\r\nContent-Length: 0\r\n\r\n", 417},
        {"a NUL in a value", std::string("GET / HTTP/1.1\r\nA: b\0c\r\n\r\n", 26), 400},
    };
    for (const refused_case& c : cases) {
        for (const bool byte_by_byte : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byte_by_byte ? ", a byte at a time" : ""));
            const outcome o = read_all(c.bytes, byte_by_byte);
            ASSERT_EQ(o.last, step::refused);
            EXPECT_EQ(o.reader.refusal().status, c.status);
            EXPECT_FALSE(o.reader.refusal().message.empty());
        }
    }
}

TEST(HttpRequestReader, ReadsTheHeadPathQueryAndFields)
{
    const std::string bytes =
        "\r\nGET /api/examples/a%20b%ff?seed=42&file=x+y.json&flag HTTP/1.1\r\n"
        "Host: 127.0.0.1:8080\r\nACCEPT-Encoding:  gzip \r\nConnection: close\r\n\r\n";
    for (const bool byte_by_byte : {false, true}) {
        const outcome o = read_all(bytes, byte_by_byte);
        ASSERT_EQ(o.last, step::complete);
        const http_request& r = o.reader.request();
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, "/api/examples/a b\xff");
        EXPECT_EQ(r.query.find("seed")->second, "42");
        EXPECT_EQ(r.query.find("file")->second, "x y.json");
        EXPECT_EQ(r.query.find("flag")->second, "");
        EXPECT_EQ(r.field("accept-encoding"), "gzip");
        EXPECT_EQ(r.field("host"), "127.0.0.1:8080");
        EXPECT_FALSE(r.keep_alive);
        EXPECT_FALSE(r.has_body);
    }
    const outcome one_zero = read_all("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false);
    ASSERT_EQ(one_zero.last, step::complete);
    EXPECT_FALSE(one_zero.reader.request().keep_alive);
}

TEST(HttpRequestReader, ReadsBodiesByLengthAndInChunksWithTheirTrailer)
{
    const struct {
        const char* what;
        std::string bytes;
        std::string body;
    } cases[] = {
        {"by length", post_head + "Content-Length: 5\r\n\r\nhello", "hello"},
        {"one length twice", post_head + "Content-Length: 5\r\nContent-length: 5\r\n\r\nhello",
         "hello"},
        {"chunked",
         post_head + "Transfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2;x=y\r\nlo\r\n0\r\n\r\n",
         "hello"},
        {"chunked with a trailer",
         post_head +
             "Transfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\nChecksum: 1\r\nB: 2\r\n\r\n",
         "hello"},
    };
    for (const auto& c : cases) {
        for (const bool byte_by_byte : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byte_by_byte ? ", a byte at a time" : ""));
            const outcome o = read_all(c.bytes + "GET /next", byte_by_byte);
            ASSERT_EQ(o.last, step::complete);
            EXPECT_EQ(o.reader.request().body, c.body);
            EXPECT_TRUE(o.reader.request().keep_alive);
            if (!byte_by_byte) {
                EXPECT_EQ(o.reader.rest(), "GET /next");
            }
        }
    }
}

TEST(HttpRequestReader, GivesTheHeadBeforeTheBodyAndHoldsNoMoreThanItsLimits)
{
    http_request_reader reader;
    ASSERT_EQ(reader.read(post_head + "Expect: 100-continue\r\nContent-Length: 3\r\n\r\n"),
              step::head);
    EXPECT_TRUE(reader.request().expects_continue);
    EXPECT_EQ(reader.read({}), step::more);
    EXPECT_EQ(reader.read("abc"), step::complete);

    // Field lines sent without end are refused once past the limit, not held.
    http_request_reader flooded;
    ASSERT_EQ(flooded.read("GET / HTTP/1.1\r\n"), step::more);
    step s = step::more;
    int lines = 0;
    while (s == step::more && lines < 100'000) {
        s = flooded.read("a:b\r\n");
        ++lines;
    }
    EXPECT_EQ(s, step::refused);
    EXPECT_EQ(flooded.refusal().status, 431);
    EXPECT_LT(lines, 7000);
}

}  // namespace
}  // namespace propsim_tools
