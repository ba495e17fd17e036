/*
 * Carries calls both ways between the C++ platform code and the page's JavaScript. Outgoing calls
 * go through small EM_JS functions that first check that their target exists; messages to the
 * page's own elements share one that finds its target by name. Incoming calls are the extern "C"
 * functions, which cope with there being no current App.
 */
#include "platform/web/BrowserPage.h"

#include <emscripten.h>

#include <fmt/format.h>

#include "platform/App.h"
#include "platform/audio/AudioSuspend.h"

// The JavaScript halves live in page/pre.js (inside the module: storage, audio) and page/page.js (the page's
// own elements); a page without them (a bare test harness) makes each call a no-op.

// The bodies are JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, strokeblade_js_sync_storage, (), {
    if (typeof strokebladeSyncStorage === 'function') strokebladeSyncStorage();
});

EM_JS(void, strokeblade_js_set_audio_running, (int running), {
    if (typeof strokebladeSetAudioRunning === 'function') strokebladeSetAudioRunning(!!running);
});

// A missing, zero, negative or too large ratio (16 and up) becomes 1; 2.5 passes unchanged.
EM_JS(double, strokeblade_js_device_pixel_ratio, (), {
    var r = (typeof window !== 'undefined' && window.devicePixelRatio) || 1;
    return r > 0 && r < 16 ? r : 1;
});

// UTF8ToString copies the text into JavaScript strings, so the caller's buffers need to last only
// for the call.
EM_JS(void, strokeblade_js_page_call, (const char* name, const char* text), {
    var page = Module['page'];
    var f = page && page[UTF8ToString(name)];
    if (typeof f === 'function') f(UTF8ToString(text));
});
// clang-format on

namespace BrowserPage {

void SyncStorage() {
    strokeblade_js_sync_storage();
}

void SetAudioRunning(bool running) {
    strokeblade_js_set_audio_running(running ? 1 : 0);
}

float DevicePixelRatio() {
    return static_cast<float>(strokeblade_js_device_pixel_ratio());
}

void OfferDuel(const std::string& code) {
    strokeblade_js_page_call("offerDuel", code.c_str());
}

void ShowNotice(const std::string& text) {
    strokeblade_js_page_call("showNotice", text.c_str());
}

void ProgramEnded() {
    strokeblade_js_page_call("programEnded", "");
}

void OpenUrl(const std::string& url) {
    strokeblade_js_page_call("openUrl", url.c_str());
}

}  // namespace BrowserPage

extern "C" {

EMSCRIPTEN_KEEPALIVE void strokeblade_page_visibility(int hidden) {
    if (App* app = App::Current())
        app->SetBackground(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void strokeblade_page_touched() {
    App* app = App::Current();
    // A touch must not start the sound while it is suspended or the app is paused; without an App
    // only the suspension counts.
    if (!AudioSuspend::suspended() && !(app && app->paused()))
        BrowserPage::SetAudioRunning(true);
}

EMSCRIPTEN_KEEPALIVE const char* strokeblade_page_status() {
    // Static so that the returned pointer outlives the call; the next call overwrites the text.
    static std::string status;
    App* app = App::Current();
    status =
        fmt::format("{{\"frames\":{},\"polls\":{},\"paused\":{},\"audioHeld\":{}}}", app ? app->frame() : 0,
                    app ? app->polls() : 0, app && app->paused() ? "true" : "false",
                    AudioSuspend::suspended() ? "true" : "false");
    return status.c_str();
}
}
