/*
 * Holds the phone page's English texts and builds a translated copy of the page from them.
 * localized() looks up each text's key in the caller's map, keeps the translations that differ
 * from the English, and then copies the page from start to end, putting a translation wherever its
 * source matches. The place of a match decides the escaping: between the script tags it becomes
 * part of a string literal, elsewhere HTML text. The embedded page stays unchanged.
 */
#include "core/remote/remote_web_ui.hpp"

#include <vector>

namespace orvane::RemoteWebUI {

namespace {

// Sources are compared byte for byte and without word boundaries, so a changed page text needs the
// same change here, or its translation goes unused.
constexpr Localizable kTexts[] = {
    {"Approve", "remote.page.approve"},
    {"Deny", "remote.page.deny"},
    {"Interrupt", "remote.page.interrupt"},
    {"Pair this phone", "remote.page.pair"},
    {"Send a follow-up…", "remote.page.followUp"},
    {"Disconnected. Reconnecting…", "remote.page.offline"},
    {"Open Remote control in Orvane on your computer and scan the QR code. Everything stays on your network.",
     "remote.page.pairHint"},
    {"No sessions running.", "remote.page.empty"},
    {"Loading…", "remote.page.loading"},
    {"All projects", "remote.page.allProjects"},
    {"Conversation", "remote.page.conversation"},
    {"Terminal", "remote.page.terminal"},
    {"Model", "remote.page.model"},
    {"Effort", "remote.page.effort"},
    {"Permissions", "remote.page.permissions"},
    {"Usage limits", "remote.page.limits"},
    {"Resets at", "remote.page.resets"},
    {"Nothing to show yet.", "remote.page.noContent"},
    {"Waiting for you", "remote.page.needsYou"},
    {"Screen is empty.", "remote.page.noScreen"},
    {"You", "remote.page.roleYou"},
    {"Agent", "remote.page.roleAgent"},
};

std::string typographicApostrophes(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\'') {
            out += "\u2019";
        } else {
            out += c;
        }
    }
    return out;
}

// Inside a single-quoted string of the script: nothing can end the string
// or the script element.
std::string asScriptString(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            // The HTML parser ends a script at its closing tag even inside a string literal; the
            // script reads \x3c back as the same character.
            case '<': out += "\\x3c"; break;
            default: out += c;
        }
    }
    // U+2028 and U+2029 end a line in older scripts.
    std::string safe;
    // Each separator takes three bytes in UTF-8, so the switch above cannot see it. Adding 2 to i,
    // plus the loop's own step, skips all three.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 3, "\u2028") == 0) {
            safe += "\\u2028";
            i += 2;
        } else if (out.compare(i, 3, "\u2029") == 0) {
            safe += "\\u2029";
            i += 2;
        } else {
            safe += out[i];
        }
    }
    return safe;
}

std::string asHTML(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string_view html() { return detail::embeddedPage(); }

std::span<const Localizable> localizable() { return kTexts; }

std::string localized(const std::map<std::string, std::string, std::less<>>& texts) {
    const std::string_view page = html();
    // One range from the first opening tag to the last closing tag: this fits a page with a single
    // script element. If either tag is not found, every match is escaped as HTML.
    const std::size_t scriptStart = page.find("<script>");
    const std::size_t scriptEnd = page.rfind("</script>");
    auto inScript = [&](std::size_t at) {
        return scriptStart != std::string_view::npos && scriptEnd != std::string_view::npos && at > scriptStart &&
               at < scriptEnd;
    };

    struct Replacement {
        const Localizable* text;
        std::string value;
    };
    std::vector<Replacement> chosen;
    for (const Localizable& text : kTexts) {
        const auto it = texts.find(text.key);
        // An empty translation is not skipped: it removes the English text from the page.
        if (it == texts.end() || it->second == text.source) continue;
        chosen.push_back({&text, typographicApostrophes(it->second)});
    }
    if (chosen.empty()) return std::string(page);

    std::string out;
    out.reserve(page.size() + page.size() / 4);
    for (std::size_t at = 0; at < page.size();) {
        const Replacement* hit = nullptr;
        for (const Replacement& r : chosen) {
            if (page.compare(at, r.text->source.size(), r.text->source) != 0) continue;
            // The longest source wins, so one that begins another cannot cut the longer one short.
            if (hit == nullptr || r.text->source.size() > hit->text->source.size()) hit = &r;
        }
        if (hit == nullptr) {
            out += page[at++];
            continue;
        }
        out += inScript(at) ? asScriptString(hit->value) : asHTML(hit->value);
        // Moves on by the length of the English source, since `at` counts in the English page.
        at += hit->text->source.size();
    }
    return out;
}

}  // namespace orvane::RemoteWebUI
