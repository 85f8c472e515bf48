#include "request_checks.h"

#include <gtest/gtest.h>

namespace propsim_tools {
namespace {

struct host_case {
    listen_address listening;
    const char* host_header;
    bool accepted;
};

TEST(RequestChecks, HostHeadersThisServerAnswersTo)
{
    const listen_address loopback{"127.0.0.1", 8080}, wildcard{"0.0.0.0", 8080},
        named{"analysis.lan", 8080}, v6{"::1", 8080}, port_80{"localhost", 80};
    const host_case cases[] = {
        {loopback, "127.0.0.1:8080", true},
        {loopback, "localhost:8080", true},
        {loopback, "LocalHost:8080", true},
        {loopback, "[::1]:8080", true},
        {loopback, "127.0.0.2:8080", true},  // all of 127/8 is this machine
        {loopback, "attacker.example:8080", false},
        {loopback, "127.0.0.1:8081", false},
        {loopback, "127.0.0.1", false},  // port 80 is not the port
        {loopback, "", false},
        {loopback, "[::1:8080", false},
        {loopback, "127.0.0.1:80a", false},
        {loopback, "127.0.0.1:", false},
        {v6, "[::1]:8080", true},
        {v6, "localhost:8080", true},
        {wildcard, "192.168.1.5:8080", true},
        {wildcard, "[fe80::1]:8080", true},
        {wildcard, "localhost:8080", true},
        {wildcard, "myhost.lan:8080", false},  // a name may be anyone's
        {named, "analysis.lan:8080", true},
        {named, "Analysis.LAN:8080", true},
        {named, "127.0.0.1:8080", false},
        {named, "other.lan:8080", false},
        {port_80, "localhost", true},
        {port_80, "localhost:80", true},
    };
    for (const host_case& c : cases)
        EXPECT_EQ(!host_problem(c.listening, c.host_header).has_value(), c.accepted)
            << c.listening.host << " port " << c.listening.port << ", Host: " << c.host_header;
    EXPECT_EQ(*host_problem(loopback, "attacker.example:8080"),
              "this server does not answer to the name 'attacker.example'");
}

TEST(RequestChecks, OriginMustBeThisServer)
{
    EXPECT_FALSE(origin_problem("http://127.0.0.1:8080", "127.0.0.1:8080"));
    EXPECT_FALSE(origin_problem("http://LOCALHOST:8080", "localhost:8080"));
    EXPECT_FALSE(origin_problem("http://localhost", "localhost"));
    for (const char* origin : {"http://attacker.example", "https://127.0.0.1:8080", "null", "",
                               "http://127.0.0.1:8081", "http://127.0.0.1:8080.attacker.example"})
        EXPECT_TRUE(origin_problem(origin, "127.0.0.1:8080")) << origin;
}

TEST(RequestChecks, JsonMediaTypes)
{
    for (const char* type :
         {"application/json", "Application/JSON", "application/json; charset=utf-8",
          " application/json ", "application/json;charset=UTF-8"})
        EXPECT_TRUE(is_json_media_type(type)) << type;
    for (const char* type : {"", "text/plain", "application/jsonx", "text/json",
                             "application/x-www-form-urlencoded", "multipart/form-data"})
        EXPECT_FALSE(is_json_media_type(type)) << type;
}

TEST(RequestChecks, AddressesToOpen)
{
    EXPECT_EQ(server_url({"127.0.0.1", 8080}), "http://127.0.0.1:8080/");
    EXPECT_EQ(server_url({"::1", 9000}), "http://[::1]:9000/");
    EXPECT_TRUE(is_loopback_host("localhost"));
    EXPECT_TRUE(is_loopback_host("127.1.2.3"));
    EXPECT_TRUE(is_loopback_host("::1"));
    EXPECT_FALSE(is_loopback_host("0.0.0.0"));
    EXPECT_FALSE(is_loopback_host("192.168.1.5"));
    EXPECT_FALSE(is_loopback_host("localhost.attacker.example"));
}

}  // namespace
}  // namespace propsim_tools
