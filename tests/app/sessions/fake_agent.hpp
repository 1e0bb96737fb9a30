// What the session tests share: an agent script that draws an input box
// and records every byte it receives, the screens it draws, and hooks that
// hand the session's delays to the test, which runs them against its own
// clock without sleeping.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "app/sessions/session_controller.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"

using orvane::testing::writeFile;
using orvane::testing::plus;

using orvane::ApprovalPolicy::Decision;
using orvane::ApprovalPolicy::Request;
using orvane::Date;
using orvane::QuotaWindow;
using orvane::RateLimitBlock;
using orvane::SessionController;
using orvane::SessionHooks;
using orvane::SessionInputs;
using orvane::SessionKind;
using orvane::SessionStatus;
using std::chrono::milliseconds;

namespace fake_agent {

// An agent that draws the screen it is given with its last line just above
// the bottom row, where input boxes are looked for, again whenever the
// terminal changes size, and records every byte it receives, raw. With
// AGENT_PICKER it draws that screen at the top once "/model" and Enter
// arrived, as Codex opens its picker.
inline const QByteArray kFakeAgent = R"SH(#!/bin/sh
stty raw -echo opost onlcr
picked="$AGENT_LOG.picker"
rm -f "$picked"
# Each screen goes out in one write, so that no reader sees it cleared
# and not yet drawn.
draw() {
  if [ -e "$picked" ]; then
    out=$(printf '\033[2J\033[H'; cat "$AGENT_PICKER"; echo .)
  else
    rows=$(stty size | cut -d' ' -f1)
    top=$((rows - $(wc -l < "$AGENT_SCREEN")))
    [ "$top" -ge 1 ] || top=1
    out=$(printf '\033[2J\033[%d;1H' "$top"; cat "$AGENT_SCREEN"; echo .)
  fi
  printf '%s' "${out%.}"
}
# The rest is read whole before the trap is set: bash 5.2 aborts ("bad
# jump") when a trap runs while it is still reading the script.
{
trap draw WINCH
draw
exec 3<&0
cat <&3 > "$AGENT_LOG" &
reader=$!
if [ -n "$AGENT_PICKER" ]; then
  (
    cr=$(printf '\r')
    until grep -q "/model$cr" "$AGENT_LOG" 2>/dev/null; do sleep 0.02; done
    : > "$picked"
    kill -WINCH $$
  ) &
fi
# A trapped signal ends a wait early; the reader ends with the terminal.
while kill -0 "$reader" 2>/dev/null; do wait "$reader"; done
}
)SH";

// The agent's input box as the screen shows it, and the draft it holds.
struct Screen {
    const char* name;
    QByteArray rows;
    std::optional<std::string> draft;
};
inline const Screen kEmpty{"empty",
                    "Claude Code\n"
                    "\xE2\x95\xAD\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAE\n"
                    "\xE2\x94\x82 >                            \xE2\x94\x82\n"
                    "\xE2\x95\xB0\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAF\n",
                    std::string()};
inline const Screen kHi{"hi",
                 "Claude Code\n"
                 "\xE2\x94\x82 > hi                         \xE2\x94\x82\n"
                 "\xE2\x95\xB0\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAF\n",
                 std::string("hi")};
inline const Screen kTwoLines{"two lines",
                       "\xE2\x94\x82 > first line                 \xE2\x94\x82\n"
                       "\xE2\x94\x82   second line                \xE2\x94\x82\n"
                       "\xE2\x95\xB0\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAF\n",
                       std::string("first line\nsecond line")};
inline const Screen kNone{"none", "Thinking about the parser\n", std::nullopt};

inline const QByteArray kPicker =
    "  Select Model and Effort\n"
    "\xE2\x80\xBA 1. m1 (current)  Fast\n"
    "  2. m2  Thorough\n"
    "  3. high\n";

