// The dialog box, its choice window, the text rules and the dialog script
// functions, driven through the recording raylib stand-in. Unless a test sets
// its own, text is measured at a fixed width: bytes × fontSize / 2 plus one
// pixel of spacing between bytes, height fontSize.
#include "app/game.h"
#include "dialogs/dialogbox.h"
#include "dialogs/dialogtext.h"
#include "resources/resources.h"
#include "support/engine_fixture.h"
#include "unit/alloc_failure.h"

#include <cmath>
#include <cstring>
#include <optional>

// Rectangle lives in the global namespace; these are found from there.
static bool operator==(const Rectangle &a, const Rectangle &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
static std::ostream &operator<<(std::ostream &out, const Rectangle &r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

constexpr int KEY_ENTER_CODE = 257;
constexpr int KEY_DOWN_CODE = 264;
constexpr int KEY_UP_CODE = 265;
constexpr int KEY_LEFT_CONTROL_CODE = 341;
constexpr int KEY_RIGHT_CONTROL_CODE = 345;

struct Drawn {
    std::string text;
    double x, y;
    std::vector<double> color;
};

using Texts = std::vector<std::string>;

const std::vector<double> whiteArgs = {255, 255, 255, 255};
const std::vector<double> blackArgs = {0, 0, 0, 255};
const std::vector<double> yellowArgs = {253, 249, 0, 255};

class DialogTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        dialogBackgroundTex = fake::newTexture(96, 96);
        circle = fake::newTexture(64, 48);
        textFont = LoadFont("font.ttf");
    }

    void open(std::vector<std::string> pages, std::vector<std::string> labels = {}, int page = -1,
              float speed = 0.6f)
    {
        messageGlobal = std::move(pages);
        choices = std::move(labels);
        choicePage = page;
        typingSpeed = speed;
        showDialog = true;
    }

    // One game frame of the dialog with the input as set; presses last one frame.
    void frame()
    {
        fake::state().calls.clear();
        dialogLogic();
        fake::state().keysPressed.clear();
        fake::state().mousePressed.clear();
        fake::state().previousMouse = fake::state().mouse;
    }
    void press(int key)
    {
        fake::state().keysPressed.insert(key);
        frame();
    }
    void click(float x, float y)
    {
        fake::state().mouse = {x, y};
        fake::state().mousePressed.insert(0);
        frame();
    }

    static std::vector<Drawn> texts()
    {
        std::vector<Drawn> out;
        for (const fake::Call &c : fake::callsNamed("DrawTextEx"))
            out.push_back({c.text, c.args[1], c.args[2], {c.args.begin() + 5, c.args.end()}});
        return out;
    }
    // The white texts of this frame, in drawing order.
    static std::vector<std::string> whiteTexts()
    {
        std::vector<std::string> out;
        for (const Drawn &d : texts())
            if (d.color == whiteArgs || d.color == yellowArgs) out.push_back(d.text);
        return out;
    }
    static std::optional<Drawn> findText(const std::string &text, const std::vector<double> &color)
    {
        for (const Drawn &d : texts())
            if (d.text == text && d.color == color) return d;
        return std::nullopt;
    }
    // Destination rectangles of the DrawTexturePro calls with this texture.
    static std::vector<Rectangle> destinations(unsigned id)
    {
        std::vector<Rectangle> out;
        for (const fake::Call &c : fake::callsNamed("DrawTexturePro"))
            if (c.args[0] == id)
                out.push_back({float(c.args[5]), float(c.args[6]), float(c.args[7]), float(c.args[8])});
        return out;
    }
    // The rectangle a nine-slice panel covers (its first and fourth pieces).
    static Rectangle panel(const std::vector<Rectangle> &pieces, size_t first)
    {
        const Rectangle &tl = pieces[first];
        const Rectangle &br = pieces[first + 3];
        return {tl.x, tl.y, br.x + br.width - tl.x, br.y + br.height - tl.y};
    }
    // Closes the dialog the way the end of one does, and restarts the indicator.
    static void closeAll()
    {
        showDialog = false;
        currentPage = 0;
        textDisplayProgress = 0.0f;
        textFullyDisplayed = false;
        circleRotationAngle = 0.0f;
    }
    static std::vector<std::string> yellowLabels()
    {
        std::vector<std::string> out;
        for (const Drawn &d : texts())
            if (d.color == yellowArgs) out.push_back(d.text);
        return out;
    }
};

//----------------------------------------------------------------------------
// Nine-slice panel
//----------------------------------------------------------------------------

TEST_F(DialogTest, NineSliceBorderIsLimitedByTheTextureOnly)
{
    struct Row {
        int tw, th, border;
        float expected;
    };
    const Row rows[] = {{90, 90, 32, 30}, {50, 200, 32, 16}, {2, 2, 32, 1}, {0, 0, 32, 1}, {300, 300, 32, 32},
                        {300, 300, 0, 1}};
    for (const Row &row : rows) {
        fake::state().calls.clear();
        Texture tex = {7, row.tw, row.th, 1, 7};
        draw9SliceTexture(tex, {0, 0, 20, 20}, row.border, WHITE);
        auto calls = fake::callsNamed("DrawTexturePro");
        ASSERT_EQ(calls.size(), 9u);
        EXPECT_EQ(calls[0].args[3], row.expected) << row.tw << "x" << row.th;
        EXPECT_EQ(calls[0].args[7], row.expected) << row.tw << "x" << row.th;
    }
}

TEST_F(DialogTest, NineSliceDrawsTheTabledPiecesInOrderAndPassesNegativeInnerSizesOn)
{
    Texture tex = {7, 90, 60, 1, 7};
    draw9SliceTexture(tex, {10, 20, 30, 100}, 32, Color{1, 2, 3, 4});
    // b = min(32, 30, 20) = 20; the 30 wide destination leaves -10 inside.
    const double expected[9][8] = {
        {0, 0, 20, 20, 10, 20, 20, 20},      // top-left
        {70, 0, 20, 20, 20, 20, 20, 20},     // top-right
        {0, 40, 20, 20, 10, 100, 20, 20},    // bottom-left
        {70, 40, 20, 20, 20, 100, 20, 20},   // bottom-right
        {20, 0, 50, 20, 30, 20, -10, 20},    // top edge
        {0, 20, 20, 20, 10, 40, 20, 60},     // left edge
        {70, 20, 20, 20, 20, 40, 20, 60},    // right edge
        {20, 40, 50, 20, 30, 100, -10, 20},  // bottom edge
        {20, 20, 50, 20, 30, 40, -10, 60},   // centre
    };
    auto calls = fake::callsNamed("DrawTexturePro");
    ASSERT_EQ(calls.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        const auto &a = calls[i].args;
        EXPECT_EQ(a[0], 7);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(a[1 + k], expected[i][k]) << "piece " << i + 1 << " value " << k;
        EXPECT_EQ(std::vector<double>(a.begin() + 9, a.end()), (std::vector<double>{0, 0, 0, 1, 2, 3, 4}));
    }
}

//----------------------------------------------------------------------------
// Text rules
//----------------------------------------------------------------------------

