// What the remote server's and the pairing section's tests share: free
// loopback ports for the server's run of five, and a machine with one wired
// interface whose address the test can move.
#pragma once

#include <QHostAddress>
#include <QTcpServer>

#include <functional>
#include <string>
#include <vector>

#include "app/remote/remote_server.hpp"

namespace orvane::testing {

// Five free ports in a row on loopback.
inline int freePortRun() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) continue;
        const int base = probe.serverPort();
        probe.close();
        bool free = base + 5 < 65535;
        for (int p = base; free && p < base + 5; ++p) {
            QTcpServer s;
            free = s.listen(QHostAddress::LocalHost, static_cast<quint16>(p));
        }
        if (free) return base;
    }
    return 0;
}

// One wired interface, up, at whatever `address` holds when it is read.
inline std::function<std::vector<RemoteNetwork::Interface>()> wiredInterfaceAt(const std::string& address) {
    return [&address] {
        RemoteNetwork::Interface wired;
        wired.name = "eth0";
        wired.address = address;
        wired.up = true;
        wired.ipv4 = true;
        return std::vector<RemoteNetwork::Interface>{wired};
    };
}

}  // namespace orvane::testing