inline const char* kCatalog = R"({"models":[
  {"slug":"m1","visibility":"list","default_reasoning_level":"medium",
   "supported_reasoning_levels":[{"effort":"low"},{"effort":"medium"},{"effort":"high"}]},
  {"slug":"m2","visibility":"list","default_reasoning_level":"high",
   "supported_reasoning_levels":[{"effort":"low"},{"effort":"medium"},{"effort":"high"}]}]})";

inline const Date kStart = orvane::dateFromSeconds(1'750'000'000);

// Keystrokes in the order the agent reads them, each with its time.
using Typed = std::vector<std::pair<long long, std::string>>;

}  // namespace fake_agent

using namespace fake_agent;

class FakeAgentTest : public QObject {
protected:
    QTemporaryDir root_;
    QString home_, bin_, project_, log_;
    Date clock_;

    // The delays the session asked for, run by hand against the clock.
    struct Delayed {
        long long due = 0;  // ms after kStart
        int order = 0;
        std::function<void()> body;
    };
    std::vector<Delayed> delayed_;
    int order_ = 0;
    int beeps_ = 0;
    bool autoResume_ = true;
    int quotaReads_ = 0;
    std::vector<QuotaWindow> windows_;
    std::vector<orvane::Uuid> cleared_;
    std::vector<std::string> resumed_;

