/*
 * Forwards duel codes and player messages to the browser page in the Emscripten build; elsewhere
 * the code is dropped and the message goes to stderr.
 */
#include "platform/Sharing.h"

#include <cstdio>

#if defined(__EMSCRIPTEN__)
#include "platform/web/BrowserPage.h"
#endif

bool Sharing::CanShareDuels() {
#if defined(__EMSCRIPTEN__)
    return true;
#else
    return false;
#endif
}

void Sharing::OfferDuel(const std::string& code) {
#if defined(__EMSCRIPTEN__)
    BrowserPage::OfferDuel(code);
#else
    (void)code;
#endif
}

void Sharing::Notice(const std::string& text) {
#if defined(__EMSCRIPTEN__)
    BrowserPage::ShowNotice(text);
#else
    std::fprintf(stderr, "strokeblade: %s\n", text.c_str());
#endif
}
