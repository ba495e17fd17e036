/*
 * Checks a web address and passes it to something that can show it: the browser page in an
 * Emscripten build, a spawned opener program elsewhere. Open calls IsWebUrl before either path, so
 * both receive only addresses that passed it. The opener's name is shared state that
 * SetOpenerProgram replaces for later calls.
 */
#include "platform/sdk/WebPage.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Log.h"

#if defined(__EMSCRIPTEN__)
#include "platform/web/BrowserPage.h"
#endif

extern char** environ;

namespace {

std::string& OpenerProgram() {
    static std::string program = "xdg-open";
    return program;
}

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

}  // namespace

bool WebPage::IsWebUrl(const std::string& url) {
    std::size_t schemeLength = 0;
    if (StartsWithNoCase(url, "https://"))
        schemeLength = 8;
    else if (StartsWithNoCase(url, "http://"))
        schemeLength = 7;
    else
        return false;
    if (url.size() == schemeLength || url[schemeLength] == '/')
        return false;  // no host
    for (char c : url) {
        // Through unsigned char, bytes of 0x80 and above compare as large values and pass; as a
        // signed char they would be negative and count as blanks.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

void WebPage::SetOpenerProgram(std::string program) {
    OpenerProgram() = std::move(program);
}

bool WebPage::Open(const std::string& url) {
    if (!IsWebUrl(url)) {
        Log::Error("WebPage: refused to open an address that is not http(s)");
        return false;
    }
#if defined(__EMSCRIPTEN__)
    // In the browser build the page itself opens it, in a new tab.
    BrowserPage::OpenUrl(url);
    Log::Info("WebPage: opening " + url);
    return true;
#else
    // argv needs writable char pointers, hence the local copies; they must outlive the spawn call.
    std::string program = OpenerProgram();
    std::string argument = url;
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so rc rather than errno goes to strerror.
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Log::Errorf("WebPage: {} could not be started: {}", program, std::strerror(rc));
        return false;
    }
    // Reap the opener when it exits, so it leaves no zombie behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    Log::Info("WebPage: opening " + url);
    // True means the opener was spawned; its exit status is discarded by the waiting thread.
    return true;
#endif
}
