/*
 * Runs isCurveKeyText() over a table of texts and expects it to accept the two of exactly forty
 * Z85 characters and to refuse the rest.
 */
#include <string>

#include <gtest/gtest.h>

#include <protocol/curve_key.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;

TEST(CurveKeyText, OnlyFortyCharactersOfZ85AreAKey)
{
    struct Case { std::string text; bool key; };
    // The zero byte case gives its length, 40, because a std::string made from the literal alone
    // would end at that byte and repeat the 39-character case.
    const Case cases[] = {
        {"rq:rM>}U?@Lns47E1%kR.o@n%FcmmsL/@{H8]yf7", true}, //< A public key that ZeroMQ made.
        {"JTKVSB%%)wK0E.X)V>+}o?pNmC{O&4W4b!Ni{Lh6", true},
        {"rq:rM>}U?@Lns47E1%kR.o@n%FcmmsL/@{H8]yf", false}, //< 39 characters.
        {"rq:rM>}U?@Lns47E1%kR.o@n%FcmmsL/@{H8]yf7a", false},
        {"rq:rM>}U?@Lns47E1%kR.o@n%FcmmsL/@{H8]yf ", false}, //< A blank is no Z85.
        {"rq:rM>}U?@Lns47E1%kR.o@n%FcmmsL/@{H8]yf\"", false},
        {std::string("rq:rM>}U?@Lns47E1%kR.o@n%FcmmsL/@{H8]yf\0", 40), false},
        {"", false},
    };
    for (const Case& c: cases)
        EXPECT_EQ(isCurveKeyText(c.text), c.key) << '"' << c.text << '"';
}

} // namespace
} // namespace korvalith::test
