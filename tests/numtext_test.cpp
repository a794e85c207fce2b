// The numeric field's reading of its text: parsing with saturation, then the clamps.
#include <gtest/gtest.h>

#include <climits>

#include "numtext.h"

namespace {

// One typed text, the field's range, and the text the field should then show.
struct NUM_CASE {
    const char* text;
    int32_t minimum, maximum;
    const char* shown;
};

TEST(NumEditText, TypedTextsBecomeTheClampedNumber)
{
    // Parsing skips leading whitespace, takes an optional sign and the digits up to the first
    // non-digit, and gives 0 when none follow: "abc" and "" read 0, "12x" reads 12; only then does
    // the range clamp, so "-3" in 0 to 100 shows 0.
    const NUM_CASE cases[] = {
        {"abc", -500, 500, "0"},
        {"-900", -500, 500, "-500"},
        {"12x", -500, 500, "12"},
        {"+7", -500, 500, "7"},
        {"  \t\n-42", -500, 500, "-42"},
        {"- 5", -500, 500, "0"},          // the sign must touch the digits
        {"", 0, 100, "0"},
        {"250", 0, 100, "100"},
        {"-3", 0, 100, "0"},
        {"50", 10, 5, "5"},               // minimum above maximum: always the maximum
        {"1", 10, 5, "5"},
        {"99999999999999999999999", -500, 500, "500"},
        {"-99999999999999999999999", -500, 500, "-500"},
        {"2147483648", INT32_MIN, INT32_MAX, "2147483647"},
        {"-2147483649", INT32_MIN, INT32_MAX, "-2147483648"},
        {"-2147483648", INT32_MIN, INT32_MAX, "-2147483648"},
    };
    for (const NUM_CASE& c : cases) {
        char shown[128];
        int32_t value = NumEditClamp(NumEditParse(c.text), c.minimum, c.maximum);
        NumEditFormat(value, c.minimum, c.maximum, shown, sizeof shown);
        EXPECT_STREQ(shown, c.shown) << '"' << c.text << "\" in " << c.minimum << " to " << c.maximum;
    }
}

TEST(NumEditText, OverlongDigitsSaturateInsteadOfWrapping)
{
    EXPECT_EQ(NumEditParse("4294967296"), INT32_MAX);            // 2^32 would wrap to 0
    EXPECT_EQ(NumEditParse("-4294967297"), INT32_MIN);
    EXPECT_EQ(NumEditParse("21474836470000000000000000000000007"), INT32_MAX);
    // A null text reads as 0, like an empty one.
    EXPECT_EQ(NumEditParse(nullptr), 0);
}

TEST(NumEditText, FormatKeepsToItsBuffer)
{
    char small[4] = "xxx";
    // Four bytes hold three characters and the terminator, so -500 is cut to -50 rather than
    // written past the buffer.
    NumEditFormat(-500, -500, 500, small, sizeof small);
    EXPECT_STREQ(small, "-50");
}

}  // namespace
