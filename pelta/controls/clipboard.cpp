/*
 * Chooses the clipboard Current returns: an installed one if there is one, else one backed by SDL
 * when SDL's video runs on a real driver, else an in-process text buffer guarded by a mutex.
 */
#include "pelta/controls/clipboard.h"

#include <SDL.h>

#include <mutex>

#include "pelta/core/text.h"

namespace Pelta {

namespace {

class MemoryClipboard : public Clipboard {
public:
    std::u16string GetText() override {
        std::lock_guard lock(mutex_);
        return text_;
    }
    bool SetText(const std::u16string& text) override {
        std::lock_guard lock(mutex_);
        text_ = text;
        return true;
    }

private:
    std::mutex mutex_;
    std::u16string text_;
};

class SdlClipboard : public Clipboard {
public:
    std::u16string GetText() override {
        char* text = SDL_GetClipboardText();
        if (!text) return {};
        std::u16string out = FromUtf8(text);
        SDL_free(text);
        return out;
    }
    // SDL reports success as 0.
    bool SetText(const std::u16string& text) override { return SDL_SetClipboardText(ToUtf8(text).c_str()) == 0; }
};

std::mutex installMutex;
std::unique_ptr<Clipboard> installed;

} // namespace

Clipboard& Clipboard::Current() {
    std::lock_guard lock(installMutex);
    if (installed) return *installed;
    // Both defaults are function statics, so the in-process text lasts between calls.
    static MemoryClipboard memory;
    static SdlClipboard sdl;
    // The "dummy" and "offscreen" drivers get the in-process clipboard instead of SDL's.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentVideoDriver() &&
        std::string_view(SDL_GetCurrentVideoDriver()) != "dummy" && std::string_view(SDL_GetCurrentVideoDriver()) != "offscreen")
        return sdl;
    return memory;
}

void Clipboard::Install(std::unique_ptr<Clipboard> clipboard) {
    std::lock_guard lock(installMutex);
    installed = std::move(clipboard);
}

} // namespace Pelta
