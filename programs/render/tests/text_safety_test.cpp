// Text from a file shown in a chart or on a terminal cannot break either.
#include <gtest/gtest.h>

#include "svg_document.h"
#include "terminal_text.h"

namespace propsim_tools {
namespace {

using namespace std::string_literals;

struct shown_case {
    std::string given;
    const char* in_svg;
    const char* on_terminal;
};

const std::string replacement = "\xEF\xBF\xBD";

TEST(TextSafety, ControlsAndBadBytesReplacedInSvgAndEscapedOnATerminal)
{
    const shown_case cases[] = {
        {"plain é € 😀", "plain é € 😀", "plain é € 😀"},
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;", "a<b & \"c\""},
        {"nul\0end"s,
         "nul\xEF\xBF\xBD"
         "end",
         "nul\\x00end"},
        {"\x1b[31mred", "\xEF\xBF\xBD[31mred", "\\x1B[31mred"},
        {"bell\a", "bell\xEF\xBF\xBD", "bell\\x07"},
        {"tab\tline\n", "tab\tline\n", "tab\\tline\\n"},
        {"del\x7f", "del\x7f", "del\\x7F"},
        {"non\xEF\xBF\xBE", "non\xEF\xBF\xBD", "non\\uFFFE"},           // U+FFFE
        {"sur\xED\xA0\x80", "sur\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",  // a lone surrogate
         "sur\\xED\\xA0\\x80"},
        {"bad\xFF", "bad\xEF\xBF\xBD", "bad\\xFF"},
        {"long\xC0\xAF", "long\xEF\xBF\xBD\xEF\xBF\xBD", "long\\xC0\\xAF"},  // an overlong '/'
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD", "cut\\xE2\\x82"},
        {"csi\xC2\x9B", "csi\xC2\x9B", "csi\\u009B"},                   // C1, allowed in XML
        {"rlo\xE2\x80\xAEtxt", "rlo\xE2\x80\xAEtxt", "rlo\\u202Etxt"},  // a direction override
    };
    for (const shown_case& c : cases) {
        SCOPED_TRACE(terminal_text(c.given));
        EXPECT_EQ(xml_escaped(c.given), c.in_svg);
        EXPECT_EQ(terminal_text(c.given), c.on_terminal);
    }
}

}  // namespace
}  // namespace propsim_tools
