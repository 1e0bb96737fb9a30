/*
 * Checks how a command from a remote client and the facts of a session are turned into an action,
 * and how prompt text is cleaned before it is sent. facts() supplies a session that offers the
 * same values for each kind, and the tests change just what they examine. An approval or denial
 * that does not fit the waiting question yields refresh, while a refused setting or an empty
 * prompt yields the default Action.
 */
#include "core/remote/remote_command_rules.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using RemoteCommandRules::Action;
using RemoteSnapshotRules::SessionFacts;
using C = Action::Case;

// Commands carry the session as text and the facts hold a Uuid; deriving both from one value keeps
// them in agreement.
const Uuid kSession = *Uuid::fromString("6F1C2A3B-0000-4000-8000-00000000A1B2");
const std::string kID = kSession.text();

// No question waits in these facts. Because a shell or gemini session gets the same models,
// efforts and modes as claude, a refusal for such a kind stems from the kind and not from an empty
// list.
SessionFacts facts(SessionKind kind) {
    SessionFacts f;
    f.id = kSession;
    f.kind = kind;
    f.effort = "high";
    f.configuredModels = {"m1", "m2"};
    f.availableEfforts = {"low", "high"};
    f.permissionModeCycle = {"default", "plan"};
    return f;
}

TEST(RemoteCommandRules, ApproveAndDenyAnswerOnlyTheQuestionShown) {
    SessionFacts waiting = facts(SessionKind::claude);
    waiting.waitID = 7;
    waiting.pendingRequest = ApprovalPolicy::Request{"Edit", "src/parser.c"};
    // A question is identified by the wait number and the request together. older differs from
    // shown in the number alone (6 against 7), otherRequest in the request alone.
    const auto shown = RemoteSnapshotRules::questionID(7, waiting.pendingRequest);
    const auto older = RemoteSnapshotRules::questionID(6, waiting.pendingRequest);
    const auto otherRequest = RemoteSnapshotRules::questionID(7, ApprovalPolicy::Request{"Bash", ""});

    // Naming no question is treated like naming a wrong one, so an answer cannot land on a request
    // the sender was not looking at.
    struct Case {
        const char* name;
        RemoteCommand command;
        // Null stands for the idle session created below.
        const SessionFacts* session;
        C action;
    } cases[] = {
        {"approve the shown question", RemoteCommand::approve(kID, shown), &waiting, C::approve},
        {"deny the shown question", RemoteCommand::deny(kID, shown), &waiting, C::deny},
        {"an older wait", RemoteCommand::approve(kID, older), &waiting, C::refresh},
        {"another request", RemoteCommand::approve(kID, otherRequest), &waiting, C::refresh},
        {"no question named", RemoteCommand::approve(kID, std::nullopt), &waiting, C::refresh},
        {"nothing waits", RemoteCommand::approve(kID, shown), nullptr, C::refresh},
        {"deny while nothing waits", RemoteCommand::deny(kID, std::nullopt), nullptr, C::refresh},
    };
    const SessionFacts idle = facts(SessionKind::claude);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemoteCommandRules::decide(c.command, c.session ? *c.session : idle), (Action{c.action, {}}));
    }
}