TEST(DialogText, SplitsTheSpeakerNameOnTheFirstOpeningAndTheLastClosingBracket)
{
    struct Row {
        const char *page;
        bool hasName;
        const char *name;
        const char *text;
    };
    const Row rows[] = {
        {"[Mia] Hello", true, "Mia", " Hello"},
        {"[Mia]", true, "Mia", ""},
        {"[Mia] Look [here]", true, "Mia] Look [here", ""},
        {"[] Hi", true, "", " Hi"},
        {"Hi [there]", false, "", "Hi [there]"},
        {"[Mia says hi", false, "", "[Mia says hi"},
        {"", false, "", ""},
        {" [Mia] Hi", false, "", " [Mia] Hi"},
    };
    for (const Row &row : rows) {
        DialogPageText split = splitDialogPage(row.page);
        EXPECT_EQ(split.hasName, row.hasName) << row.page;
        EXPECT_EQ(split.name, row.name) << row.page;
        EXPECT_EQ(split.displayText, row.text) << row.page;
    }
}

TEST(DialogText, RevealsWholeBytesAndHoldsBackAPartialCharacter)
{
    struct Row {
        std::string text;
        float progress;
        size_t expected;
    };
    const Row rows[] = {
        {"Hello", 2.7f, 2},
        {"Hello", 0.6f, 0},
        {"Hello", -3.0f, 0},
        {"Hello", NAN, 0},
        {"Hello", 99.0f, 5},
        {"Hello", INFINITY, 5},
        {"a\xC3\xA9z", 2.0f, 1},                // inside é
        {"a\xC3\xA9z", 3.0f, 3},                // é complete
        {"\xF0\x9F\x98\x80!", 1.0f, 0},         // a four-byte character
        {"\xF0\x9F\x98\x80!", 3.0f, 0},
        {"\xF0\x9F\x98\x80!", 4.0f, 4},
        {"\xE2\x82\xAC", 2.0f, 0},              // €
        {"\x80\x80\x80\x80\x80", 3.0f, 3},      // stray continuation bytes: cut as is
        {"\xE2" "A", 1.0f, 0},
        {"\xE2" "A", 2.0f, 2},                  // a broken sequence is not held back past its end
    };
    for (const Row &row : rows) EXPECT_EQ(revealedLength(row.text, row.progress), row.expected) << row.text;
}

class WrapTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // 10 px per byte, so a space is 10 wide.
        fake::state().measure = [](Font, const char *text, float size, float) {
            return Vector2{10.0f * float(std::strlen(text)), size};
        };
    }
    std::vector<std::string> wrap(const std::string &text, float width)
    {
        std::vector<std::string> out;
        for (std::string_view line : wrapDialogText(text, width, Font{}, 40, 1)) out.emplace_back(line);
        return out;
    }
};

TEST_F(WrapTest, WrapsByWordsKeepingWhiteSpaceAtTheEndOfALine)
{
    using Lines = std::vector<std::string>;
    struct Row {
        const char *name;
        std::string text;
        Lines expected;
    };
    const Row rows[] = {
        {"words that fit", "aaaa bbbb cc", {"aaaa bbbb ", "cc"}},
        {"exact fit", "aaaa bbbbb", {"aaaa bbbbb"}},
        {"one pixel over", "aaaa bbbbbb", {"aaaa ", "bbbbbb"}},
        {"word wider than the line", "aaaaaaaaaaaa bb", {"aaaaaaaaaaaa ", "bb"}},
        {"wide word after others", "aa bbbbbbbbbbbb cc", {"aa ", "bbbbbbbbbbbb ", "cc"}},
        {"line feed is one space", "aaaa\nbbbb\ncc", {"aaaa\nbbbb\n", "cc"}},
        {"white space past the width", "aaaaaaaaaa    b", {"aaaaaaaaaa    ", "b"}},
        {"leading white space", "  aa", {"  aa"}},
        {"tab breaks", "aaaaa\tbbbbbbb", {"aaaaa\t", "bbbbbbb"}},
        {"vertical tab breaks", "aaaaa\vbbbbbbb", {"aaaaa\v", "bbbbbbb"}},
        {"form feed breaks", "aaaaa\fbbbbbbb", {"aaaaa\f", "bbbbbbb"}},
        {"carriage return breaks", "aaaaa\rbbbbbbb", {"aaaaa\r", "bbbbbbb"}},
        {"other control bytes are word bytes", "aaaaa\x0E" "bbbbbbb", {"aaaaa\x0E" "bbbbbbb"}},
        {"so is a no-break space", "aaaaa\xC2\xA0" "bbbbbbb", {"aaaaa\xC2\xA0" "bbbbbbb"}},
        {"multi-byte words count bytes", "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", {"\xC3\xA9\xC3\xA9\xC3\xA9 ", "\xC3\xA9\xC3\xA9"}},
        {"empty", "", {}},
    };
    for (const Row &row : rows) EXPECT_EQ(wrap(row.text, 100), row.expected) << row.name;
}

TEST_F(WrapTest, EveryLineTakesAtLeastOneByteEvenAtZeroWidth)
{
    EXPECT_EQ(wrap("ab cd", 0), (std::vector<std::string>{"ab ", "cd"}));
    EXPECT_EQ(wrap("ab cd", -50), (std::vector<std::string>{"ab ", "cd"}));
}

//----------------------------------------------------------------------------
// Layout
//----------------------------------------------------------------------------

TEST_F(DialogTest, LaysTheBoxOutFromTheConfiguredSizeAndScalesOnlyFontShadowAndIndicator)
{
    struct Row {
        int w, h;
        float scale;
        Rectangle box;
        double fontSize;
    };
    const Row rows[] = {
        {1280, 720, 1.0f, {10, 470, 1260, 240}, 40},
        {1280, 720, 0.75f, {10, 470, 1260, 240}, 30},
        {1280, 720, 0.9f, {10, 470, 1260, 240}, 36},
        {1000, 601, 1.0f, {10, 391, 980, 200}, 40},  // 601 / 3 = 200, truncated before the conversion
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << "x" << row.h << " scale " << row.scale);
        systemSettings.screenWidth = row.w;
        systemSettings.screenHeight = row.h;
        scale = row.scale;
        fake::state().screenWidth = 1;  // the current window size plays no part
        open({"Hi"});
        press(KEY_ENTER_CODE);

        auto box = destinations(dialogBackgroundTex.id);
        ASSERT_EQ(box.size(), 9u);
        EXPECT_EQ(panel(box, 0), row.box);

        const std::optional<Drawn> shadow = findText("Hi", blackArgs);
        const std::optional<Drawn> text = findText("Hi", whiteArgs);
        ASSERT_TRUE(shadow && text);
        EXPECT_EQ(text->x, row.box.x + 33);
        EXPECT_EQ(text->y, row.box.y + 20);
        EXPECT_NEAR(shadow->x - text->x, 3 * row.scale, 1e-4);
        EXPECT_NEAR(shadow->y - text->y, 3 * row.scale, 1e-4);
        for (const fake::Call &c : fake::callsNamed("DrawTextEx")) {
            EXPECT_EQ(c.args[3], row.fontSize);
            EXPECT_EQ(c.args[4], 1);
        }

        // Indicator: 20 px after the line (2 bytes: 2 × size / 2 + 1), 20 × scale below its top.
        auto ind = fake::callsNamed("DrawTexturePro").back().args;
        ASSERT_EQ(ind[0], circle.id);
        const double size = 30.0 * double(row.scale);
        const std::vector<double> src = {0, 0, 64, 48};
        EXPECT_EQ(std::vector<double>(ind.begin() + 1, ind.begin() + 5), src);
        EXPECT_EQ(ind[5], row.box.x + 33 + (row.fontSize + 1) + 20);
        EXPECT_FLOAT_EQ(ind[6], row.box.y + 20 + 20 * row.scale);
        EXPECT_FLOAT_EQ(ind[7], size);
        EXPECT_FLOAT_EQ(ind[9], size * 0.5);
        EXPECT_FLOAT_EQ(ind[11], 45.0f / 60.0f * 1);
        closeAll();
    }
}

