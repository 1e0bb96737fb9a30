/*
 * Carries the store through a JSON text and back. At a save, savedState reduces the store's values
 * to a SavedState, which encode writes member by member into one string. At start-up, decode
 * builds a SavedState from such a text and load moves it into the form the store takes. Both
 * directions are all or nothing: one session that cannot be written, or one present member that
 * does not read, makes the whole result empty, so a caller never sees half a state. Nothing is
 * kept between calls.
 */
#include "core/shell/state_file.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/foundation/json.hpp"

namespace orvane {

SavedState savedState(const StoreValues& store, const PaneNode::IdSource& newID) {
    // The file's node ids only need to differ from each other: drawing each
    // from the system's source costs tens of microseconds on some machines,
    // times every node at every save, so one seed feeds a local generator.
    std::optional<std::mt19937_64> engine;
    // A source given by the caller is used as it is, which makes the ids in the result
    // predictable. Only an empty one is replaced by the local generator.
    PaneNode::IdSource draw = newID;
    if (!draw) {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        engine.emplace(seed);
        // The lambda holds the engine by reference, so each call advances the same sequence. The
        // engine is declared before draw and outlives it; draw must not be kept beyond this
        // function.
        draw = [&engine] { return Uuid::random(*engine); };
    }
    SavedState out;
    out.projects = store.projects;
    for (const auto& [project, tree] : store.layouts) out.layouts.emplace(project, tree.emptyShapeCopy(draw));
    out.templates = store.templates;
    out.usageCounts = store.usageCounts;
    out.selectedProjectID = store.selectedProjectID;
    // A std::set is walked in ascending order, so the same folded projects give the same array at
    // every save.
    out.collapsedProjects.assign(store.collapsedProjects.begin(), store.collapsedProjects.end());
    // This takes the store's own layouts, not the copies in out, because the copies no longer show
    // which session sits in which pane.
    out.restorable = restorableSessions(store.projects, store.layouts, store.sessions);
    return out;
}

namespace StateFile {

namespace {

// --- Writing ----------------------------------------------------------------
//
// Built as text: nlohmann's object keeps its keys sorted, and the top level
// and saved sessions keep their fields' order. Nested values of other types
// come from their own to_json.

void appendKey(std::string& out, std::string_view key) {
    // The text holds just the opening brace before the first key, so a length above 1 means a
    // member came before and a comma is due. This works only when out starts as "{" and holds this
    // one object: a nested object needs its own string, as in encodeSession. Keys are not escaped,
    // so they must be plain literals.
    if (out.size() > 1) out.push_back(',');
    out.push_back('"');
    out.append(key);
    out.append("\":");
}

void appendUuid(std::string& out, const Uuid& id) {
    out.push_back('"');
    out.append(id.text());
    out.push_back('"');
}

// Free text goes through the JSON writer, which escapes quotes, backslashes and control
// characters. Appending it raw, as appendUuid does with an id, could break the file.
void appendString(std::string& out, const std::string& s) { out.append(json::dump(nlohmann::json(s))); }

std::optional<std::string> encodeSession(const RestorableSession& s) {
    // nlohmann writes NaN and the infinities as null. decode would take that as a missing fontSize
    // and refuse the whole file, so the save is stopped here instead.
    if (!std::isfinite(s.fontSize)) return std::nullopt;
    std::string out = "{";
    appendKey(out, "kind");
    out.append(json::dump(nlohmann::json(s.kind)));
    appendKey(out, "title");
    appendString(out, s.title);
    if (s.command) {
        appendKey(out, "command");
        appendString(out, *s.command);
    }
    if (s.tintIndex) {
        appendKey(out, "tintIndex");
        out.append(std::to_string(*s.tintIndex));
    }
    appendKey(out, "fontSize");
    // nlohmann writes the shortest text that reads back as the same double.
    out.append(json::dump(nlohmann::json(s.fontSize)));
    if (s.visibleSlot) {
        appendKey(out, "visibleSlot");
        out.append(std::to_string(*s.visibleSlot));
    }
    if (s.exitCode) {
        appendKey(out, "exitCode");
        out.append(std::to_string(*s.exitCode));
    }
    out.push_back('}');
    return out;
}

// --- Reading ----------------------------------------------------------------

// A member that is there and not null.
std::optional<json::Element> present(const json::Object& o, std::string_view key) {
    auto e = json::member(o, key);
    if (!e || json::isNull(*e)) return std::nullopt;
    return e;
}

// Items are appended as they are read, so after a false out may hold the first few; callers drop
// it then. An empty array succeeds and adds nothing.
template <class T, class Read>
bool readList(const json::Element& e, std::vector<T>& out, const Read& read) {
    auto a = json::asArray(e);
    if (!a) return false;
    for (auto item : *a) {
        auto value = read(item);
        if (!value) return false;
        out.push_back(std::move(*value));
    }
    return true;
}

// A map written as [key, value, key, value, ...].
template <class V, class Read>
bool readAlternating(const json::Element& e, std::map<Uuid, V>& out, const Read& read) {
    auto a = json::asArray(e);
    if (!a) return false;
    // Each round of the loop steps the iterator twice, so an even count is what keeps the second
    // step on an element. With [k1, v1, k2] the step after k2 would reach the end and read past
    // it.
    if (a->size() % 2 != 0) return false;
    for (auto it = a->begin(); it != a->end(); ++it) {
        auto key = uuidFromJson(*it);
        ++it;
        if (!key) return false;
        auto value = read(*it);
        if (!value) return false;
        out.insert_or_assign(*key, std::move(*value));
    }
    return true;
}

std::optional<RestorableSession> sessionFromJson(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto kindElement = json::member(*o, "kind");
    auto kind = kindElement ? sessionKindFromJson(*kindElement) : std::nullopt;
    auto title = json::string(*o, "title");
    auto fontSize = json::number(*o, "fontSize");
    if (!kind || !title || !fontSize) return std::nullopt;
    // These values follow the order of the struct's fields. exitCode is not among them and keeps
    // its default until it is read below.
    RestorableSession s{*kind, std::string(*title), std::nullopt, std::nullopt, *fontSize, std::nullopt};
    // False means the member is there but has the wrong type, not that it is missing. That fails
    // the session, and through the list and the map around it the whole file.
    if (!json::readOptional(*o, "command", s.command, json::asString)) return std::nullopt;
    if (!json::readOptional(*o, "tintIndex", s.tintIndex, json::asInteger)) return std::nullopt;
    if (!json::readOptional(*o, "visibleSlot", s.visibleSlot, json::asInteger)) return std::nullopt;
    if (!json::readOptional(*o, "exitCode", s.exitCode, json::asInteger)) return std::nullopt;
    return s;
}

// Gives readList the form readAlternating asks of its value reader: one element in, an optional
// value out.
std::optional<std::vector<RestorableSession>> sessionListFromJson(const json::Element& e) {
    std::vector<RestorableSession> out;
    if (!readList(e, out, sessionFromJson)) return std::nullopt;
    return out;
}

bool readCounts(const json::Element& e, std::map<std::string, std::int64_t>& out) {
    auto o = json::asObject(e);
    if (!o) return false;
    for (auto field : *o) {
        auto n = json::asInteger(field.value);
        if (!n) return false;
        out.insert_or_assign(std::string(field.key), *n);
    }
    return true;
}

}  // namespace

std::optional<std::string> encode(const SavedState& state) {
    std::string out = "{";

    appendKey(out, "projects");
    out.append(json::dump(nlohmann::json(state.projects)));

    appendKey(out, "layouts");
    out.push_back('[');
    // A map has no index to test, so a flag tells the first pair from the rest. Two projects A and
    // B come out as [A, treeA, B, treeB], which is the form readAlternating takes apart.
    bool first = true;
    for (const auto& [project, tree] : state.layouts) {
        if (!first) out.push_back(',');
        first = false;
        appendUuid(out, project);
        out.push_back(',');
        out.append(json::dump(nlohmann::json(tree)));
    }
    out.push_back(']');

    appendKey(out, "templates");
    out.append(json::dump(nlohmann::json(state.templates)));

    appendKey(out, "usageCounts");
    out.append(json::dump(nlohmann::json(state.usageCounts)));

    if (state.selectedProjectID) {
        appendKey(out, "selectedProjectID");
        appendUuid(out, *state.selectedProjectID);
    }

    appendKey(out, "collapsedProjects");
    out.push_back('[');
    for (std::size_t i = 0; i < state.collapsedProjects.size(); ++i) {
        if (i) out.push_back(',');
        appendUuid(out, state.collapsedProjects[i]);
    }
    out.push_back(']');

    appendKey(out, "restorable");
    out.push_back('[');
    first = true;
    for (const auto& [project, sessions] : state.restorable) {
        if (!first) out.push_back(',');
        first = false;
        appendUuid(out, project);
        // The comma parts the project's id from its list, so a pair reads "id",[{...},{...}]. A
        // project with no sessions still gets [] and keeps the array's length even.
        out.append(",[");
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            auto session = encodeSession(sessions[i]);
            // The text built so far is dropped, so the caller gets no file that silently lacks a
            // session.
            if (!session) return std::nullopt;
            if (i) out.push_back(',');
            out.append(*session);
        }
        out.push_back(']');
    }
    out.push_back(']');

