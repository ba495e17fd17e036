#pragma once

#include <string>

// Opens a web page in the desktop's browser. Only http and https addresses are opened; the address goes to
// the opener program as one argument of its own, never through a shell.
class WebPage {
public:
    // True when url is an http(s) address without blanks or control characters.
    static bool IsWebUrl(const std::string& url);
    // Starts the opener for url; false (logged) when the address is refused or the opener did not start.
    static bool Open(const std::string& url);

    // The opener program, looked up on PATH ("xdg-open"; tests point it elsewhere).
    static void SetOpenerProgram(std::string program);
};