//----------------------------------------------------------------------------
// Paging and typing
//----------------------------------------------------------------------------

TEST_F(DialogTest, TypesAtTheSpeedThenEnterCompletesAndEnterAgainMovesOn)
{
    open({"Hello world", "Second"}, {}, -1, 2.0f);
    frame();
    frame();
    frame();
    EXPECT_EQ(whiteTexts(), std::vector<std::string>{"Hello "});
    EXPECT_FALSE(textFullyDisplayed);
    EXPECT_EQ(fake::countCalls("DrawTexturePro"), 9);  // no indicator while typing

    press(KEY_ENTER_CODE);
    EXPECT_TRUE(textFullyDisplayed);
    EXPECT_EQ(textDisplayProgress, 11.0f);
    EXPECT_EQ(whiteTexts(), std::vector<std::string>{"Hello world"});
    EXPECT_EQ(fake::countCalls("DrawTexturePro"), 10);

    // The frame of the move still shows the old page's box, with no text.
    press(KEY_ENTER_CODE);
    EXPECT_EQ(currentPage, 1);
    EXPECT_FALSE(textFullyDisplayed);
    EXPECT_TRUE(whiteTexts().empty());
    EXPECT_EQ(fake::countCalls("DrawTexturePro"), 9);

    frame();
    EXPECT_EQ(whiteTexts(), std::vector<std::string>{"Se"});

    // A click anywhere counts as Enter; on the complete last page it closes.
    click(5, 5);
    click(5, 5);
    EXPECT_FALSE(showDialog);
    EXPECT_EQ(currentPage, 0);
    EXPECT_EQ(textDisplayProgress, 0.0f);
    EXPECT_FALSE(textFullyDisplayed);
    frame();
    EXPECT_TRUE(fake::state().calls.empty());
}

TEST_F(DialogTest, TypingCompletesOnItsOwnAndHoldsBackPartialCharacters)
{
    open({"\xC3\xA9t\xC3\xA9"}, {}, -1, 1.0f);  // "été", five bytes
    std::vector<std::vector<std::string>> seen;
    for (int i = 0; i < 5; ++i) {
        frame();
        seen.push_back(whiteTexts());
    }
    const std::vector<std::vector<std::string>> expected = {
        {}, {"\xC3\xA9"}, {"\xC3\xA9t"}, {"\xC3\xA9t"}, {"\xC3\xA9t\xC3\xA9"}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(textFullyDisplayed);
    EXPECT_EQ(textDisplayProgress, 5.0f);
}

TEST_F(DialogTest, ZeroNegativeOrNotANumberSpeedNeverTypesButEnterCompletes)
{
    for (float speed : {0.0f, -5.0f, NAN}) {
        SCOPED_TRACE(speed);
        open({"Hello"}, {}, -1, speed);
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(textDisplayProgress, 0.0f);
        EXPECT_FALSE(textFullyDisplayed);
        EXPECT_TRUE(whiteTexts().empty());
        press(KEY_ENTER_CODE);
        EXPECT_EQ(whiteTexts(), std::vector<std::string>{"Hello"});
        press(KEY_ENTER_CODE);
        EXPECT_FALSE(showDialog);
    }
}

TEST_F(DialogTest, WrapsLinesOneAndAHalfFontHeightsApart)
{
    // 1194 px of text width hold 56 bytes of 21 px (20 + spacing) and a bit.
    std::string first(50, 'a');
    std::string second(20, 'b');
    open({first + " " + second + " end"});
    press(KEY_ENTER_CODE);
    auto drawn = texts();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[1].text, first + " ");
    EXPECT_EQ(drawn[3].text, second + " end");
    EXPECT_EQ(drawn[3].y - drawn[1].y, 56);  // 1.4 × the height of "A"
    // The indicator follows the last line.
    auto ind = fake::callsNamed("DrawTexturePro").back().args;
    EXPECT_EQ(ind[5], 43 + (24 * 20 + 23) + 20);
    EXPECT_EQ(ind[6], 490 + 56 + 20);
}

