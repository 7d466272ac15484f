// A real browser for the pages the tool writes: found on the PATH (or
// named by PROBACC2_BROWSER), asked why it cannot start, and made to dump
// the DOM it builds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "cli_harness/output_text.h"
#include "cli_harness/tool_run.h"

// Each program uses a part of the harness; the rest is not a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace {

#ifndef _WIN32
// The browser that renders the report: $PROBACC2_BROWSER, or chromium on
// the PATH; empty when there is none.
inline std::string find_browser() {
    if (char const* set = std::getenv("PROBACC2_BROWSER"); set && *set) return set;
    char const* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        for (char const* name : {"chromium", "chromium-browser"}) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    return "";
}

// The elements of a dumped DOM between `<tag ... id="id"` and the next
// `</tag>`; empty when there is no such element.
inline std::string element_text(std::string const& dom, std::string const& tag, std::string const& id) {
    for (std::size_t at = dom.find("<" + tag); at != std::string::npos; at = dom.find("<" + tag, at + 1)) {
        const std::size_t end_of_tag = dom.find('>', at);
        if (dom.substr(at, end_of_tag - at).find("id=\"" + id + "\"") == std::string::npos) continue;
        const std::size_t close = dom.find("</" + tag + ">", at);
        return dom.substr(at, close == std::string::npos ? std::string::npos : close - at);
    }
    return "";
}

inline std::size_t count_of(std::string const& text, std::string const& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The shell command that has the browser load `url` headless, with a fresh
// profile and no network of its own, and dump the DOM it builds to out_path
// (its messages to err_path).
inline std::string browser_command(std::string const& browser, std::string const& profile, std::string const& url,
                            std::string const& out_path, std::string const& err_path) {
    std::string command = "timeout 30 '" + browser +
                          "' --headless --disable-gpu --no-first-run --disable-background-networking "
                          "--disable-component-update --disable-sync --user-data-dir='" +
                          profile + "'";
    if (geteuid() == 0) command += " --no-sandbox";  // chromium refuses to start as root without it
    return command + " --dump-dom '" + url + "' > '" + out_path + "' 2> '" + err_path + "'";
}

// Why the browser cannot start (tried on an empty page), or "" when it can: an installed chromium may still fail, e.g. without a writable
// /dev/shm or a usable sandbox. The reason is its first fatal message, else
// its first error that is not about the D-Bus it does without, else its
// first line, without chromium's [process:thread:time:LEVEL:file] prefix.
inline std::string browser_start_failure(std::string const& browser) {
    const std::string out = scratch_dir() + "/probe.dom", err = scratch_dir() + "/probe.err";
    const int status =
        std::system(browser_command(browser, scratch_dir() + "/probe-profile", "about:blank", out, err).c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && contains(read_file(out), "</html>")) return "";
    std::istringstream lines(read_file(err));
    std::string first, error, fatal;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (first.empty()) first = line;
        if (fatal.empty() && contains(line, ":FATAL:")) fatal = line;
        if (error.empty() && contains(line, ":ERROR:") && !contains(line, ":ERROR:dbus/")) error = line;
    }
    std::string reason = !fatal.empty() ? fatal : !error.empty() ? error : first;
    if (reason.empty())
        reason = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) + ", no message"
                                   : "ended by a signal, no message";
    if (reason[0] == '[' && reason.find("] ") != std::string::npos) reason.erase(0, reason.find("] ") + 2);
    return reason;
}

// Renders a page in a real browser and gives the DOM it builds. False, with
// why, when there is no browser or it cannot start: the caller skips, with
// the browser's own reason.
inline bool render_in_browser(std::string const& page, std::string* dom, std::string* why) {
    const std::string browser = find_browser();
    if (browser.empty()) {
        *why = "no chromium on the PATH (or PROBACC2_BROWSER): the rendered page is not checked; "
               "install Debian's chromium package to check it";
        return false;
    }
    if (const std::string failure = browser_start_failure(browser); !failure.empty()) {
        *why = browser + " cannot start: " + failure + " (the rendered page is not checked)";
        return false;
    }
    static int serial = 0;
    const std::string base = scratch_dir() + "/browser" + std::to_string(++serial);
    const std::string dom_path = base + ".dom";
    const std::string command = browser_command(browser, base + "-profile", "file://" + page, dom_path, dom_path + ".err");
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << read_file(dom_path + ".err");
    *dom = read_file(dom_path);
    EXPECT_TRUE(dom->find("</html>") != std::string::npos) << "no document from the browser";
    return true;
}
#endif

}  // namespace

#pragma GCC diagnostic pop
