/*
 * Turns a video feed in XML and the JSON answer of a story search into short news lists, and keeps
 * both in one JSON cache. parseFeed drives Expat, whose callbacks share one FeedState per call,
 * while decodeSearchAnswer reads the stories. The select functions sort, filter and cap the lists,
 * encodeCache and decodeCache carry them to text and back, and isStale tells when they are due
 * again. Ids are checked on the way in from feed, search and cache, because the address builders
 * insert them unescaped.
 */
#include "core/radar/news.hpp"

#include <expat.h>
#include <fmt/format.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "core/foundation/internet_date.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"
#include "core/radar/discover_query.hpp"
#include "core/radar/radar_date.hpp"

namespace orvane {
namespace {

std::string trimmed(std::string_view s) { return std::string(text::trimWhitespace(s)); }

}  // namespace

std::string AIVideo::watchURL(std::string_view base) const { return fmt::format("{}/watch?v={}", base, id); }

std::string AIVideo::thumbnailURL(std::string_view base) const {
    return fmt::format("{}/vi/{}/mqdefault.jpg", base, id);
}

std::string HNStory::discussionURL(std::string_view base) const { return fmt::format("{}/item?id={}", base, id); }

std::optional<std::string> HNStory::domain() const {
    if (!url) return std::nullopt;
    const std::string_view u = *url;
    const std::size_t colon = u.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (char c : u.substr(0, colon)) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '-' || c == '.';
        if (!ok) return std::nullopt;
    }
    std::string_view authority = u.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A bracketed IPv6 host contains colons itself, so it is cut after the "]" and not at the
    // first colon: "[::1]:80" gives "[::1]".
    if (!host.empty() && host.front() == '[') {
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
    } else if (const std::size_t port = host.find(':'); port != std::string_view::npos) {
        host = host.substr(0, port);
    }
    if (host.empty() || host.find(' ') != std::string_view::npos) return std::nullopt;
    if (text::startsWith(host, "www.")) host.remove_prefix(4);
    return std::string(host);
}

namespace NewsService {

bool isSafeVideoID(std::string_view id) {
    // Allows 1 to 64 characters that need no escaping, because watchURL and thumbnailURL insert
    // the id as it is; a "&" or "/" in it would change the address.
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

bool isSafeStoryID(std::string_view id) {
    return !id.empty() && id.size() <= 20 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// What the Expat callbacks share during one parseFeed call: currentElement names the element whose
// text is being read, and the three strings gather one entry's fields until its end tag.
struct FeedState {
    XML_Parser parser = nullptr;
    // A view of the caller's text, which must outlive the parse; onEnd copies it into each video.
    std::string_view channel;
    std::vector<AIVideo> videos;
    bool inEntry = false;
    std::string currentElement;
    std::string videoID, title, published;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
    auto& s = *static_cast<FeedState*>(data);
    const std::string_view n = name;
    // Each entry starts with blank fields, or one without a title would inherit the title before
    // it.
    if (n == "entry") {
        s.inEntry = true;
        s.videoID.clear();
        s.title.clear();
        s.published.clear();
    }
    s.currentElement = n;
}

void XMLCALL onCharacters(void* data, const XML_Char* chars, int length) {
    auto& s = *static_cast<FeedState*>(data);
    // Text outside an entry belongs to the feed itself, such as the feed's own title, and must not
    // reach a video.
    if (!s.inEntry || length <= 0) return;
    const std::string_view piece(chars, static_cast<std::size_t>(length));
    // Expat may deliver one text in several calls, so the pieces are appended. The parser does no
    // namespace processing, so names arrive with their prefix.
    if (s.currentElement == "yt:videoId") {
        s.videoID += piece;
    } else if (s.currentElement == "title") {
        s.title += piece;
    } else if (s.currentElement == "published") {
        s.published += piece;
    }
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& s = *static_cast<FeedState*>(data);
    // Cleared at each end tag, so the white space that follows an element is added to no field.
    s.currentElement.clear();
    if (std::string_view(name) != "entry") return;
    s.inEntry = false;
    const std::string id = trimmed(s.videoID);
    const std::string title = trimmed(s.title);
    const auto date = parseInternetDate(text::trimWhitespace(s.published), FractionalSeconds::refused);
    // An entry that fails a check is dropped alone, and the rest of the feed is still read.
    if (!isSafeVideoID(id) || title.empty() || !date) return;
    s.videos.push_back(AIVideo{id, title, std::string(s.channel), *date});
}

// A feed has no document type; one that brings a DTD is not read further,
// so no entity of it is ever expanded or fetched.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // XML_FALSE makes the stop final: XML_Parse then reports an error and parseFeed leaves its
    // loop.
    XML_StopParser(static_cast<FeedState*>(data)->parser, XML_FALSE);
}

void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
    XML_StopParser(static_cast<FeedState*>(data)->parser, XML_FALSE);
}

std::optional<Date> dateOf(const json::Element& e) {
    auto v = json::asString(e);
    return v ? Radar::parseDate(*v) : std::nullopt;
}

}  // namespace

