/*
 * Finds hosts that accept TCP connections on the receipt-printer port, on this computer's private
 * networks. The functions form a chain: systemInterfaces reads getifaddrs, localSubnets keeps
 * private IPv4 addresses with a contiguous mask of at least /16, scanTargets expands each address
 * to the hosts of its /24, and probeAddresses tries them concurrently. Probes finish in any order,
 * so the results are sorted numerically before they are returned.
 */
#include "print/net_scan.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "print/tcp.h"

namespace vantorel {
namespace {

// The limit on probes in flight at once, enforced through Slots.
constexpr int kMaxProbes = 96;

bool isPrivate(uint32_t a) {
  return (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1) || (a >> 16) == ((192u << 8) | 168);
}

// Leading one bits of a mask that is a run of ones followed by zeros; 0 for
// any other mask.
int maskBits(uint32_t mask) {
  int bits = 0;
  while (bits < 32 && (mask & (0x80000000u >> bits))) ++bits;
  // Shifting a 32-bit value by 32 is undefined, so a count of zero is handled separately.
  uint32_t expected = bits == 0 ? 0 : ~0u << (32 - bits);
  return mask == expected ? bits : 0;
}

// A counting semaphore for the probes.
class Slots {
 public:
  explicit Slots(int n) : free_(n) {}
  // Blocks until a slot is free. Each take must be matched by exactly one give.
  void take() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return free_ > 0; });
    --free_;
  }
  void give() {
    {
      std::lock_guard lock(mu_);
      ++free_;
    }
    cv_.notify_one();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int free_;  // Guarded by mu_
};

}  // namespace

std::vector<InterfaceAddr> systemInterfaces() {
  std::vector<InterfaceAddr> out;
  ifaddrs* list = nullptr;
  // On failure no list was allocated, and an empty result leaves nothing to scan.
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr) continue;
    InterfaceAddr a;
    a.name = i->ifa_name ? i->ifa_name : "";
    a.up = (i->ifa_flags & IFF_UP) != 0;
    a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    if (i->ifa_addr->sa_family == AF_INET) {
      a.ipv4 = true;
      a.addr = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
      if (i->ifa_netmask) a.mask = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      const auto* s6 = reinterpret_cast<sockaddr_in6*>(i->ifa_addr);
      // Only IPv4-mapped addresses are kept, with the IPv4 address taken from their last four
      // bytes; all other IPv6 addresses are skipped.
      if (!IN6_IS_ADDR_V4MAPPED(&s6->sin6_addr)) continue;
      a.ipv4 = true;
      std::memcpy(&a.addr, s6->sin6_addr.s6_addr + 12, 4);
      a.addr = ntohl(a.addr);
      if (i->ifa_netmask) {
        // The mask of a mapped address covers 128 bits; its last 32 are
        // the IPv4 mask.
        uint32_t m;
        std::memcpy(&m, reinterpret_cast<sockaddr_in6*>(i->ifa_netmask)->sin6_addr.s6_addr + 12, 4);
        a.mask = ntohl(m);
      }
    } else {
      continue;
    }
    out.push_back(a);
  }
  ::freeifaddrs(list);
  return out;
}

std::vector<std::string> localSubnets(const std::vector<InterfaceAddr>& interfaces) {
  std::vector<std::string> out;
  for (const auto& i : interfaces) {
    if (!i.up || i.loopback || !i.ipv4) continue;
    // A mask that is not a run of ones gives 0 and so fails the /16 test.
    if (!isPrivate(i.addr) || maskBits(i.mask) < 16) continue;
    out.push_back(formatIPv4(i.addr));
  }
  return out;
}

std::vector<std::string> scanTargets(const std::vector<std::string>& own) {
  // The set removes duplicates and sorts the addresses, so an address listed twice is scanned
  // once. Entries that do not parse are dropped.
  std::set<uint32_t> ownAddrs;
  for (const auto& o : own) {
    uint32_t a;
    if (parseIPv4(o, a)) ownAddrs.insert(a);
  }
  std::set<uint32_t> seen;
  std::vector<std::string> out;
  for (uint32_t a : ownAddrs) {
    for (uint32_t host = 1; host <= 254; ++host) {
      uint32_t t = (a & 0xFFFFFF00u) | host;
      // Two own addresses in the same /24 produce its hosts only once, and neither own address is
      // probed.
      if (ownAddrs.count(t) || !seen.insert(t).second) continue;
      out.push_back(formatIPv4(t));
    }
  }
  return out;
}

std::vector<std::string> probeAddresses(const std::vector<std::string>& targets, int port, int timeoutMs) {
  Slots slots(kMaxProbes);
  std::mutex foundMu;
  std::vector<std::string> found;  // Guarded by foundMu
  std::vector<std::thread> probes;
  probes.reserve(targets.size());
  for (const auto& t : targets) {
    // The slot is taken before the thread starts, so the loop blocks while 96 probes are running.
    slots.take();
    // t is captured by value; everything else is captured by reference. That holds because every
    // thread is joined before the function returns.
    probes.emplace_back([&, t] {
      if (TcpSocket::connect(t, port, timeoutMs)) {
        std::lock_guard lock(foundMu);
        found.push_back(t);
      }
      // The slot is given back whether or not the connection succeeded; otherwise the loop would
      // stall.
      slots.give();
    });
  }
  for (auto& p : probes) p.join();
  std::sort(found.begin(), found.end(), ipLess);
  return found;
}

std::vector<std::string> scanNetwork(int timeoutMs) {
  return probeAddresses(scanTargets(localSubnets(systemInterfaces())), 9100, timeoutMs);
}

bool ipLess(const std::string& a, const std::string& b) {
  uint32_t x, y;
  if (parseIPv4(a, x) && parseIPv4(b, y)) return x < y;
  // If either text is not IPv4, plain string order decides.
  return a < b;
}

bool isPrinterNetworkAddress(uint32_t addr) { return (addr >> 24) == 127 || isPrivate(addr); }

}  // namespace vantorel
