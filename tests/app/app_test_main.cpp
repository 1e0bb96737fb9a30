#include "tests/app/app_test_main.hpp"

#include <QApplication>
#include <QTest>

#include <cstring>
#include <iostream>

namespace orvane::testing {

std::vector<AppTestEntry>& appTestRegistry() {
    static std::vector<AppTestEntry> registry;
    return registry;
}

}  // namespace orvane::testing

int main(int argc, char** argv) {
    // The build lists the classes so that ctest runs each as a test of its own.
    if (argc == 2 && std::strcmp(argv[1], "--list-classes") == 0) {
        for (const auto& entry : orvane::testing::appTestRegistry()) std::cout << entry.name << "\n";
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Leading plain words pick test classes; the rest goes to QtTest.
    std::vector<std::string> only;
    int first = 1;
    while (first < argc && argv[first][0] != '-') only.emplace_back(argv[first++]);
    QStringList qtArgs{QString::fromLocal8Bit(argv[0])};
    for (int i = first; i < argc; ++i) qtArgs << QString::fromLocal8Bit(argv[i]);

    int failures = 0;
    for (const auto& entry : orvane::testing::appTestRegistry()) {
        if (!only.empty() && std::find(only.begin(), only.end(), entry.name) == only.end()) continue;
        auto test = entry.make();
        if (QTest::qExec(test.get(), qtArgs) != 0) {
            ++failures;
            std::cerr << "FAILED: " << entry.name << "\n";
        }
    }
    return failures == 0 ? 0 : 1;
}