// A fault keeps the videos completed before it, so a feed broken off halfway still yields its
// first entries.
std::vector<AIVideo> parseFeed(std::string_view xml, std::string_view channel) {
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser) return {};
    FeedState state;
    state.parser = parser.get();
    state.channel = channel;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // Fed in slices that an int can count; a fault ends the parse there.
    constexpr std::size_t slice = 1 << 20;
    // The at == 0 test gives an empty text its one final call. A text of 2.5 MiB takes three calls
    // of 1, 1 and 0.5 MiB, with only the third marked as last.
    for (std::size_t at = 0; at < xml.size() || at == 0; at += slice) {
        const std::size_t n = std::min(slice, xml.size() - at);
        const bool last = at + n >= xml.size();
        if (XML_Parse(parser.get(), xml.data() + at, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            break;
        }
        if (last) break;
    }
    return std::move(state.videos);
}

// Faults come in two grades: a hit without an id or a finite time, or with an optional field that
// cannot be read, voids the whole answer, while one that only lacks a title or has an id that is
// not all digits is skipped.
std::optional<std::vector<HNStory>> decodeSearchAnswer(std::string_view body) {
    json::Parser parser;
    auto root = parser.parse(body);
    if (!root) return std::nullopt;
    auto o = json::asObject(*root);
    if (!o) return std::nullopt;
    auto hits = json::onlyObjects(*o, "hits");
    if (!hits) return std::nullopt;
    std::vector<HNStory> out;
    for (const json::Object& hit : *hits) {
        auto id = json::string(hit, "objectID");
        auto created = json::number(hit, "created_at_i");
        if (!id || !created || !std::isfinite(*created)) return std::nullopt;
        std::optional<std::string> title, url;
        std::optional<std::int64_t> points, comments;
        if (!json::readOptional(hit, "title", title, json::asString) ||
            !json::readOptional(hit, "url", url, json::asString) ||
            !json::readOptional(hit, "points", points, json::asInteger) ||
            !json::readOptional(hit, "num_comments", comments, json::asInteger)) {
            return std::nullopt;
        }
        if (!title || title->empty() || !isSafeStoryID(*id)) continue;
        out.push_back(HNStory{std::string(*id), std::move(*title), points.value_or(0), comments.value_or(0),
                              std::move(url), dateFromSeconds(*created)});
    }
    return out;
}

std::string searchQueryString(std::string_view term, std::int64_t since) {
    // The filter is encoded as a value too: "created_at_i>1700000000" goes out as
    // "created_at_i%3E1700000000".
    return fmt::format("query={}&tags=story&numericFilters={}&hitsPerPage=30", DiscoverService::encodeQueryValue(term),
                       DiscoverService::encodeQueryValue(fmt::format("created_at_i>{}", since)));
}

std::int64_t windowStart(Date now, int hours) {
    // The time is rounded down to whole seconds, and hours is widened before the product so that
    // it cannot overflow int: 100000.7 less 24 hours is 100000 - 86400 = 13600.
    return static_cast<std::int64_t>(std::floor(secondsSince1970(now))) - std::int64_t{hours} * 3600;
}

bool isAIRelated(const HNStory& story) {
    // The space keeps the host from running into the title's last word, so a title ending in "AI"
    // still ends in a whole word.
    std::string haystack = story.title + " ";
    if (const auto host = story.domain()) haystack += *host;
    haystack = text::toLower(haystack);

    // Compiled once per thread and reused; if that fails it stays null and the keywords alone
    // decide.
    thread_local std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        // Looks for "ai" as a whole word: "example.ai" matches because the dot is a boundary,
        // "email" does not.
        std::unique_ptr<icu::RegexPattern> p(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("\\bai\\b"), 0, parseError, status));
        return U_SUCCESS(status) ? std::move(p) : nullptr;
    }();
    if (pattern) {
        UErrorCode status = U_ZERO_ERROR;
        // The matcher refers to this string without copying it, so the string must outlive the
        // matcher.
        const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(haystack);
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
        if (U_SUCCESS(status) && matcher && matcher->find(status) && U_SUCCESS(status)) return true;
    }
    // Plain substrings, in lower case like the haystack: "fine-tun" covers both "fine-tune" and
    // "fine-tuning". The array size must equal the number of entries, since a larger one would add
    // empty views, which find() meets in every story.
    static constexpr std::array<std::string_view, 23> keywords = {
        "llm",       "gpt",      "claude",  "openai",      "anthropic", "deepseek",     "mistral",         "llama",
        "qwen",      "kimi",     "grok",    "copilot",     "chatbot",   "agent",        "transformer",     "neural",
        "diffusion", "rlhf",     "fine-tun", "inference",  "hugging face", "machine learning", "deep learning"};
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view k) { return haystack.find(k) != std::string::npos; });
}

