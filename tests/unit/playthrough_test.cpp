// The play-through file and the screenshot comparison.
#include "author/pixeldiff.h"
#include "author/playthrough.h"

#include <gtest/gtest.h>

#include <raylib.h>

TEST(PlayThroughTest, ReadsEveryStep)
{
    // The input packs in the awkward cases: a CRLF ending, a comment after a step, escaped quotes
    // around a '#' that stays text, a non-ASCII text, and optional frame counts given and left
    // out.
    const PlayThrough plan = parsePlayThrough("# a comment\n"
                                              "\n"
                                              "press Enter down F5 q 7\r\n"
                                              "hold Control 90\n"
                                              "click 640 -2   # a comment after a step\n"
                                              "choose 2\n"
                                              "choose \"Say \\\"no\\\" # not a comment\"\n"
                                              "type \"Zoë\"\n"
                                              "wait 30\n"
                                              "wait for \"demo: title\"\n"
                                              "wait for \"x\" 120\n"
                                              "expect \"demo: start\"\n"
                                              "expect end 60\n"
                                              "screenshot title 0.5%\n"
                                              "allow errors\n");
    // Google Test builds the streamed message only when the assertion fails, so errors[0] is read
    // only when an error exists.
    ASSERT_TRUE(plan.errors.empty()) << plan.errors[0].second;
    // Fifteen input lines give twelve steps, because the comment line, the blank line and "allow
    // errors" add none.
    ASSERT_EQ(plan.steps.size(), 12u);
    EXPECT_TRUE(plan.allowErrors);
    const std::vector<Step> &s = plan.steps;
    EXPECT_EQ(s[0].line, 3);
    EXPECT_EQ(s[0].keys, (std::vector<int>{KEY_ENTER, KEY_DOWN, KEY_F5, KEY_Q, KEY_SEVEN}));
    EXPECT_EQ(s[1].keys, std::vector<int>{KEY_LEFT_CONTROL});
    EXPECT_EQ(s[1].frames, 90);
    EXPECT_EQ(s[2].kind, StepKind::Click);
    EXPECT_EQ(s[2].y, -2);
    // The script numbers answers from 1, but the step stores them from 0, so "choose 2" becomes 1.
    EXPECT_EQ(s[3].choice, 1);
    EXPECT_EQ(s[4].text, "Say \"no\" # not a comment");
    // A quoted choice selects by text, and choice stays -1 to show that no number was given.
    EXPECT_EQ(s[4].choice, -1);
    EXPECT_EQ(s[5].text, "Zoë");
    EXPECT_EQ(s[6].kind, StepKind::WaitFrames);
    EXPECT_EQ(s[7].kind, StepKind::WaitLine);
    // "wait for" without a count falls back to DEFAULT_WAIT_FRAMES, while the next line's explicit
    // 120 is kept.
    EXPECT_EQ(s[7].frames, DEFAULT_WAIT_FRAMES);
    EXPECT_EQ(s[8].frames, 120);
    EXPECT_EQ(s[9].kind, StepKind::ExpectLine);
    EXPECT_EQ(s[10].kind, StepKind::ExpectEnd);
    EXPECT_EQ(s[10].frames, 60);
    EXPECT_EQ(s[11].text, "title");
    // A percentage is stored as a fraction, so 0.5% becomes 0.005.
    EXPECT_DOUBLE_EQ(s[11].tolerance, 0.005);
}

TEST(PlayThroughTest, EachBadLineIsNamedWithItsNumber)
{
    const struct {
        const char *line;
        const char *message; // the start of it
    } cases[] = {
        {"jump 3", "unknown step 'jump'"},
        {"press", "press needs at least one key"},
        {"press Enter Hyper", "unknown key 'Hyper'"},
        {"hold Control", "hold needs a key and a number of frames"},
        {"click 10", "click needs a window position"},
        {"move 1.5 2", "move needs a window position"},
        {"choose 0", "choose needs an answer's number from 1"},
        {"choose Yes", "choose needs an answer's number from 1"},
        {"type Ada", "type needs a text in quotes"},
        {"wait -1", "wait needs a number of frames"},
        {"wait \"title\"", "wait needs a number of frames or a line"},
        {"wait for \"title\" soon", "wait needs a number of frames or a line"},
        {"expect title", "expect needs a line's text in quotes, or end"},
        {"expect end soon", "expect end takes at most a number of frames"},
        {"screenshot ../title", "screenshot needs a name (no folders)"},
        {"screenshot title 101%", "screenshot needs a name (no folders)"},
        {"expect \"open", "a text in quotes is not closed"},
    };
    for (const auto &c : cases) {
        const PlayThrough plan = parsePlayThrough(std::string("wait 1\n") + c.line + "\nwait 2\n");
        ASSERT_EQ(plan.errors.size(), 1u) << c.line;
        EXPECT_EQ(plan.errors[0].first, 2) << c.line;
        // rfind with position 0 is a prefix test, which matches the field's note that only the
        // start of the message is given.
        EXPECT_EQ(plan.errors[0].second.rfind(c.message, 0), 0u) << c.line << ": " << plan.errors[0].second;
    }
}

TEST(PixelDiffTest, CountsPixelsBeyondTheToleranceAndMarksThemRed)
{
    Pixels expected{2, 1, {10, 20, 30, 255, 100, 100, 100, 255}};
    Pixels actual{2, 1, {18, 20, 30, 255, 100, 109, 100, 255}};
    Pixels diff;
    // The tolerance is per channel. In the first pixel, red goes from 10 to 18, a difference of 8,
    // which is within tolerance. In the second, green goes from 100 to 109, a difference of 9,
    // which is beyond it.
    const PixelDiff d = comparePixels(expected, actual, 8, &diff);
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.total, 2);
    EXPECT_EQ(d.differing, 1); // 8 steps off is within, 9 is not
    // A differing pixel is painted full red in the diff image.
    EXPECT_EQ(diff.rgba[4], 255);
    EXPECT_EQ(diff.rgba[5], 0);
    // A pixel within tolerance is copied as grey, so its red and green are equal.
    EXPECT_EQ(diff.rgba[0], diff.rgba[1]); // the same pixel, in grey

    // The bytes are the same but the shape is 1x2 instead of 2x1, which marks the size as
    // different and counts every pixel as differing.
    const PixelDiff sized = comparePixels(expected, Pixels{1, 2, actual.rgba}, 8, nullptr);
    EXPECT_FALSE(sized.sameSize);
    EXPECT_EQ(sized.differing, 2);
}
