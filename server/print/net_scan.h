// The network search for receipt printers: every host of the computer's
// private /24 networks is tried on TCP port 9100.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel {

// One address of a network interface, as the interface walk reports it.
struct InterfaceAddr {
  std::string name;
  bool up = false;
  bool loopback = false;
  bool ipv4 = false;     // also true for an IPv4-mapped IPv6 address
  uint32_t addr = 0;     // host order
  uint32_t mask = 0;     // host order
};

// The computer's interfaces, from the system.
std::vector<InterfaceAddr> systemInterfaces();
// The addresses worth searching around: IPv4 on interfaces that are up and
// not loopback, in 10/8, 172.16/12 or 192.168/16, with a mask of at least 16
// one bits (a mask that is not a run of ones counts as none).
std::vector<std::string> localSubnets(const std::vector<InterfaceAddr>& interfaces);
// a.b.c.1 … a.b.c.254 around each address, each once, without the
// addresses themselves.
std::vector<std::string> scanTargets(const std::vector<std::string>& own);
// The targets that accept a TCP connection on port within timeoutMs, at
// most 96 tried at once, in numeric order.
std::vector<std::string> probeAddresses(const std::vector<std::string>& targets, int port, int timeoutMs);
// The whole search on this computer's networks, port 9100.
std::vector<std::string> scanNetwork(int timeoutMs);

// Numeric order for IPv4 texts (192.168.1.9 before 192.168.1.10), text
// order otherwise.
bool ipLess(const std::string& a, const std::string& b);

// 127/8, 10/8, 172.16/12 and 192.168/16: the addresses a receipt printer
// may be reached at directly.
bool isPrinterNetworkAddress(uint32_t addr);

}  // namespace vantorel