// Newest first, with the per-channel cap applied along the way, so a busy channel loses its older
// videos and leaves room for others. Equal dates keep their input order because the sort is
// stable.
std::vector<AIVideo> selectVideos(std::vector<AIVideo> videos) {
    std::stable_sort(videos.begin(), videos.end(),
                     [](const AIVideo& a, const AIVideo& b) { return a.publishedAt > b.publishedAt; });
    std::map<std::string, std::size_t, std::less<>> taken;
    std::vector<AIVideo> out;
    for (AIVideo& v : videos) {
        if (out.size() >= videoLimit) break;
        std::size_t& count = taken[v.channel];
        if (count >= videosPerChannel) continue;
        ++count;
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<HNStory> selectStories(std::vector<HNStory> stories) {
    std::stable_sort(stories.begin(), stories.end(),
                     [](const HNStory& a, const HNStory& b) { return a.points > b.points; });
    std::set<std::string, std::less<>> seen;
    std::vector<HNStory> out;
    for (HNStory& s : stories) {
        if (out.size() >= storyLimit) break;
        // The list is already sorted by points, so of two hits with one id the higher stands: 120
        // is met before 95, and the 95 is passed over.
        if (!seen.insert(s.id).second) continue;
        if (s.points < leastPoints || !isAIRelated(s)) continue;
        out.push_back(std::move(s));
    }
    return out;
}

std::string encodeCache(const Cache& cache) {
    nlohmann::json videos = nlohmann::json::array();
    for (const AIVideo& v : cache.videos) {
        videos.push_back({{"id", v.id}, {"title", v.title}, {"channel", v.channel},
                          {"publishedAt", Radar::formatDate(v.publishedAt)}});
    }
    nlohmann::json stories = nlohmann::json::array();
    for (const HNStory& s : cache.stories) {
        nlohmann::json story = {{"id", s.id},
                                {"title", s.title},
                                {"points", s.points},
                                {"comments", s.comments},
                                {"createdAt", Radar::formatDate(s.createdAt)}};
        // Left out when there is no address; it is the one story field that decodeCache does not
        // insist on.
        if (s.url) story["url"] = *s.url;
        stories.push_back(std::move(story));
    }
    nlohmann::json out = {
        {"videos", std::move(videos)}, {"stories", std::move(stories)}, {"refreshedAt", Radar::formatDate(cache.refreshedAt)}};
    return json::dump(out);
}

// All or nothing: a single bad entry rejects the whole cache, where parseFeed would only drop that
// entry.
std::optional<Cache> decodeCache(std::string_view text) {
    json::Parser parser;
    auto root = parser.parse(text);
    if (!root) return std::nullopt;
    auto o = json::asObject(*root);
    if (!o) return std::nullopt;
    auto videos = json::onlyObjects(*o, "videos");
    auto stories = json::onlyObjects(*o, "stories");
    auto refreshed = json::member(*o, "refreshedAt");
    auto refreshedAt = refreshed ? dateOf(*refreshed) : std::nullopt;
    if (!videos || !stories || !refreshedAt) return std::nullopt;
    Cache cache;
    cache.refreshedAt = *refreshedAt;
    for (const json::Object& v : *videos) {
        auto id = json::string(v, "id");
        auto title = json::string(v, "title");
        auto channel = json::string(v, "channel");
        auto published = json::member(v, "publishedAt");
        auto publishedAt = published ? dateOf(*published) : std::nullopt;
        if (!id || !title || !channel || !publishedAt) return std::nullopt;
        // The id goes into addresses; a cache is outside text too.
        if (!isSafeVideoID(*id)) return std::nullopt;
        cache.videos.push_back(AIVideo{std::string(*id), std::string(*title), std::string(*channel), *publishedAt});
    }
    for (const json::Object& s : *stories) {
        auto id = json::string(s, "id");
        auto title = json::string(s, "title");
        auto points = json::integer(s, "points");
        auto comments = json::integer(s, "comments");
        auto created = json::member(s, "createdAt");
        auto createdAt = created ? dateOf(*created) : std::nullopt;
        if (!id || !title || !points || !comments || !createdAt || !isSafeStoryID(*id)) return std::nullopt;
        HNStory story{std::string(*id), std::string(*title), *points, *comments, std::nullopt, *createdAt};
        if (!json::readOptional(s, "url", story.url, json::asString)) return std::nullopt;
        cache.stories.push_back(std::move(story));
    }
    return cache;
}

// Due when never refreshed, when the age reaches freshSeconds exactly or passes it, or when the
// lists are empty however recent the date, so an empty result is not kept for the full period.
bool isStale(std::optional<Date> refreshedAt, bool empty, Date now) {
    if (!refreshedAt) return true;
    if (secondsSince1970(now) - secondsSince1970(*refreshedAt) >= freshSeconds) return true;
    return empty;
}

}  // namespace NewsService

}  // namespace orvane
