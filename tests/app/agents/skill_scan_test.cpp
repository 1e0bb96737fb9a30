/*
 * Lays out skill folders in a temporary tree, scans them and compares what comes back. Each test
 * builds its own Tree, so none sees another's files. The large test flattens every result to one
 * line with describe, which makes group, name, description, folder and order comparable at once;
 * the last one reads the fields directly.
 */
#include "app/agents/skill_scan.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "tests/app/app_test_main.hpp"

using orvane::InstalledSkill;
namespace SkillScan = orvane::SkillScan;

namespace {

// The members depend on their order: root is computed from dir, and home and project from root.
// Only the temporary folder itself exists at first; write creates the rest as needed.
struct Tree {
    QTemporaryDir dir;
    // Canonical, with links resolved, because describe cuts this prefix off by its length alone.
    std::string root = QDir(dir.path()).canonicalPath().toStdString();
    std::string home = root + "/home";
    std::string project = root + "/project";

    void write(const std::string& relative, const QByteArray& bytes) const {
        const QString path = QString::fromStdString(root + "/" + relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    void skill(const std::string& folder, const QByteArray& text) const { write(folder + "/SKILL.md", text); }
};

// group/name/description and the folder relative to the tree.
QStringList describe(const std::vector<InstalledSkill>& skills, const std::string& root) {
    QStringList out;
    for (const auto& s : skills) {
        // A differing id puts a marker where the folder would be, so a check on the line's ending
        // fails. substr needs a path at least as long as root.
        const std::string id = s.id == s.path ? s.path.substr(root.size()) : "<id differs from path>";
        out << QString::fromStdString(s.group + "/" + s.name + "/" + s.description + " @" + id);
    }
    return out;
}

}  // namespace

class SkillScanTest : public QObject {
    Q_OBJECT
private slots:
    void nothingInstalledGivesNothing() {
        Tree t;
        // Neither home nor project has been created on disk at this point, so missing folders must
        // give an empty list.
        QVERIFY(SkillScan::scanSkills(t.home, t.project).empty());
        QVERIFY(SkillScan::scanSkills(t.root + "/absent", std::nullopt).empty());
    }

    void allThreeSourcesInOrder() {
        Tree t;
        // With no header the name comes from the folder, Zeta, and the description stays empty.
        t.skill("home/.claude/skills/Zeta", "no header");
        t.skill("home/.claude/skills/alpha", "---\r\nname: alpha\r\ndescription: first\r\n---\r\n");
        // A name that is present but blank stays blank and does not fall back to the folder, hence
        // "Perso//" below.
        t.skill("home/.claude/skills/empty-name", "---\nname: \n---\n");
        // This file, the plain file and the skill that is not valid UTF-8 must all be absent from
        // the result: a skill is a folder below skills with a readable SKILL.md.
        t.write("home/.claude/skills/SKILL.md", "---\nname: top-level\n---\n");
        t.write("home/.claude/skills/plain-file", "x");
        t.skill("home/.claude/skills/latin1", "---\nname: caf\xE9\n---\n");
        t.skill("project/.claude/skills/aaa", "---\nname: aaa\n---\n");
        // P/skills wins over P/V/skills; without it every version contributes.
        t.skill("home/.claude/plugins/cache/market/acme-tools/skills/lint", "---\nname: lint\n---\n");
        t.skill("home/.claude/plugins/cache/market/acme-tools/1.0.0/skills/old", "---\nname: old\n---\n");
        t.skill("home/.claude/plugins/cache/market/beta/1.0.0/skills/fmt", "");
        t.skill("home/.claude/plugins/cache/market/beta/1.1.0/skills/fmt", "");
        t.write("home/.claude/plugins/cache/stray-file", "x");

        const QStringList got = describe(SkillScan::scanSkills(t.home, t.project), t.root);
        // Within a group names sort without regard to case: the blank one, alpha, then Zeta, where
        // byte order would put Z before a.
        const QStringList expected = {
            "Perso//", "Perso/alpha/first", "Perso/Zeta/", "Projet/aaa/", "acme-tools/lint/", "beta/fmt/", "beta/fmt/",
        };
        QCOMPARE(got.size(), expected.size());
        // The added " @" closes the description, so "Perso/Zeta/" does not match a skill that has
        // one.
        for (qsizetype i = 0; i < got.size(); ++i) QVERIFY2(got[i].startsWith(expected[i] + " @"), qPrintable(got[i]));
        QVERIFY(got[0].endsWith("@/home/.claude/skills/empty-name"));
        QVERIFY(got[4].endsWith("@/home/.claude/plugins/cache/market/acme-tools/skills/lint"));
        QVERIFY(got[5] != got[6]);  // the same skill of two versions, two ids

        // Without a project, no project skills.
        QCOMPARE(SkillScan::scanSkills(t.home, std::nullopt).size(), std::size_t(6));
    }

    // A FIFO named SKILL.md neither blocks the scan nor counts; a long file
    // gives its header from the first 64 KiB.
    void onlyRegularFilesAndTheirStart() {
        Tree t;
        QDir().mkpath(QString::fromStdString(t.home + "/.claude/skills/fifo"));
        // Nothing ever opens the other end, so an ordinary blocking open for reading would hang
        // here.
        QVERIFY(::mkfifo((t.home + "/.claude/skills/fifo/SKILL.md").c_str(), 0600) == 0);
        QByteArray long_ = "---\nname: long\ndescription: d\n---\n";
        long_ += QByteArray(100 * 1024, 'x');
        t.skill("home/.claude/skills/long", long_);
        QByteArray cut = "---\nname: cut\n---\n";
        // The header takes 18 bytes and the filler 65517, which makes 65535. The first byte of é
        // is then the last one inside the 65536-byte cap and its second byte falls outside; that
        // half character must not get the skill rejected as invalid UTF-8.
        cut += QByteArray(64 * 1024 - cut.size() - 1, 'x') + "\xC3\xA9";  // é across the cap
        t.skill("home/.claude/skills/cut", cut);
        const auto skills = SkillScan::scanSkills(t.home, std::nullopt);
        // Only the FIFO's folder is left out, and cut sorts before long although it was written
        // later.
        QCOMPARE(skills.size(), std::size_t(2));
        QCOMPARE(skills[0].name, std::string("cut"));
        QCOMPARE(skills[1].name, std::string("long"));
        QCOMPARE(skills[1].description, std::string("d"));
    }
};

ORVANE_APP_TEST(SkillScanTest);
#include "skill_scan_test.moc"