    out.push_back('}');
    return out;
}

std::optional<SavedState> decode(std::string_view bytes) {
    json::Parser parser;
    auto root = parser.parse(bytes);
    if (!root) return std::nullopt;
    auto o = json::asObject(*root);
    if (!o) return std::nullopt;

    SavedState out;
    // The one member that must be there, and null does not count. An empty array does: a state
    // without projects is valid.
    auto projects = present(*o, "projects");
    if (!projects || !readList(*projects, out.projects, projectFromJson)) return std::nullopt;
    // Every other member is optional, but one that is there must read.
    if (auto e = present(*o, "layouts"); e && !readAlternating(*e, out.layouts, paneNodeFromJson)) return std::nullopt;
    if (auto e = present(*o, "templates"); e && !readList(*e, out.templates, paneTemplateFromJson)) return std::nullopt;
    if (auto e = present(*o, "usageCounts"); e && !readCounts(*e, out.usageCounts)) return std::nullopt;
    if (!json::readOptional(*o, "selectedProjectID", out.selectedProjectID, uuidFromJson)) return std::nullopt;
    if (auto e = present(*o, "collapsedProjects"); e && !readList(*e, out.collapsedProjects, uuidFromJson))
        return std::nullopt;
    if (auto e = present(*o, "restorable"); e && !readAlternating(*e, out.restorable, sessionListFromJson))
        return std::nullopt;
    return out;
}

LoadedState load(SavedState saved) {
    LoadedState out;
    out.projects = std::move(saved.projects);
    out.pendingRestore = std::move(saved.restorable);
    out.layouts = std::move(saved.layouts);
    out.templates = std::move(saved.templates);
    out.usageCounts = std::move(saved.usageCounts);
    // The array may name a project twice; the set keeps it once.
    out.collapsedProjects.insert(saved.collapsedProjects.begin(), saved.collapsedProjects.end());
    // The search runs over out.projects because saved.projects was moved from above. With projects
    // A and B, a saved C is not found and A is selected; with no projects the selection stays
    // empty.
    const bool known = saved.selectedProjectID &&
                       std::any_of(out.projects.begin(), out.projects.end(),
                                   [&](const Project& p) { return p.id == *saved.selectedProjectID; });
    if (known)
        out.selectedProjectID = saved.selectedProjectID;
    else if (!out.projects.empty())
        out.selectedProjectID = out.projects.front().id;
    return out;
}

}  // namespace StateFile

}  // namespace orvane
