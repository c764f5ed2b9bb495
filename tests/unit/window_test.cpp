/*
 * Runs the window builtins against a headless backend and checks the picture, title, keys and
 * saved frames that result. Pixels wait in a shared pending queue until an update draws them into
 * the framebuffer; keys travel the other way, from the backend through an update to a queue that
 * is read one key at a time. Backend and pixel queue live outside the fixture, so it replaces the
 * one and empties the other around each test. The tests at the end cover the key script parser,
 * settings from the environment, the choice of backend and, in SDL builds, the key code table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "value/error.h"
#include "window/backend.h"
#include "window/headless.h"
#include "window/pixels.h"
#include "window/window_builtins.h"

#if defined(BRIX_WINDOW_SDL)
#include "window/sdl/sdl_keys.h"
#endif

namespace {

using namespace brix::window;
using brix::value::argumentName;
using brix::value::BrixError;
using brix::value::Scope;
using brix::value::Tag;
using brix::value::Value;

// The argument scope of a call whose arguments are `values`, as "arg0", ...
Scope callArguments(std::initializer_list<Value> values) {
    // Position alone decides the name: the values {7, 8} become arg0 = 7 and arg1 = 8. A test that
    // needs a gap sets the scope entries by hand.
    Scope scope;
    size_t index = 0;
    for (const Value& argument : values)
        scope.set(argumentName(index++), Value::createCopy(argument));
    return scope;
}

Value integer(int64_t number) {
    return Value::integer(number);
}

// Colours are compared as 0xRRGGBB, and this is also what a newly opened window shows everywhere.
constexpr uint32_t black = 0x000000;

// Every test runs against a fresh headless window backend and an empty
// PendingPixels queue, and calls the builtins the way a BRIX program does.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { useHeadless({}); }

    // `window` must not be used after this, because ownership of its backend went to
    // installBackend, which is now given nothing in its place.
    void TearDown() override {
        installBackend(nullptr);
        pendingPixels().clear();
    }

    void useHeadless(HeadlessSettings settings) {
        // The plain pointer has to be taken before the move, which leaves `backend` null. A test
        // may call this again to run with other settings; that also renews `window`.
        auto backend = std::make_unique<HeadlessBackend>(std::move(settings));
        window = backend.get();
        installBackend(std::move(backend));
        pendingPixels().clear();
    }

    // This helper and the ones below also check the tag of the result, so each call in a test
    // verifies that a builtin without a result gives an unspecified value.
    void initWin(int64_t width, int64_t height, const std::string& title = "brix") {
        Value result = builtinInitWin(callArguments({integer(width), integer(height), Value::string(title)}));
        EXPECT_TRUE(result.is(Tag::Unspecified));
    }
    void setPixel(int64_t x, int64_t y, int64_t red, int64_t green, int64_t blue) {
        Value result = builtinSetPixel(
            callArguments({integer(x), integer(y), integer(red), integer(green), integer(blue)}));
        EXPECT_TRUE(result.is(Tag::Unspecified));
    }
    void update() {
        Value result = builtinWinUpdate(Scope());
        EXPECT_TRUE(result.is(Tag::Unspecified));
    }
    void closeWin() {
        Value result = builtinCloseWin(Scope());
        EXPECT_TRUE(result.is(Tag::Unspecified));
    }
    // Reading consumes: each call takes one key from the queue, so the order and number of calls
    // in a test matter.
    int64_t getKey() {
        Value result = builtinGetKey(Scope());
        EXPECT_TRUE(result.is(Tag::Integer));
        return result.intValue;
    }
    // Looks at the framebuffer directly and triggers no update, so it can show that a queued pixel
    // is not drawn yet.
    uint32_t shown(int32_t x, int32_t y) const { return window->framebuffer().at(x, y); }

    // Not owned; valid until the next installBackend call.
    HeadlessBackend* window = nullptr;
};

TEST_F(WindowTest, SetPixelQueuesTheNumbersUnchangedAndDrawsNothing) {
    initWin(4, 4);
    // 256, 300 and -1 do not fit a colour byte. They must reach the queue as they are, since the
    // reduction to eight bits belongs to drawing.
    setPixel(1, 2, 256, 300, -1);
    ASSERT_EQ(pendingPixels().size(), 1u);
    const PixelRequest& queued = pendingPixels().entries()[0];
    EXPECT_EQ(queued.x, 1);
    EXPECT_EQ(queued.y, 2);
    EXPECT_EQ(queued.red, 256);
    EXPECT_EQ(queued.green, 300);
    EXPECT_EQ(queued.blue, -1);
    EXPECT_EQ(shown(1, 2), black);
}

TEST_F(WindowTest, ColoursDrawAsTheirLowEightBits) {
    struct Case {
        int64_t red, green, blue;
        uint32_t drawn;
    };
    // In the first row 256 leaves 0x00, 300 - 256 = 44 gives 0x2C and -1 gives 0xFF, hence
    // 0x002CFF. In the third, 1024 + 7 leaves 7. The last row shows that the extremes of 64 bits
    // are cut the same way and not clamped.
    const Case cases[] = {
        {256, 300, -1, 0x002CFF},
        {255, 128, 1, 0xFF8001},
        {-256, 511, 1024 + 7, 0x00FF07},
        {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0x1234567890ab, 0x00FFAB},
    };
    initWin(8, 1);
    for (int32_t x = 0; x < 4; ++x)
        setPixel(x, 0, cases[x].red, cases[x].green, cases[x].blue);
    update();
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(shown(x, 0), cases[x].drawn) << "case " << x;
    // Drawing empties the queue, so a pixel is not drawn again by the next update.
    EXPECT_TRUE(pendingPixels().empty());
}

TEST_F(WindowTest, LaterPixelForTheSamePlaceWins) {
    initWin(4, 4);
    setPixel(2, 3, 255, 0, 0);
    setPixel(2, 3, 0, 0, 255);
    update();
    // Requests are drawn in the order they were queued, so blue covers red.
    EXPECT_EQ(shown(2, 3), 0x0000FFu);
}

TEST_F(WindowTest, UpdatesDoNotClearThePicture) {
    initWin(4, 4);
    setPixel(0, 0, 255, 0, 0);
    update();
    setPixel(1, 1, 0, 255, 0);
    update();
    EXPECT_EQ(shown(0, 0), 0xFF0000u);
    EXPECT_EQ(shown(1, 1), 0x00FF00u);
    // An update with nothing pending shows the same picture again.
    update();
    EXPECT_EQ(shown(0, 0), 0xFF0000u);
    EXPECT_EQ(shown(1, 1), 0x00FF00u);
    EXPECT_EQ(shown(3, 3), black);
    // The update without pending pixels counts as a shown frame too.
    EXPECT_EQ(window->framesShown(), 3);
}

TEST_F(WindowTest, PixelsQueuedBeforeTheWindowOpensAreDrawnByTheFirstUpdate) {
    setPixel(1, 0, 10, 20, 30);
    initWin(2, 2);
    // Opening a window must neither drop nor draw what is already queued.
    EXPECT_EQ(pendingPixels().size(), 1u);
    EXPECT_EQ(shown(1, 0), black);
    update();
    // 10, 20 and 30 are 0x0A, 0x14 and 0x1E.
    EXPECT_EQ(shown(1, 0), 0x0A141Eu);
}

TEST_F(WindowTest, CoordinatesOutsideTheWindowDrawNowhere) {
    // For a window of 5 by 4, {5, 0} and {0, 4} are the first places past the edge. The large
    // numbers are cut to their low 32 bits: 2^31 turns negative and 2^32 - 1 becomes -1. In the
    // row with both limits x becomes 0, which is inside, but y becomes -1.
    const int64_t outside[][2] = {
        {-1, 0},
        {0, -1},
        {5, 0},
        {0, 4},
        {int64_t{1} << 31, 0},
        {0, -(int64_t{1} << 31)},
        {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
        {(int64_t{1} << 32) - 1, 0},
    };
    initWin(5, 4);
    for (const auto& place : outside)
        setPixel(place[0], place[1], 255, 255, 255);
    update();
    for (uint32_t colour : window->framebuffer().pixels())
        ASSERT_EQ(colour, black);
    // Only the low 32 bits of a coordinate count.
    setPixel((int64_t{1} << 32) + 3, (int64_t{7} << 32) + 2, 255, 255, 255);
    update();
    // 2^32 + 3 is cut to 3 and 7 * 2^32 + 2 to 2, which is inside the window.
    EXPECT_EQ(shown(3, 2), 0xFFFFFFu);
}

TEST_F(WindowTest, GetKeyGivesZeroWhenNoKeyWasPressed) {
    // Zero stands for "no key" in all three states: without a window, with a new one, and after an
    // update that brought nothing.
    EXPECT_EQ(getKey(), 0);
    initWin(2, 2);
    EXPECT_EQ(getKey(), 0);
    update();
    EXPECT_EQ(getKey(), 0);
}

TEST_F(WindowTest, KeysArriveAtTheNextUpdateAndAreReadOnce) {
    initWin(2, 2);
    window->pressKey(65);
    EXPECT_EQ(getKey(), 0) << "a key waits for the next update";
    update();
    EXPECT_EQ(getKey(), 65);
    // The first read took the key out of the queue.
    EXPECT_EQ(getKey(), 0);
}

TEST_F(WindowTest, UnreadKeysAreLostAtTheNextUpdate) {
    initWin(2, 2);
    window->pressKey(262);
    window->pressKey(263);
    update();
    // Only 262 is read, so 263 is still queued when the next update replaces the queue with 32.
    EXPECT_EQ(getKey(), 262);
    window->pressKey(32);
    update();
    EXPECT_EQ(getKey(), 32);
    EXPECT_EQ(getKey(), 0);
}

TEST_F(WindowTest, OneUpdateQueuesAtMostSixteenKeys) {
    initWin(2, 2);
    // Twenty keys are pressed, 65 to 84. The first sixteen, 65 to 80, can be read in order, and
    // the next read finds nothing.
    for (int32_t code = 65; code < 65 + 20; ++code)
        window->pressKey(code);
    update();
    for (int32_t code = 65; code < 65 + 16; ++code)
        EXPECT_EQ(getKey(), code);
    EXPECT_EQ(getKey(), 0);
}

TEST_F(WindowTest, KeyScriptDeliversKeysAtSuccessiveUpdates) {
    // Semicolons separate updates and commas separate keys: the first update with a window brings
    // 65 and 66, the second nothing, the third 262. After that the script is used up and reads
    // give 0.
    useHeadless({parseKeyScript("65,66;;262", "test"), ""});
    // Updates without a window take in nothing and do not use up the script.
    update();
    initWin(2, 2);
    update();
    EXPECT_EQ(getKey(), 65);
    EXPECT_EQ(getKey(), 66);
    EXPECT_EQ(getKey(), 0);
    update();
    EXPECT_EQ(getKey(), 0);
    update();
    EXPECT_EQ(getKey(), 262);
    update();
    EXPECT_EQ(getKey(), 0);
}

TEST_F(WindowTest, TitleIsTheRenderedTextCutAtTheFirstNul) {
    // The length 11 counts the NUL inside the literal (4 + 1 + 6). Without it the string would
    // already end at "brix" and the cut would not be tested.
    initWin(2, 2, std::string("brix\0hidden", 11));
    EXPECT_EQ(window->title(), "brix");
    builtinInitWin(callArguments({integer(2), integer(2), integer(42)}));
    // The title need not be a string: the integer 42 is rendered to text first.
    EXPECT_EQ(window->title(), "42");
}

TEST_F(WindowTest, WindowSidesAreClamped) {
    struct Case {
        int64_t width, height;
        int32_t shownWidth, shownHeight;
    };
    // The cut to 32 bits comes before the clamp to the range 1 to maximumWindowSide. Otherwise
    // 2^32 + 40 would end at the maximum and not at 40. 2^31 turns negative by the cut and is then
    // raised to 1.
    const Case cases[] = {
        {0, 0, 1, 1},
        {-5, 10, 1, 10},
        {100000, 20, maximumWindowSide, 20},
        {(int64_t{1} << 32) + 40, 30, 40, 30}, // only the low 32 bits count
        {int64_t{1} << 31, 3, 1, 3},           // which may be negative
    };
    // Each round opens a window over the previous one, without closing it in between.
    for (const Case& sides : cases) {
        initWin(sides.width, sides.height);
        EXPECT_EQ(window->framebuffer().width(), sides.shownWidth) << sides.width;
        EXPECT_EQ(window->framebuffer().height(), sides.shownHeight) << sides.height;
    }
    // A pixel beyond a clamped side still draws nowhere.
    initWin(0, 0);
    setPixel(1, 0, 255, 255, 255);
    setPixel(0, 0, 1, 2, 3);
    update();
    // The sides 0 and 0 gave a window of one pixel, so this is the only place that can be drawn.
    EXPECT_EQ(shown(0, 0), 0x010203u);
}

TEST_F(WindowTest, SecondInitWinReplacesTheWindow) {
    initWin(4, 4, "first");
    setPixel(0, 0, 255, 0, 0);
    window->pressKey(65);
    update();
    // The backend object stays the same, so `window` is still valid; what changes is its title,
    // size, picture and keys. Key 65 had already been delivered by the update but was not read.
    initWin(6, 3, "second");
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(window->title(), "second");
    EXPECT_EQ(window->framebuffer().width(), 6);
    EXPECT_EQ(window->framebuffer().height(), 3);
    EXPECT_EQ(shown(0, 0), black);
    EXPECT_EQ(getKey(), 0) << "keys of the old window are gone";
}

TEST_F(WindowTest, CallsWithoutAWindowDoNothing) {
    closeWin();
    setPixel(0, 0, 255, 255, 255);
    update();
    EXPECT_TRUE(pendingPixels().empty()) << "an update empties the queue even without a window";
    EXPECT_EQ(getKey(), 0);
    // An update without a window is not counted as a shown frame.
    EXPECT_EQ(window->framesShown(), 0);

    initWin(2, 2);
    window->pressKey(65);
    update();
    closeWin();
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(getKey(), 0) << "closing drops unread keys";
    // A key pressed while the window is closed is not delivered, even though an update follows.
    window->pressKey(66);
    update();
    EXPECT_EQ(getKey(), 0);
    // Closing twice in a row is allowed and has no effect.
    closeWin();
}

TEST_F(WindowTest, ArgumentsAreConvertedInOrder) {
    // __initwin reads the title before the sides: a missing title is
    // reported although the height is not a number.
    try {
        // Only arg0 and arg1 are given, and neither is a number. The error must name arg2, which
        // proves that the title was looked up before either side was converted.
        builtinInitWin(callArguments({Value::string(std::string("x")), Value::string(std::string("y"))}));
        FAIL() << "no error";
    } catch (const BrixError& error) {
        EXPECT_NE(std::string(error.what()).find("arg2"), std::string::npos) << error.what();
    }
    // The height before the width: the bad height fails before the missing
    // width is noticed.
    Scope noWidth;
    noWidth.set(argumentName(1), Value::createCopy(Value::string(std::string("tall"))));
    noWidth.set(argumentName(2), Value::createCopy(Value::string(std::string("t"))));
    // Text that is not a number makes the conversion throw std::invalid_argument, unlike the
    // BrixError for a missing argument above.
    EXPECT_THROW(builtinInitWin(noWidth), std::invalid_argument);
    // Neither failed call may leave a window open.
    EXPECT_FALSE(window->isOpen());

    // __setpixel reads arg0 to arg4 in order.
    Scope noGreen = callArguments({integer(0), integer(0), integer(0)});
    noGreen.set(argumentName(4), Value::createCopy(Value::string(std::string("blue"))));
    try {
        builtinSetPixel(noGreen);
        FAIL() << "no error";
    } catch (const BrixError& error) {
        EXPECT_NE(std::string(error.what()).find("arg3"), std::string::npos) << error.what();
    }
    // The request is queued only once all five arguments are read, so the good ones before the gap
    // leave nothing behind.
    EXPECT_TRUE(pendingPixels().empty());
}

TEST_F(WindowTest, FramesAreSavedAsPpmAfterEachUpdate) {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("brix-window-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Frames left by an earlier run under the same name would spoil the checks below, above all
    // the one that a third frame does not exist.
    std::filesystem::remove_all(folder);
    // Neither the folder nor its parent exists at this point; the backend has to create both.
    useHeadless({{}, (folder / "frames").string()});
    update(); // no window: no frame
    initWin(2, 1);
    setPixel(1, 0, 1, 2, 3);
    update();
    update();
    auto read = [](const std::filesystem::path& path) {
        // Binary mode keeps the pixel bytes from being translated as line ends.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    // A binary PPM has a text header with the size 2 by 1 and the maximum 255, then three bytes
    // per pixel. The left pixel is black, and its zero bytes are built separately because a
    // literal would end at the first of them.
    std::string expected = std::string("P6\n2 1\n255\n") + std::string(3, '\0') + "\x01\x02\x03";
    EXPECT_EQ(read(folder / "frames" / "frame-0001.ppm"), expected);
    // The second update changed nothing but still writes a full frame.
    EXPECT_EQ(read(folder / "frames" / "frame-0002.ppm"), expected);
    // There were three updates, but the one before the window opened took no frame number.
    EXPECT_FALSE(std::filesystem::exists(folder / "frames" / "frame-0003.ppm"));
    std::filesystem::remove_all(folder);
}

TEST(WindowKeyScript, ReadsUpdatesAndCodes) {
    using Updates = std::vector<std::vector<int32_t>>;
    EXPECT_EQ(parseKeyScript("65,66;;262", "s"), (Updates{{65, 66}, {}, {262}}));
    // An empty script means one update without keys, not zero updates.
    EXPECT_EQ(parseKeyScript("", "s"), (Updates{{}}));
    // Line feeds separate updates like semicolons, while spaces and carriage returns are skipped.
    // The blank line gives an empty update, and the final line feed starts a fourth one, also
    // empty.
    EXPECT_EQ(parseKeyScript(" 32 , 48\r\n\n256\n", "s"), (Updates{{32, 48}, {}, {256}, {}}));
    // A letter, a digit followed by a letter, a fraction, and a number too large for 32 bits: each
    // must be refused as a whole, not read up to the bad character.
    for (const char* bad : {"a", "65;6x", "1.5", "99999999999"})
        EXPECT_THROW(parseKeyScript(bad, "s"), BrixError) << bad;
}

TEST(WindowKeyScript, ComesFromTheEnvironment) {
    ::setenv(headlessKeysVariable, "65;66", 1);
    ::setenv(headlessFramesVariable, "/tmp/frames", 1);
    // The settings are read while both variables are set. They are removed right after, since the
    // environment is shared with the tests that follow in this process.
    HeadlessSettings settings = headlessSettingsFromEnvironment();
    ::unsetenv(headlessKeysVariable);
    ::unsetenv(headlessFramesVariable);
    EXPECT_EQ(settings.keysPerUpdate, (std::vector<std::vector<int32_t>>{{65}, {66}}));
    EXPECT_EQ(settings.framesFolder, "/tmp/frames");
}

TEST(WindowBackendChoice, KnowsHeadlessAndRejectsOtherNames) {
    // The backend is a temporary that is destroyed at the end of this statement, so the cast
    // pointer is only compared with null.
    EXPECT_NE(dynamic_cast<HeadlessBackend*>(makeBackend("headless").get()), nullptr);
    EXPECT_THROW(makeBackend("sdl2"), BrixError);
}

#if defined(BRIX_WINDOW_SDL)
TEST(WindowSdlKeys, BecomeRaylibKeyCodes) {
    struct Case {
        SDL_Scancode scancode;
        int32_t code;
    };
    // Both numberings follow their own order: SDL puts 0 after 9, on the main row and the keypad
    // alike, while the expected codes start at 0. Checking 0, 1 and 9 catches a range mapped with
    // the wrong start. Keys without a counterpart, such as F13, give 0, the same number that means
    // "no key".
    const Case cases[] = {
        {SDL_SCANCODE_A, 65},          {SDL_SCANCODE_Z, 90},
        {SDL_SCANCODE_0, 48},          {SDL_SCANCODE_1, 49},
        {SDL_SCANCODE_9, 57},          {SDL_SCANCODE_SPACE, 32},
        {SDL_SCANCODE_GRAVE, 96},      {SDL_SCANCODE_ESCAPE, 256},
        {SDL_SCANCODE_RETURN, 257},    {SDL_SCANCODE_RIGHT, 262},
        {SDL_SCANCODE_UP, 265},        {SDL_SCANCODE_END, 269},
        {SDL_SCANCODE_PAUSE, 284},     {SDL_SCANCODE_F1, 290},
        {SDL_SCANCODE_F12, 301},       {SDL_SCANCODE_KP_0, 320},
        {SDL_SCANCODE_KP_1, 321},      {SDL_SCANCODE_KP_9, 329},
        {SDL_SCANCODE_KP_EQUALS, 336}, {SDL_SCANCODE_LSHIFT, 340},
        {SDL_SCANCODE_RGUI, 347},      {SDL_SCANCODE_APPLICATION, 348},
        {SDL_SCANCODE_F13, 0},         {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& key : cases)
        EXPECT_EQ(raylibKeyCode(key.scancode), key.code) << SDL_GetScancodeName(key.scancode);
}
#endif

} // namespace