TEST(RemoteCommandRules, SettingsOnlyToOfferedValues) {
    // The refusals have two sources. "m9", "turbo" and "bypassPermissions" are missing from the
    // lists in facts(), whereas the model of a shell, the effort of gemini and the mode of codex
    // are listed but not settable for that kind.
    struct Case {
        const char* name;
        SessionKind kind;
        bool effortKnown;
        RemoteCommand command;
        Action action;
    } cases[] = {
        {"model offered", SessionKind::codex, true, RemoteCommand::setModel(kID, "m2"), {C::setModel, "m2"}},
        {"model not offered", SessionKind::codex, true, RemoteCommand::setModel(kID, "m9"), {}},
        {"model of a shell", SessionKind::shell, true, RemoteCommand::setModel(kID, "m1"), {}},
        {"effort offered", SessionKind::claude, true, RemoteCommand::setEffort(kID, "low"), {C::setEffort, "low"}},
        {"turbo", SessionKind::claude, true, RemoteCommand::setEffort(kID, "turbo"), {}},
        {"effort not yet known", SessionKind::codex, false, RemoteCommand::setEffort(kID, "low"), {}},
        {"effort of gemini", SessionKind::gemini, true, RemoteCommand::setEffort(kID, "low"), {}},
        {"mode offered", SessionKind::claude, true, RemoteCommand::setPermissionMode(kID, "plan"),
         {C::setPermissionMode, "plan"}},
        {"mode outside the cycle", SessionKind::claude, true,
         RemoteCommand::setPermissionMode(kID, "bypassPermissions"), {}},
        {"mode of codex", SessionKind::codex, true, RemoteCommand::setPermissionMode(kID, "plan"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFacts f = facts(c.kind);
        // Without a current effort the change is refused, even though "low" is among the available
        // efforts.
        if (!c.effortKnown) f.effort.reset();
        EXPECT_EQ(RemoteCommandRules::decide(c.command, f), c.action);
    }
}

TEST(RemoteCommandRules, PromptsGoToAgentsOnlyAndInterruptToAny) {
    for (SessionKind kind : allSessionKinds) {
        SCOPED_TRACE(rawValue(kind));
        const Action prompt = RemoteCommandRules::decide(RemoteCommand::prompt(kID, "run\tthe tests\n"), facts(kind));
        // The tab and the final line feed each become a blank. The trailing blank stays, because
        // cleaning does not trim.
        EXPECT_EQ(prompt, (isAgent(kind) ? Action{C::sendLine, "run the tests "} : Action{}));
        EXPECT_EQ(RemoteCommandRules::decide(RemoteCommand::interrupt(kID), facts(kind)), (Action{C::interrupt, {}}));
    }
    // Nothing left to send once the controls are gone.
    EXPECT_EQ(RemoteCommandRules::decide(RemoteCommand::prompt(kID, "\x1b[Z"), facts(SessionKind::claude)),
              (Action{C::sendLine, "[Z"}));
    // ESC and CR are both removed, which leaves no text and therefore no action. In the check
    // before, "[Z" remains after the ESC is gone and is sent as ordinary text.
    EXPECT_EQ(RemoteCommandRules::decide(RemoteCommand::prompt(kID, "\x1b\r"), facts(SessionKind::claude)), Action{});
}

// Some literals are split because a hex escape swallows every hex digit after it: "\x07c" would be
// a single escape, not BEL and a c. The explicit length of 8 keeps the NUL and what follows it
// inside the string. The two-byte C1 control U+009B disappears whole, while the no-break space
// U+00A0 with the same lead byte stays.
TEST(RemoteCommandRules, PromptCleaning) {
    struct Case {
        const char* name;
        std::string text;
        // Unset means that nothing worth sending is left, which covers text of blanks as well as
        // empty text.
        std::optional<std::string> line;
    } cases[] = {
        {"plain", "fix the parser", "fix the parser"},
        {"line feeds and tabs become blanks", "a\nb\tc", "a b c"},
        {"CR, BEL, NUL and DEL removed", std::string("a\rb\x07" "c\0d\x7f", 8), "abcd"},
        {"ESC sequences lose their ESC", "go\x1b[Z\x1b[2~", "go[Z[2~"},
        {"C1 controls removed, other text kept", "\xc2\x9b" "1;2H caf\xc3\xa9 \xc2\xa0!", "1;2H caf\xc3\xa9 \xc2\xa0!"},
        {"invalid UTF-8 replaced", "a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"blank after cleaning", " \n\t\x1b", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemoteCommandRules::sanitizedPrompt(c.text), c.line);
    }
}

TEST(RemoteCommandRules, PromptCutAtItsLimitByCharacter) {
    std::string flags;
    // Each flag takes 8 bytes, two scalars of 4 bytes, and the loop makes one more than the limit.
    for (int i = 0; i < 4001; ++i) flags += "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7";  // one character, two scalars
    const auto line = RemoteCommandRules::sanitizedPrompt(flags);
    ASSERT_TRUE(line);
    // The limit counts characters as a reader sees them: 4000 flags or 32000 bytes remain.
    // Counting scalars would stop after 2000 flags, and counting bytes after 500.
    EXPECT_EQ(*line, flags.substr(0, 4000 * 8));
    // Text of exactly the limit passes uncut.
    EXPECT_EQ(RemoteCommandRules::sanitizedPrompt(std::string(4000, 'x'))->size(), 4000U);
}

}  // namespace
}  // namespace orvane