    long long elapsedMs() const {
        return std::llround(std::chrono::duration<double, std::milli>(clock_ - kStart).count());
    }
    SessionHooks hooks() {
        SessionHooks h;
        h.runLater = [this](milliseconds delay, std::function<void()> body) {
            delayed_.push_back({elapsedMs() + delay.count(), order_++, std::move(body)});
        };
        h.beep = [this] { ++beeps_; };
        h.autoResumeEnabled = [this] { return autoResume_; };
        h.clearDelivered = [this](const orvane::Uuid& id) { cleared_.push_back(id); };
        h.notifyResumed = [this](const std::string& title) { resumed_.push_back(title); };
        h.quotaWindows = [this] {
            ++quotaReads_;
            return windows_;
        };
        return h;
    }
    // Runs the earliest delay, the clock moved on to it (never back);
    // returns when it was due.
    std::optional<long long> runNext() {
        if (delayed_.empty()) return std::nullopt;
        auto it = std::min_element(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        Delayed next = std::move(*it);
        delayed_.erase(it);
        if (next.due > elapsedMs()) clock_ = plus(kStart, static_cast<double>(next.due) / 1000.0);
        next.body();
        return next.due;
    }
    // The delays still waiting, by their times.
    std::vector<long long> pending() const {
        std::vector<long long> out;
        for (const auto& d : delayed_) out.push_back(d.due);
        std::sort(out.begin(), out.end());
        return out;
    }

    static constexpr char kFlushMark = '\x1F';
    QByteArray typedRaw() const {
        QFile f(log_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray typed() const { return typedRaw().replace(QByteArray(1, kFlushMark), QByteArray()); }
    // Everything sent to the agent so far, once all of it has arrived: a
    // mark written after it arrives last, since the terminal keeps the order.
    QByteArray typedAfterFlush(SessionController& s) const {
        const auto marks = typedRaw().count(kFlushMark);
        s.engine().sendText(std::string(1, kFlushMark));
        if (!QTest::qWaitFor([&] { return typedRaw().count(kFlushMark) > marks; }, 10000)) return "<not flushed>";
        return typed();
    }

    // A session of `kind` running the fake agent on `screen`.
    std::unique_ptr<SessionController> session(SessionKind kind, const Screen& screen, bool picker = false,
                                               bool withHooks = true) {
        const QString screenFile = root_.path() + "/screen.txt";
        writeFile(screenFile, screen.rows);
        writeFile(root_.path() + "/picker.txt", kPicker);
        SessionInputs in;
        in.terminalFont = orvane::testing::pinnedTerminalFont();
        in.now = [this] { return clock_; };
        in.loginEnvironment = std::vector<std::string>{
            "PATH=" + bin_.toStdString() + ":/usr/bin:/bin", "HOME=" + home_.toStdString(),
            "AGENT_SCREEN=" + screenFile.toStdString(), "AGENT_LOG=" + log_.toStdString(),
            "AGENT_PICKER=" + (picker ? (root_.path() + "/picker.txt").toStdString() : std::string())};
        in.loginShell = "/bin/sh";
        in.homeFolder = home_.toStdString();
        in.locale = "C.UTF-8";
        auto s = std::make_unique<SessionController>(orvane::Uuid::random(), project_.toStdString(), kind,
                                                     std::nullopt, "", std::move(in));
        if (withHooks) s->setHooks(hooks());
        s->start();
        return s;
    }
    // Whether `screen` is drawn as the agent draws it: its last line just
    // above the bottom row of the terminal's present size.
    static bool drawnAtBottom(const SessionController& s, const Screen& screen) {
        QList<QByteArray> lines = screen.rows.split('\n');
        lines.removeLast();
        const int top = s.engine().rows() - 1 - static_cast<int>(lines.size());
        if (top < 0) return false;
        for (int i = 0; i < lines.size(); ++i) {
            if (QByteArray::fromStdString(s.engine().rowText(top + i).value_or("")).trimmed() != lines[i].trimmed())
                return false;
        }
        return s.engine().rowText(top + static_cast<int>(lines.size())).value_or("").empty();
    }
    // Until the agent has drawn its screen for the terminal's size and listens.
    static bool ready(const SessionController& s, const Screen& screen) {
        if (!drawnAtBottom(s, screen)) return false;
        return !screen.draft || s.typing().draftText() == screen.draft;
    }
    // Redraws the screen as the agent would.
    static void redraw(SessionController& s, const Screen& screen) {
        QByteArray bytes = screen.rows;
        const int top = std::max(1, s.engine().rows() - static_cast<int>(bytes.count('\n')));
        s.engine().feed(QByteArray("\033[2J\033[").append(QByteArray::number(top)).append(";1H")
                            .append(bytes.replace("\n", "\r\n")).toStdString());
    }
    // Plays the delays in time order, each checked against `expected` (the
    // time and what the agent receives); menu digits wait for the picker.
    void playExpecting(SessionController& s, const Typed& expected, std::size_t from) {
        QByteArray sofar = typed();
        for (std::size_t i = from; i < expected.size(); ++i) {
            if (expected[i].second.size() == 1 && std::isdigit(static_cast<unsigned char>(expected[i].second[0])))
                QTRY_VERIFY_WITH_TIMEOUT(s.engine().rowText(1).value_or("").find("1. ") != std::string::npos, 5000);
            const auto due = runNext();
            QCOMPARE(due, std::optional<long long>(expected[i].first));
            sofar += QByteArray::fromStdString(expected[i].second);
            QTRY_COMPARE(typed(), sofar);
        }
    }

    void setUpBench() {
        QVERIFY(root_.isValid());
        const QString root = QDir(root_.path()).canonicalPath();
        home_ = root + "/home";
        bin_ = root + "/bin";
        project_ = root + "/project";
        log_ = root + "/typed.bin";
        QVERIFY(QDir().mkpath(home_) && QDir().mkpath(bin_) && QDir().mkpath(project_));
        for (const char* name : {"claude", "codex", "gemini"})
            writeFile(bin_ + "/" + QString::fromUtf8(name), kFakeAgent, true);
    }
    void tearDownBench() {}
    void resetBench() {
        clock_ = kStart;
        delayed_.clear();
        beeps_ = 0;
        autoResume_ = true;
        quotaReads_ = 0;
        windows_.clear();
        cleared_.clear();
        resumed_.clear();
        QFile::remove(log_);
        QDir(home_ + "/.codex").removeRecursively();
    }
};
