#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "window/backend.h"
#include "window/framebuffer.h"
#include "window/key_queue.h"

namespace brix::window {

// What a headless window does besides keeping its picture: which keys arrive
// at which update, and where to save the picture after each update.
struct HeadlessSettings {
    // The key codes delivered at the first, second, ... update that finds a
    // window open; updates past the end of the list bring no keys.
    std::vector<std::vector<int32_t>> keysPerUpdate;
    // The folder that receives frame-0001.ppm, frame-0002.ppm, ... (binary
    // PPM), one for each update that finds a window open, numbered across
    // windows; empty for none. It is made when missing.
    std::string framesFolder;
};

// The environment variables that set up a headless window.
// BRIX_HEADLESS_KEYS: a key script (see `parseKeyScript`), e.g. "65,66;;262".
// BRIX_HEADLESS_KEYS_FILE: a file holding a key script, one update per line;
// read only when BRIX_HEADLESS_KEYS is unset.
// BRIX_HEADLESS_FRAMES: the frames folder.
inline constexpr const char* headlessKeysVariable = "BRIX_HEADLESS_KEYS";
inline constexpr const char* headlessKeysFileVariable = "BRIX_HEADLESS_KEYS_FILE";
inline constexpr const char* headlessFramesVariable = "BRIX_HEADLESS_FRAMES";

// Reads a key script: the updates separated by ";" or line ends, and within
// an update the decimal key codes separated by "," or blanks. "65,66;;262"
// delivers A and B at the first update, nothing at the second and Right at
// the third. Raises a BrixError naming `source` for anything that is not a
// key code.
std::vector<std::vector<int32_t>> parseKeyScript(std::string_view text, std::string_view source);

// The settings given by the environment variables above. Raises a BrixError
// when the key script is malformed or its file cannot be read.
HeadlessSettings headlessSettingsFromEnvironment();

// A window that exists only in memory: the same persistent picture and key
// queue as a real substitute window, driven by HeadlessSettings and by
// `pressKey`. An update without a window only empties the key queue; an open
// while a window is open replaces it. Sides are clamped by `windowSide`.
class HeadlessBackend final : public Backend {
  public:
    explicit HeadlessBackend(HeadlessSettings settings = {});

    void open(int32_t width, int32_t height, const std::string& title) override;
    void close() override;
    void drawFrame(const std::vector<PixelRequest>& pixels) override;
    int32_t nextKey() override;

    // A key that goes down now: the next update that finds a window open
    // queues it, after that update's keys from the settings.
    void pressKey(int32_t code) { waitingKeys_.push_back(code); }

    bool isOpen() const { return open_; }
    const std::string& title() const { return title_; }
    const Framebuffer& framebuffer() const { return framebuffer_; }
    // The number of updates that found a window open, over all windows.
    int64_t framesShown() const { return framesShown_; }

  private:
    void saveFrame() const;

    HeadlessSettings settings_;
    bool open_ = false;
    std::string title_;
    Framebuffer framebuffer_;
    KeyQueue keys_;
    std::vector<int32_t> waitingKeys_;
    int64_t framesShown_ = 0;
};

} // namespace brix::window
