/*
 * Runs a window purely in memory, with key presses scripted through the environment and frames
 * optionally saved as image files. The settings are parsed once into one key list per update. Each
 * drawFrame on an open window then draws, saves the picture and queues the list whose index
 * matches the running frame count, and nextKey reads from that queue.
 */
#include "window/headless.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "value/error.h"

namespace brix::window {

namespace {

bool isKeySeparator(char byte) {
    return byte == ',' || byte == ' ' || byte == '\t' || byte == '\r';
}

// Runs of separators are skipped, so "65,,66" gives two codes and blank text gives an empty list.
std::vector<int32_t> parseKeyList(std::string_view text, std::string_view source) {
    std::vector<int32_t> codes;
    size_t position = 0;
    while (position < text.size()) {
        if (isKeySeparator(text[position])) {
            ++position;
            continue;
        }
        size_t end = position;
        while (end < text.size() && !isKeySeparator(text[end]))
            ++end;
        std::string_view word = text.substr(position, end - position);
        int32_t code = 0;
        auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), code);
        // The whole word must be consumed: "65x" stops at the x and is rejected, as is a number
        // too large for 32 bits. Zero and negative codes pass here, but KeyQueue::press drops them
        // later.
        if (error != std::errc() || stop != word.data() + word.size())
            throw value::BrixError(std::string(source) + ": \"" + std::string(word) + "\" is not a key code");
        codes.push_back(code);
        position = end;
    }
    return codes;
}

std::string readWholeFile(const std::string& path, std::string_view source) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw value::BrixError(std::string(source) + ": cannot read \"" + path + "\"");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<std::vector<int32_t>> parseKeyScript(std::string_view text, std::string_view source) {
    std::vector<std::vector<int32_t>> updates;
    size_t start = 0;
    // Using <= keeps the empty update after a final separator: "65;" gives two updates, the second
    // without keys. Empty text gives one empty update.
    while (start <= text.size()) {
        size_t end = text.find_first_of(";\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        updates.push_back(parseKeyList(text.substr(start, end - start), source));
        start = end + 1;
    }
    return updates;
}

HeadlessSettings headlessSettingsFromEnvironment() {
    HeadlessSettings settings;
    // A variable that is set but empty still wins over the file, and then no scripted keys arrive.
    if (const char* keys = std::getenv(headlessKeysVariable))
        settings.keysPerUpdate = parseKeyScript(keys, headlessKeysVariable);
    else if (const char* path = std::getenv(headlessKeysFileVariable); path && *path)
        settings.keysPerUpdate = parseKeyScript(readWholeFile(path, headlessKeysFileVariable), path);
    if (const char* folder = std::getenv(headlessFramesVariable))
        settings.framesFolder = folder;
    return settings;
}

HeadlessBackend::HeadlessBackend(HeadlessSettings settings) : settings_(std::move(settings)) {}

void HeadlessBackend::open(int32_t width, int32_t height, const std::string& title) {
    if (open_)
        close();
    open_ = true;
    title_ = title;
    framebuffer_.reset(windowSide(width), windowSide(height));
}

// The frame count and the waiting keys survive a close, so the key script and the file numbers
// carry on in the next window.
void HeadlessBackend::close() {
    open_ = false;
    title_.clear();
    framebuffer_.reset(0, 0);
    keys_.clear();
}

void HeadlessBackend::drawFrame(const std::vector<PixelRequest>& pixels) {
    // Steps as in a real window: draw, show, then take in the events, which
    // starts by emptying the key queue. Without a window there is nothing to
    // draw and no event can arrive.
    keys_.clear();
    if (!open_)
        return;
    framebuffer_.draw(pixels);
    // Takes the zero-based index for the key script while advancing the count that saveFrame uses:
    // the first frame reads list 0 and is saved as number 1.
    size_t update = static_cast<size_t>(framesShown_++);
    saveFrame();
    if (update < settings_.keysPerUpdate.size())
        for (int32_t code : settings_.keysPerUpdate[update])
            keys_.press(code);
    // These share the queue's capacity with the scripted keys. Presses that no longer fit are
    // lost, since the waiting list is emptied either way.
    for (int32_t code : waitingKeys_)
        keys_.press(code);
    waitingKeys_.clear();
}

int32_t HeadlessBackend::nextKey() {
    return keys_.take();
}

void HeadlessBackend::saveFrame() const {
    if (settings_.framesFolder.empty())
        return;
    std::filesystem::path folder(settings_.framesFolder);
    std::filesystem::create_directories(folder);
    std::string number = std::to_string(framesShown_);
    // Pads to four digits, so 7 becomes 0007; longer numbers such as 12345 stay whole.
    if (number.size() < 4)
        number.insert(0, 4 - number.size(), '0');
    std::filesystem::path path = folder / ("frame-" + number + ".ppm");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string image = framebuffer_.toPpm();
    file.write(image.data(), static_cast<std::streamsize>(image.size()));
    // A failed open leaves the stream in an error state, so this check reports that as well as a
    // failed write.
    if (!file)
        throw value::BrixError("cannot write the window frame \"" + path.string() + "\"");
}

} // namespace brix::window
