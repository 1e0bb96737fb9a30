#include <QAbstractEventDispatcher>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "app/platform/terminal/descriptor_watch.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::DescriptorWatch;

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    void put(char c) const { (void)!::write(write, &c, 1); }
    bool take() const {
        char c;
        return ::read(read, &c, 1) == 1;
    }
};

// Turns of the event loop, enough for any ready descriptor to be served.
void spin(int turns = 20) {
    for (int i = 0; i < turns; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

class DescriptorWatchTest : public QObject {
    Q_OBJECT
private slots:
    // Many descriptors, each told apart, as long as they stay ready.
    void readinessOfEachDescriptor() {
        std::vector<std::unique_ptr<Pipe>> pipes;
        std::vector<int> calls(5, 0);
        std::vector<std::unique_ptr<DescriptorWatch>> watches;
        for (int i = 0; i < 5; ++i) {
            pipes.push_back(std::make_unique<Pipe>());
            watches.push_back(std::make_unique<DescriptorWatch>(pipes.back()->read, DescriptorWatch::Kind::Read,
                                                                [&calls, i] { ++calls[static_cast<std::size_t>(i)]; }));
        }
        pipes[1]->put('x');
        pipes[3]->put('y');
        spin();
        QCOMPARE(calls[0], 0);
        QVERIFY(calls[1] > 1);  // level triggered: unread input keeps calling
        QVERIFY(calls[3] > 1);
        QCOMPARE(calls[4], 0);

        QVERIFY(pipes[1]->take());
        QVERIFY(pipes[3]->take());
        spin(2);
        calls.assign(5, 0);
        spin();
        QCOMPARE(calls, std::vector<int>(5, 0));
    }

    // Read and write on one descriptor, each enabled on its own.
    void readAndWriteOnOneDescriptor() {
        int fds[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        int reads = 0;
        int writes = 0;
        DescriptorWatch reader(fds[0], DescriptorWatch::Kind::Read, [&] { ++reads; });
        DescriptorWatch writer(fds[0], DescriptorWatch::Kind::Write, [&] { ++writes; });
        writer.setEnabled(false);
        spin();
        QCOMPARE(reads, 0);
        QCOMPARE(writes, 0);
        writer.setEnabled(true);
        spin();
        QVERIFY(writes > 0);
        QCOMPARE(reads, 0);
        writer.setEnabled(false);
        writes = 0;
        (void)!::write(fds[1], "z", 1);
        spin();
        QVERIFY(reads > 0);
        QCOMPARE(writes, 0);
        ::close(fds[0]);
        ::close(fds[1]);
    }

    // A watch may end itself, or another ready one, from its callback.
    void aCallbackEndsWatches() {
        Pipe a;
        Pipe b;
        std::unique_ptr<DescriptorWatch> first;
        std::unique_ptr<DescriptorWatch> second;
        int firstCalls = 0;
        int secondCalls = 0;
        first = std::make_unique<DescriptorWatch>(a.read, DescriptorWatch::Kind::Read, [&] {
            ++firstCalls;
            first.reset();
            second.reset();
        });
        second = std::make_unique<DescriptorWatch>(b.read, DescriptorWatch::Kind::Read, [&] {
            ++secondCalls;
            second.reset();
            first.reset();
        });
        a.put('x');
        b.put('y');
        spin();
        QCOMPARE(firstCalls + secondCalls, 1);
        QVERIFY(!first && !second);
    }

    // A hang-up with nothing enabled calls nobody, and does not keep the
    // loop turning.
    void aHangUpWithTheWatchDisabled() {
        Pipe pipe;
        int calls = 0;
        DescriptorWatch watch(pipe.read, DescriptorWatch::Kind::Read, [&] { ++calls; });
        pipe.closeWrite();
        spin();
        QVERIFY(calls > 0);  // the end of the input is news
        watch.setEnabled(false);
        calls = 0;
        spin();
        QCOMPARE(calls, 0);
        // Nothing left ready: the loop would sleep.
        QVERIFY(!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents));
    }
};

ORVANE_APP_TEST(DescriptorWatchTest);
#include "descriptor_watch_test.moc"
