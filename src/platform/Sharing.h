#pragma once

#include <string>

// Passing a played duel on, and telling the player about it. Where the platform can share (the browser
// build: a link whose fragment carries the duel code, copied by a button on the page) OfferDuel shows the
// way to; elsewhere nothing is offered and the game need not keep the duel at all.
class Sharing {
public:
    static bool CanShareDuels();
    // A finished level's duel code (see DuelCode), offered until the next one replaces it.
    static void OfferDuel(const std::string& code);
    // A message for the player outside the game's own screens: a banner on the page, stderr on the desktop.
    static void Notice(const std::string& text);
};
