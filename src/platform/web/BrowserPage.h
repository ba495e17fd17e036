#pragma once

#include <string>

// The page the browser build runs in (src/platform/web/page): what the platform asks of it. Only the
// platform layer talks to it; the game above sees the same interfaces as on the desktop.
namespace BrowserPage {

// Pushes the saves folder to IndexedDB. Syncs run one at a time; one asked for while another runs follows it.
void SyncStorage();
// Starts or holds the Web Audio output (browsers keep it held until the player first touches the page).
void SetAudioRunning(bool running);
// Device pixels per CSS pixel.
float DevicePixelRatio();
// Shows the share button for a duel code; the page builds the link from it.
void OfferDuel(const std::string& code);
// Shows a message over the game until the player dismisses it.
void ShowNotice(const std::string& text);
// The program's loop has ended (a played-back duel is over): the page offers to play.
void ProgramEnded();
// Opens an http(s) address in a new tab.
void OpenUrl(const std::string& url);

}  // namespace BrowserPage

// Called by the page.
extern "C" {
// The page was hidden (1: visibilitychange to hidden, pagehide) or shown again (0).
void strokeblade_page_visibility(int hidden);
// The player touched or clicked the page: the first one lets the sound start.
void strokeblade_page_touched();
// The app loop's state as JSON: {"frames":N,"polls":N,"paused":B,"audioHeld":B}.
const char* strokeblade_page_status();
}