// Only what can be seen is wrapped and drawn: lines a line height or more
// below the window, and the glyphs of a last row past the right edge, never
// show, so a page of megabytes costs a frame no more than a screenful.
TEST_F(DialogTest, AHugePageIsWrappedAndDrawnOnlyAsFarAsTheWindowShows)
{
    size_t measuredBytes = 0;
    fake::state().measure = [&](Font, const char *text, float size, float spacing) {
        size_t n = std::strlen(text);
        measuredBytes += n;
        return Vector2{n == 0 ? 0.0f : float(n) * size / 2.0f + float(n - 1) * spacing, size};
    };
    std::string words;
    for (int i = 0; words.size() < (size_t{1} << 20); ++i) words += "word" + std::to_string(i % 10) + " ";
    std::string noSpaces(size_t{1} << 20, 'w');
    const std::string hugeName = "[" + noSpaces + "] hi";
    struct Row {
        const char *name;
        const std::string &page;
        std::vector<std::string> lines; // drawn in white, in order
    };
    std::vector<std::string> firstLines;
    for (std::string_view line : wrapDialogText(words, 1194, textFont, 40, 1)) {
        if (firstLines.size() == 6) break; // tops 490 to 770: the last one a line height below 720
        firstLines.emplace_back(line);
    }
    const Row rows[] = {
        {"words", words, firstLines},
        {"one word", noSpaces, {std::string(4 * (1280 - 43 + 1), 'w')}}, // a glyph moves the pen >= 1 px
        // The name starts 10 + 106 / 2 px in, whatever its length; measured
        // once, it is cut after the last glyph (21 px each) that starts left
        // of the window's edge.
        {"speaker name", hugeName, {std::string(58, 'w'), " hi"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        open({row.page});
        press(KEY_ENTER_CODE);
        measuredBytes = 0;
        frame();
        EXPECT_EQ(whiteTexts(), row.lines);
        EXPECT_LT(measuredBytes, 20000u);
        // The end indicator belongs beside the page's real last line, out of sight.
        if (&row.page != &hugeName) {
            for (const Rectangle &r : destinations(circle.id)) EXPECT_GE(r.x - r.width, 1280.0f);
        }
        closeAll();
    }
}

// In full screen the window is larger than the configured size the layout is
// made for: what lies below the configured height is still in sight and
// drawn, and a huge page still costs no more than the window shows.
TEST_F(DialogTest, AWindowLargerThanTheSettingsShowsTheLinesLabelsAndIndicatorWithinIt)
{
    fake::state().screenWidth = 1920;
    fake::state().screenHeight = 1080;
    size_t measuredBytes = 0;
    fake::state().measure = [&](Font, const char *text, float size, float spacing) {
        size_t n = std::strlen(text);
        measuredBytes += n;
        return Vector2{n == 0 ? 0.0f : float(n) * size / 2.0f + float(n - 1) * spacing, size};
    };

    // Ten lines of five 209 px words: tops 490 to 994, below the configured 720.
    std::string page;
    std::vector<std::string> lines;
    for (int line = 0; line < 10; ++line) {
        std::string text;
        for (int word = 0; word < 5; ++word) text += "wwwwwwwww" + std::to_string(line) + " ";
        lines.push_back(text);
        page += text;
    }
    open({page});
    press(KEY_ENTER_CODE);
    EXPECT_EQ(whiteTexts(), lines);
    const std::vector<Rectangle> indicator = destinations(circle.id);
    ASSERT_EQ(indicator.size(), 1u);
    EXPECT_EQ(indicator[0].y, 490 + 9 * 56 + 20);
    closeAll();

    // Twenty labels in a window 1260 px high with its top at -270: labels 0
    // to 2 lie above the window, 17 to 19 below the configured height.
    std::vector<std::string> labels;
    for (int i = 0; i < 20; ++i) labels.push_back(std::string("c").append(std::to_string(i)));
    open({"Pick"}, labels, 0);
    press(KEY_ENTER_CODE);
    std::vector<std::string> shown = whiteTexts();
    EXPECT_EQ(shown, (std::vector<std::string>{"Pick", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12",
                                                "c13", "c14", "c15", "c16", "c17", "c18", "c19"}));
    closeAll();

    // A page of a megabyte: twelve lines reach into the window, no more are measured.
    std::string words;
    while (words.size() < (size_t{1} << 20)) words += "word ";
    open({words});
    press(KEY_ENTER_CODE);
    measuredBytes = 0;
    frame();
    EXPECT_EQ(whiteTexts().size(), 12u);
    EXPECT_LT(measuredBytes, 30000u);
}

TEST_F(WrapTest, StopsAtTheLineLimitWithTheSameLines)
{
    std::string text = "aaaa bbbb cccc dddd eeee";
    std::vector<std::string> all = wrap(text, 100);
    ASSERT_EQ(all.size(), 3u);
    std::vector<std::string> two;
    for (std::string_view line : wrapDialogText(text, 100, Font{}, 40, 1, 2)) two.emplace_back(line);
    EXPECT_EQ(two, (std::vector<std::string>{all[0], all[1]}));
    // A word wider than the line is measured only as far as tells it so.
    std::string word(100000, 'a');
    EXPECT_EQ(wrap(word + " bb", 100), (std::vector<std::string>{word + " ", "bb"}));
    EXPECT_EQ(wrap("bb " + word, 100), (std::vector<std::string>{"bb ", word}));
}

TEST(DialogText, VisibleLinePartCutsOnlyALastRowThatRunsFarPastTheEdge)
{
    const std::string run(10000, 'a');
    struct Row {
        const char *name;
        std::string line;
        float spacing;
        size_t shown;
    };
    const Row rows[] = {
        {"short", "abc def", 1, 7},
        {"long last row", run, 1, 4 * (1280 - 43 + 1)},
        {"a row after it", run + "\nb", 1, run.size() + 2},
        {"long row after a feed", "b\n" + run, 1, 2 + 4 * (1280 - 43 + 1)},
        {"no bound below one pixel", run, 0.5f, run.size()},
    };
    for (const Row &row : rows) {
        std::string_view part = visibleLinePart(row.line, 43, 1280, row.spacing);
        EXPECT_EQ(part.size(), row.shown) << row.name;
        EXPECT_EQ(part.data(), row.line.data()) << row.name;
    }
}

//----------------------------------------------------------------------------
// Name plate
//----------------------------------------------------------------------------

TEST_F(DialogTest, NamePlateStandsOnTheBoxAndTheTextKeepsItsLeadingSpace)
{
    open({"[Mia] Hello", "[Mia]", "Hi [there]"});
    press(KEY_ENTER_CODE);
    auto panels = destinations(dialogBackgroundTex.id);
    ASSERT_EQ(panels.size(), 18u);
    // 1280 / 12 = 106 plus the name's 62 px; 720 / 12 = 60 high.
    EXPECT_EQ(panel(panels, 9), (Rectangle{10, 410, 168, 60}));
    const std::optional<Drawn> name = findText("Mia", whiteArgs);
    const std::optional<Drawn> nameShadow = findText("Mia", blackArgs);
    ASSERT_TRUE(name && nameShadow);
    EXPECT_EQ(name->x, 63);
    EXPECT_EQ(name->y, 420);
    EXPECT_EQ(nameShadow->x, 66);
    EXPECT_EQ(nameShadow->y, 423);
    EXPECT_EQ(whiteTexts(), (std::vector<std::string>{"Mia", " Hello"}));

    // A name alone: complete in its first frame, with no indicator.
    press(KEY_ENTER_CODE);
    frame();
    EXPECT_TRUE(textFullyDisplayed);
    EXPECT_EQ(whiteTexts(), std::vector<std::string>{"Mia"});
    EXPECT_EQ(destinations(circle.id).size(), 0u);
    press(KEY_ENTER_CODE);
    EXPECT_EQ(currentPage, 2);

    // Brackets later in the page are text.
    press(KEY_ENTER_CODE);
    EXPECT_EQ(whiteTexts(), std::vector<std::string>{"Hi [there]"});
    EXPECT_EQ(destinations(dialogBackgroundTex.id).size(), 9u);
}

//----------------------------------------------------------------------------
// Control skip
//----------------------------------------------------------------------------

TEST_F(DialogTest, ControlPassesOnePagePerFrameAndClosesAfterTheLast)
{
    for (int key : {KEY_LEFT_CONTROL_CODE, KEY_RIGHT_CONTROL_CODE}) {
        open({"one", "two", "three", "four", "five"});
        fake::state().keysDown = {key};
        for (int i = 1; i <= 4; ++i) {
            frame();
            EXPECT_TRUE(showDialog);
            EXPECT_EQ(currentPage, i);
        }
        frame();
        EXPECT_FALSE(showDialog);
        EXPECT_EQ(currentPage, 0);
        fake::state().keysDown.clear();
    }
}

TEST_F(DialogTest, ControlStopsOnTheChoicePageWhichShowsAtOnce)
{
    open({"zero", "one", "two", "three"}, {"Yes", "No"}, 2);
    fake::state().keysDown = {KEY_LEFT_CONTROL_CODE};
    frame();
    frame();
    EXPECT_EQ(currentPage, 2);
    // A page reached by skipping counts as complete and shows all its text.
    frame();
    EXPECT_EQ(whiteTexts(), (std::vector<std::string>{"two", "Yes", "No"}));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(currentPage, 2);
    EXPECT_TRUE(showDialog);
}

//----------------------------------------------------------------------------
// Choice window
//----------------------------------------------------------------------------

TEST_F(DialogTest, ChoiceWindowIsCentredAndSizedByItsLabels)
{
    struct Row {
        int w, h, n;
        Rectangle window;
    };
    const Row rows[] = {
        {1280, 720, 2, {320, 270, 640, 180}},
        {1280, 720, 0, {320, 330, 640, 60}},
        {1280, 720, 12, {320, -30, 640, 780}},  // taller than the screen
        {1281, 721, 1, {320, 300, 640, 120}},   // divisions truncate
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.n);
        systemSettings.screenWidth = row.w;
        systemSettings.screenHeight = row.h;
        open({"Pick"}, std::vector<std::string>(size_t(row.n), "x"), 0);
        press(KEY_ENTER_CODE);
        auto panels = destinations(dialogBackgroundTex.id);
        ASSERT_EQ(panels.size(), 18u);
        EXPECT_EQ(panel(panels, 9), row.window);
        closeAll();
    }
}

TEST_F(DialogTest, LabelsAreCentredInTheirRectanglesAndSelectedByPointing)
{
    open({"Pick", "After"}, {"Yes", "No"}, 0);
    fake::state().mouse = {0, 0};
    press(KEY_ENTER_CODE);
    // Label rectangles (360, 300, 560, 50) and (360, 360, 560, 50).
    const std::optional<Drawn> yes = findText("Yes", yellowArgs);  // selection 0 from the start
    ASSERT_TRUE(yes);
    EXPECT_EQ(yes->x, 360 + (560 - 62) / 2.0);
    EXPECT_EQ(yes->y, 305);
    const std::optional<Drawn> noShadow = findText("No", blackArgs);
    ASSERT_TRUE(noShadow);
    EXPECT_EQ(noShadow->x, 360 + (560 - 41) / 2.0 + 3);
    EXPECT_EQ(noShadow->y, 368);

    struct Point {
        float x, y;
        int selected;
    };
    const Point points[] = {{919.5f, 409.5f, 1}, {360, 300, 0}, {360, 360, 1}, {919.5f, 349.5f, 0},
                            {640, 355, 0} /* the gap keeps it */, {359, 380, 0}, {640, 410, 0}};
    for (const Point &p : points) {
        fake::state().mouse = {p.x, p.y};
        frame();
        EXPECT_EQ(selectedChoice, p.selected) << p.x << ", " << p.y;
    }
    // The label under the pointer turns yellow in the frame it is pointed at
    // (the one drawn before it still shows the selection it was drawn with).
    fake::state().mouse = {640, 380};
    frame();
    EXPECT_EQ(yellowLabels().back(), "No");
    frame();
    EXPECT_EQ(yellowLabels(), Texts{"No"});
    fake::state().mouse = {5, 5};
    frame();
    EXPECT_EQ(selectedChoice, 1);
    EXPECT_EQ(yellowLabels(), Texts{"No"});

    // Keys wrap both ways: Down on the last goes to the first.
    press(KEY_DOWN_CODE);
    EXPECT_EQ(selectedChoice, 0);
    press(KEY_UP_CODE);
    EXPECT_EQ(selectedChoice, 1);

    // Enter confirms the selection as it stands; no window in that frame.
    press(KEY_ENTER_CODE);
    EXPECT_EQ(currentPage, 1);
    EXPECT_EQ(selectedChoice, 1);
    EXPECT_EQ(destinations(dialogBackgroundTex.id).size(), 9u);
}

// Pointing selects while the pointer moves. A pointer resting on a label
// leaves the keys their selection, also when the window opens under it; a
// click still answers the label it lands on.
TEST_F(DialogTest, APointerRestingOnALabelLeavesTheKeysTheirSelection)
{
    open({"Pick", "After"}, {"Yes", "No"}, 0);
    selectedChoice = 1;
    fake::state().mouse = {640, 320};  // on "Yes", resting since before the window
    fake::state().previousMouse = fake::state().mouse;
    press(KEY_ENTER_CODE);
    EXPECT_EQ(selectedChoice, 1);
    EXPECT_EQ(yellowLabels(), Texts{"No"});

    press(KEY_UP_CODE);
    EXPECT_EQ(selectedChoice, 0);
    press(KEY_DOWN_CODE);
    frame();
    frame();
    EXPECT_EQ(selectedChoice, 1);
    EXPECT_EQ(yellowLabels(), Texts{"No"});

    fake::state().mouse = {650, 321};  // moving within "Yes" points at it again
    frame();
    EXPECT_EQ(selectedChoice, 0);
    EXPECT_EQ(yellowLabels(), Texts{"Yes"});

    press(KEY_DOWN_CODE);
    EXPECT_EQ(selectedChoice, 1);
    click(650, 321);  // the pointer has not moved: the click answers "Yes"
    EXPECT_EQ(selectedChoice, 0);
    EXPECT_EQ(currentPage, 1);
}

TEST_F(DialogTest, UpAndDownWrapAndAnOutOfRangeSelectionShowsNoYellow)
{
    open({"Pick"}, {"a", "b", "c"}, 0);
    fake::state().mouse = {0, 0};
    press(KEY_ENTER_CODE);
    press(KEY_UP_CODE);
    EXPECT_EQ(selectedChoice, 2);
    press(KEY_DOWN_CODE);
    EXPECT_EQ(selectedChoice, 0);
    fake::state().keysPressed = {KEY_DOWN_CODE, KEY_UP_CODE};
    frame();
    EXPECT_EQ(selectedChoice, 0);

    // An answer left from a longer list.
    selectedChoice = 5;
    frame();
    EXPECT_TRUE(yellowLabels().empty());
    press(KEY_DOWN_CODE);
    EXPECT_EQ(selectedChoice, 0);  // (5 + 1) mod 3
    selectedChoice = 5;
    press(KEY_UP_CODE);
    EXPECT_EQ(selectedChoice, 1);  // (5 - 1 + 3) mod 3

    // No labels: the keys change nothing and Enter moves on.
    choices.clear();
    selectedChoice = 4;
    press(KEY_DOWN_CODE);
    press(KEY_UP_CODE);
    EXPECT_EQ(selectedChoice, 4);
    press(KEY_ENTER_CODE);
    EXPECT_FALSE(showDialog);
}

// Ten thousand labels run far past the window: only those in sight are drawn,
// and the keys still step through all of them.
TEST_F(DialogTest, AHugeChoiceListDrawsOnlyTheLabelsInSight)
{
    std::vector<std::string> labels;
    for (int i = 0; i < 10000; ++i) labels.push_back("choice " + std::to_string(i));
    open({"Pick"}, labels, 0);
    fake::state().mouse = {0, 0};
    press(KEY_ENTER_CODE);
    // The window's top is (720 - 600060) / 2: labels 4993 to 5006 are within
    // a font size of the window.
    std::vector<std::string> shown = whiteTexts();
    ASSERT_EQ(shown.size(), 1u + 14u);
    EXPECT_EQ(shown[1], "choice 4993");
    EXPECT_EQ(shown.back(), "choice 5006");
    press(KEY_UP_CODE);
    EXPECT_EQ(selectedChoice, 9999);
    press(KEY_DOWN_CODE);
    EXPECT_EQ(selectedChoice, 0);
}

// Bytes measured and drawn in one frame, the second after the dialog showed:
// what a frame costs whatever the size of its texts.
struct FrameCost {
    size_t measured = 0, drawn = 0;
};

// Pages that once cost up to a second a frame: the wrap kept a white-space run
// of any length on one line and drew every row of it, and scanned a word
// with no place to break in full every frame. Now only the rows in sight are
// drawn, and each long run is scanned once.
TEST_F(DialogTest, APageOfLongRunsCostsAFrameNoMoreThanTheWindowShows)
{
    size_t measured = 0;
    fake::state().measure = [&](Font, const char *text, float size, float spacing) {
        size_t n = std::strlen(text);
        measured += n;
        return Vector2{n == 0 ? 0.0f : float(n) * size / 2.0f + float(n - 1) * spacing, size};
    };
    std::string cjk;
    for (int i = 0; i < 200000; ++i) cjk += "\xE3\x83\xBC"; // the prolonged sound mark: no line starts with it
    std::string rows = "x";
    for (int i = 0; i < 20; ++i) rows += "\n" + std::string(100000, i % 2 ? ' ' : '\r');
    const struct {
        const char *name;
        std::string page;
        std::vector<std::string> shown; // white texts; empty: not checked
    } cases[] = {
        {"line feeds", "x" + std::string(1000000, '\n') + "y", {"x", "y"}}, // "y" on the next line
        {"rows of white space", rows, {}},
        {"unbreakable CJK run", cjk, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open({c.page});
        press(KEY_ENTER_CODE);
        measured = 0;
        frame();
        size_t drawn = 0;
        for (const Drawn &d : texts()) drawn += d.text.size();
        EXPECT_LT(measured, 20000u);
        EXPECT_LT(drawn, 80000u);
        if (!c.shown.empty()) {
            EXPECT_EQ(whiteTexts(), c.shown);
        }
        // Rows of carriage returns draw their glyph, rows of spaces nothing:
        // each row in sight is drawn where it stands, 42 px below the last.
        if (c.page == rows) {
            std::vector<Drawn> white;
            for (const Drawn &d : texts())
                if (d.color == whiteArgs) white.push_back(d);
            ASSERT_GE(white.size(), 3u);
            EXPECT_EQ(white[0].text, "x");
            EXPECT_EQ(white[1].text.find_first_not_of('\r'), std::string::npos);
            EXPECT_EQ(white[1].y - white[0].y, 42.0);
            EXPECT_EQ(white[2].y - white[1].y, 84.0);
        }
        closeAll();
    }
}

// Choice lists that once cost up to seconds a frame: every label was measured
// and drawn whole every frame, out of sight too. Labels are measured once per
// list, and only the part in sight is drawn: of a label wider than the
// window, the glyphs across it, where centring the whole label puts them.
TEST_F(DialogTest, AChoiceListCostsAFrameNoMoreThanTheWindowShows)
{
    size_t measured = 0;
    fake::state().measure = [&](Font, const char *text, float size, float spacing) {
        size_t n = std::strlen(text);
        measured += n;
        return Vector2{n == 0 ? 0.0f : float(n) * size / 2.0f + float(n - 1) * spacing, size};
    };
    std::vector<std::string> many;
    for (int i = 0; i < 100000; ++i) many.push_back("choice " + std::to_string(i));
    const struct {
        const char *name;
        std::vector<std::string> labels;
    } cases[] = {
        {"one huge label", {std::string(1000000, 'x')}},
        {"twenty big labels", std::vector<std::string>(20, std::string(200000, 'x'))},
        {"a hundred thousand labels", many},
        // Cut before the character that straddles its first 16 KB.
        {"a label past 16 KB", {std::string(16383, 'a') + "\xC3\xA9" + std::string(100000, 'b')}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open({"Pick"}, c.labels, 0);
        fake::state().mouse = {640, 360};
        measured = 0;
        press(KEY_ENTER_CODE);
        // The first frame lays out only the labels that can reach into the
        // window, each from its first 16 KB: it once measured every label
        // whole (a million bytes or more in each case).
        EXPECT_LT(measured, 600000u);
        measured = 0;
        fake::state().mouse = {641, 361}; // pointing, over the label in the middle
        frame();
        size_t drawn = 0;
        for (const Drawn &d : texts()) drawn += d.text.size();
        EXPECT_LT(measured, 100u);
        EXPECT_LT(drawn, 20000u);
        const std::vector<std::string> yellow = yellowLabels();
        ASSERT_EQ(yellow.size(), 1u);
        EXPECT_EQ(c.labels[static_cast<size_t>(selectedChoice)].find(yellow[0]), 0u);
        for (const Drawn &d : texts()) EXPECT_EQ(d.text.find_first_of("b\xC3"), std::string::npos);
        if (c.labels[0].size() >= 200000) {
            // 21 px a glyph: the label's left end lies far left of the window;
            // the piece drawn starts within a glyph and a margin of 0 and
            // reaches past 1280.
            for (const Drawn &d : texts()) {
                if (d.color != whiteArgs && d.color != yellowArgs) continue;
                if (d.text == "Pick") continue;
                EXPECT_LE(d.x, 0.0);
                EXPECT_GT(d.x, -(40.0 + 3.0 + 21.0));
                EXPECT_GE(d.x + 21.0 * double(d.text.size()), 1280.0);
                // Where the label's first 16 KB, laid out as one label, put
                // this glyph: x = 640 - w / 2 + 21 k (a float so far out is a
                // pixel coarse).
                const double whole = 360 + (560 - (16384.0 * 21.0 - 1.0)) * 0.5;
                const double k = (d.x - whole) / 21.0;
                EXPECT_NEAR(k, std::round(k), 1.5 / 21.0);
            }
        }
        closeAll();
    }
}

TEST_F(DialogTest, AClickThatCompletesTheChoicePageOnALabelAnswersAndMovesOn)
{
    open({"Pick", "After"}, {"Yes", "No"}, 0);
    frame();
    click(640, 380);
    EXPECT_EQ(selectedChoice, 1);
    EXPECT_EQ(currentPage, 1);
    EXPECT_FALSE(textFullyDisplayed);
    // The labels after the clicked one were still drawn.
    EXPECT_EQ(whiteTexts(), (std::vector<std::string>{"Pick", "Yes", "No"}));

    // A click outside every label confirms the selection as it stood.
    closeAll();
    open({"Pick", "After"}, {"Yes", "No"}, 0);
    selectedChoice = 0;
    fake::state().mouse = {5, 5};
    press(KEY_ENTER_CODE);
    click(5, 5);
    EXPECT_EQ(currentPage, 1);
    EXPECT_EQ(selectedChoice, 0);
}

TEST_F(DialogTest, AChoicePageBeyondThePagesNeverShows)
{
    open({"a", "b"}, {"Yes"}, 2);
    press(KEY_ENTER_CODE);
    EXPECT_EQ(whiteTexts(), std::vector<std::string>{"a"});
    press(KEY_ENTER_CODE);
    press(KEY_ENTER_CODE);
    EXPECT_EQ(whiteTexts(), std::vector<std::string>{"b"});
}

//----------------------------------------------------------------------------
// Limits
//----------------------------------------------------------------------------

TEST_F(DialogTest, APageIndexBeyondThePagesClosesTheDialogWithoutDrawing)
{
    open({});
    frame();
    EXPECT_FALSE(showDialog);
    EXPECT_TRUE(fake::state().calls.empty());

    open({"a", "b", "c"});
    currentPage = 2;
    textFullyDisplayed = true;
    messageGlobal = {"only"};  // replaced by fewer pages while open
    frame();
    EXPECT_FALSE(showDialog);
    EXPECT_EQ(currentPage, 0);
    EXPECT_FALSE(textFullyDisplayed);
    EXPECT_TRUE(fake::state().calls.empty());
}

TEST_F(DialogTest, WithoutAFontTheBuiltInOneDrawsAndMeasures)
{
    UnloadFont(textFont);
    textFont = Font{};
    std::vector<unsigned> measuredWith;
    fake::state().measure = [&](Font f, const char *text, float size, float) {
        measuredWith.push_back(f.texture.id);
        return Vector2{float(std::strlen(text)) * size / 2, size};
    };
    open({"[Mia] Hi"}, {"Yes"}, 0);
    press(KEY_ENTER_CODE);
    ASSERT_FALSE(measuredWith.empty());
    for (unsigned id : measuredWith) EXPECT_EQ(id, fake::DEFAULT_FONT_TEXTURE_ID);
    auto calls = fake::callsNamed("DrawTextEx");
    ASSERT_EQ(calls.size(), 6u);
    for (const fake::Call &c : calls) EXPECT_EQ(c.args[0], fake::DEFAULT_FONT_TEXTURE_ID);
}

TEST_F(DialogTest, AMissingImageDrawsNothingVisibleButPagingWorks)
{
    releaseTexture(dialogBackgroundTex);
    releaseTexture(circle);
    open({"Hi", "There"});
    press(KEY_ENTER_CODE);
    for (const fake::Call &c : fake::callsNamed("DrawTexturePro")) EXPECT_EQ(c.args[0], 0);
    EXPECT_EQ(whiteTexts(), std::vector<std::string>{"Hi"});
    press(KEY_ENTER_CODE);
    EXPECT_EQ(currentPage, 1);
    EXPECT_EQ(fake::state().badReleases, 0);
}

//----------------------------------------------------------------------------
// Script functions
//----------------------------------------------------------------------------

TEST_F(DialogTest, DialogBoxCopiesPagesAndChoicesByRawAccess)
{
    EXPECT_EQ(run("local pages = setmetatable({'one', 42, 'a\\0b'}, {__len = function() return 10 end,\n"
                  "                                                __index = function() return 'meta' end})\n"
                  "dialogBox(pages, {'Yes', 4.5})\n"
                  "pages[1] = 'changed'"),
              "");
    EXPECT_TRUE(showDialog);
    EXPECT_EQ(messageGlobal, (Texts{"one", "42", "a"}));
    EXPECT_EQ(choices, (Texts{"Yes", "4.5"}));
    EXPECT_EQ(choicePage, -1);
    EXPECT_EQ(typingSpeed, 0.6f);
}

TEST_F(DialogTest, OptionalArgumentsKeepTheirLastValues)
{
    struct Row {
        const char *call;
        int choicePage;
        float speed;
    };
    const Row rows[] = {
        {"dialogBox({'a'}, {}, 2, 3)", 2, 3.0f},
        {"dialogBox({'a'}, {})", 2, 3.0f},
        {"dialogBox({'a'}, {}, 1, {})", 1, 3.0f},     // a table in fourth place is ignored
        {"dialogBox({'a'}, {}, 0x100000005)", 5, 3.0f},  // low 32 bits
        {"dialogBox({'a'}, {}, -1, '0.5')", -1, 0.5f},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(run(row.call), "") << row.call;
        EXPECT_EQ(choicePage, row.choicePage) << row.call;
        EXPECT_EQ(typingSpeed, row.speed) << row.call;
    }
    // dialogBox touches neither the page state nor the answer.
    currentPage = 1;
    selectedChoice = 3;
    EXPECT_EQ(run("dialogBox({'x', 'y', 'z'}, {})"), "");
    EXPECT_EQ(currentPage, 1);
    EXPECT_EQ(selectedChoice, 3);
}

// An answer left from a longer list is no answer to the new one: a dialog
// opened with fewer choices starts from the first, and Enter at once answers
// it. An answer within the new list, or a dialog without choices, keeps it.
TEST_F(DialogTest, OpeningADialogBringsAnAnswerOutsideItsChoicesBackToTheFirst)
{
    const struct {
        int before;
        const char *call;
        int after;
    } rows[] = {
        {4, "dialogBox({'q'}, {'a', 'b', 'c'}, 0)", 0},
        {3, "dialogBox({'q'}, {'a', 'b', 'c'}, 0)", 0},
        {2, "dialogBox({'q'}, {'a', 'b', 'c'}, 0)", 2},
        {-1, "dialogBox({'q'}, {'a'}, 0)", 0},
        {4, "dialogBox({'q'}, {}, 0)", 4},
        {4, "dialogBox({'q'}, {'a', 'b'}, 1.5)", 4}, // a failed call changes nothing
    };
    for (const auto &row : rows) {
        closeAll();
        selectedChoice = row.before;
        run(row.call);
        EXPECT_EQ(selectedChoice, row.after) << row.call;
    }

    closeAll();
    selectedChoice = 4;
    ASSERT_EQ(run("dialogBox({'Pick'}, {'Yes', 'No'}, 0, 100)"), "");
    fake::state().mouse = {0, 0};
    frame();
    EXPECT_EQ(yellowLabels(), std::vector<std::string>{"Yes"});
    press(KEY_ENTER_CODE);
    EXPECT_FALSE(showDialog);
    EXPECT_EQ(runCapture("print(getAnswerValue())"), "0\n");
}

// Every argument is checked before anything changes: a call that fails
// leaves the dialog as it was, closed or open, with its texts.
TEST_F(DialogTest, ArgumentErrorsLeaveTheDialogAsItWas)
{
    const std::pair<const char *, const char *> rows[] = {
        {"dialogBox('x')", "bad argument #1 to 'dialogBox' (table expected, got string)"},
        {"dialogBox({'p1', true, 'p3'}, {'x'})", "bad argument #1 to 'dialogBox' (pages[2]: string expected, got boolean)"},
        {"dialogBox({'first', nil, 'third'}, {})", "bad argument #1 to 'dialogBox' (pages[2]: string expected, got nil)"},
        {"dialogBox({'p'}, {'a', 'b', {}})", "bad argument #2 to 'dialogBox' (choices[3]: string expected, got table)"},
        {"dialogBox({'p', 7}, {1, 'b', setmetatable({}, {__name = 'Thing'})})",
         "bad argument #2 to 'dialogBox' (choices[3]: string expected, got Thing)"},
        {"dialogBox({'p'})", "bad argument #2 to 'dialogBox' (table expected, got no value)"},
        {"dialogBox({'p'}, {'x'}, 1.5)", "number has no integer representation"},
        {"dialogBox({'p'}, {'x'}, nil)", "number expected, got nil"},
        {"dialogBox({'p'}, {'x'}, 1, 'fast')", "number expected, got string"},
    };
    for (const bool wasOpen : {false, true})
        for (const auto &[call, expected] : rows) {
            showDialog = wasOpen;
            messageGlobal = {"old"};
            choices = {"c"};
            choicePage = 7;
            typingSpeed = 0.6f;
            std::string error = run(call);
            EXPECT_NE(error.find(expected), std::string::npos) << call << ": " << error;
            EXPECT_EQ(showDialog, wasOpen) << call;
            EXPECT_EQ(messageGlobal, Texts{"old"}) << call;
            EXPECT_EQ(choices, Texts{"c"}) << call;
            EXPECT_EQ(choicePage, 7) << call;
            EXPECT_EQ(typingSpeed, 0.6f) << call;
        }
}

// The engine's copies of pages and choices count against the script memory
// budget: 250 references to one string no longer make 250 copies beyond it,
// and texts held leave the scripts that much less.
TEST_F(DialogTest, CopiedTextsCountAgainstTheScriptMemoryBudget)
{
    struct LimitScope {
        size_t saved = scriptMemoryLimit;
        ~LimitScope() { scriptMemoryLimit = saved; }
    } limit;
    // A small budget shows it as well as the real one, at an eighth of the work.
    scriptMemoryLimit = size_t{8} << 20;
    openState();
    ASSERT_EQ(run("s = string.rep('x', 1 << 17) p = {} for i = 1, 250 do p[i] = s end"), "");
    ASSERT_EQ(run("dialogBox({'kept'}, {'c'})"), "");
    const std::string error = run("dialogBox({'new'}, p)");
    EXPECT_NE(error.find("dialogBox: not enough memory for choices["), std::string::npos) << error;
    EXPECT_NE(error.find("]: scripts and the texts they give the engine may hold 8 MiB"), std::string::npos) << error;
    EXPECT_EQ(messageGlobal, Texts{"kept"}); // refused before anything was copied
    EXPECT_EQ(choices, Texts{"c"});
    EXPECT_EQ(scriptTextBytes, 5u);

    ASSERT_EQ(run("dialogBox({s, s, s, s, s, s, s, s, s, s, s, s}, {s, s, s, s, s, s, s, s, s, s, s, s})"), "");
    EXPECT_EQ(scriptTextBytes, size_t{3} << 20);
    EXPECT_LE(scriptMemoryInUse() + scriptTextBytes, scriptMemoryLimit);
    // 3 MiB (twice, while string.rep builds it) fits beside the script, not
    // beside the script and the 3 MiB of texts.
    EXPECT_NE(run("local big = string.rep('y', 3 << 20)").find("not enough memory"), std::string::npos);
    ASSERT_EQ(run("dialogBox({}, {})"), "");
    EXPECT_EQ(scriptTextBytes, 0u);
    EXPECT_EQ(run("collectgarbage() local big = string.rep('y', 3 << 20)"), "");
}

// Running out of memory while the texts are copied is a Lua error naming the
// function, like a bad argument: the dialog is as it was.
// Allocations of a megabyte or more fail here.
TEST_F(DialogTest, OutOfMemoryWhileCopyingTextsIsALuaError)
{
    ASSERT_EQ(run("many = {} for i = 1, 100000 do many[i] = 'p' end big = string.rep('b', 2 << 20)"), "");
    // The list itself, a page, the choices, a choice.
    for (const char *call : {"dialogBox(many, {'x'})", "dialogBox({'p', big}, {'x'})", "dialogBox({'p'}, many)",
                             "dialogBox({'p'}, {'x', big})"}) {
        showDialog = false;
        messageGlobal = {"old"};
        choices = {"c"};
        std::string error;
        {
            FailLargeAllocations fail(size_t{1} << 20);
            error = run(call);
        }
        EXPECT_EQ(error, std::string("[string \"") + call + "\"]:1: dialogBox: out of memory");
        EXPECT_FALSE(showDialog) << call;
        EXPECT_EQ(messageGlobal, Texts{"old"}) << call;
        EXPECT_EQ(choices, Texts{"c"}) << call;
    }
    EXPECT_EQ(run("dialogBox({'p', big}, many)"), "");
    EXPECT_EQ(messageGlobal[1].size(), size_t{2} << 20);
    EXPECT_EQ(choices.size(), 100000u);
}

TEST_F(DialogTest, ScriptSeesTheDialogCloseInTheFrameOfTheLastConfirmAndReadsTheAnswer)
{
    EXPECT_EQ(run("dialogBox({'Ready?', 'Pick one', 'Bye'}, {'Red', 'Blue'}, 1, 100)"), "");
    fake::state().mouse = {0, 0};
    auto status = [&] { return runCapture("print(isDialogExecuted(), getAnswerValue())"); };
    EXPECT_EQ(status(), "true\t0\n");
    frame();                 // page 0 types out at once at 100 bytes per frame
    press(KEY_ENTER_CODE);   // to page 1
    frame();
    EXPECT_EQ(whiteTexts(), (Texts{"Pick one", "Red", "Blue"}));
    press(KEY_DOWN_CODE);
    press(KEY_ENTER_CODE);   // confirms Blue
    EXPECT_EQ(currentPage, 2);
    EXPECT_EQ(status(), "true\t1\n");
    frame();
    press(KEY_ENTER_CODE);
    EXPECT_EQ(status(), "false\t1\n");
    // The answer stays after the dialog; a game script load resets it.
    captureStdout(resetAllScriptValues);
    EXPECT_EQ(status(), "false\t0\n");
}

TEST_F(DialogTest, DialogImagesAreReplacedAndTheOldOnesReleasedOnce)
{
    fake::state().failLoads = {"missing.png"};
    fake::state().textureSizes["box2.png"] = {120, 60};
    const unsigned oldBox = dialogBackgroundTex.id;
    const unsigned oldCircle = circle.id;

    std::string out = runCapture("setDialogBoxBackground('box2.png')\nsetDialogEndIndicator('ring.png')");
    EXPECT_EQ(logLines(out), Texts{"Set dialog background to: box2.png"});
    EXPECT_EQ(fake::state().liveTextures.count(oldBox), 0u);
    EXPECT_EQ(fake::state().liveTextures.count(oldCircle), 0u);
    EXPECT_EQ(dialogBackgroundTex.width, 120);
    EXPECT_TRUE(fake::state().liveTextures.count(dialogBackgroundTex.id));
    EXPECT_TRUE(fake::state().liveTextures.count(circle.id));

    // A file that cannot be loaded leaves no image; replacing it later releases nothing twice.
    out = runCapture("setDialogBoxBackground('missing.png')\nsetDialogEndIndicator('missing.png')");
    EXPECT_EQ(logLines(out), Texts{"Set dialog background to: missing.png"});
    EXPECT_EQ(dialogBackgroundTex.id, 0u);
    EXPECT_EQ(circle.id, 0u);
    out = runCapture("setDialogBoxBackground('box')\nsetDialogEndIndicator('ring.png')");
    EXPECT_EQ(logLines(out), Texts{"Set dialog background to: box"});
    EXPECT_EQ(fake::callsNamed("LoadTexture").back().text, "ring.png");
    EXPECT_EQ(fake::state().badReleases, 0);
    EXPECT_EQ(fake::state().liveTextures.size(), 3u);  // the font, the panel and the indicator

    const unsigned keep = dialogBackgroundTex.id;
    EXPECT_NE(run("setDialogBoxBackground({})").find("string expected, got table"), std::string::npos);
    EXPECT_NE(run("setDialogEndIndicator()").find("string expected, got no value"), std::string::npos);
    EXPECT_EQ(dialogBackgroundTex.id, keep);
}

} // namespace
