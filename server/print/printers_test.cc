#include "print/printers.h"

#include <gtest/gtest.h>

#include <set>

#include "print/net_scan.h"
#include "print/print_jobs.h"
#include "print/test_printer.h"
#include "print/tcp.h"

namespace vantorel {
namespace {

// The cases show the pattern order. A receipt-looking name with fax or PDF in it is pdf. A label
// model such as XP-365B is label even though the thermal XP pattern also matches. The scheme or an
// embedded dotted quad sets network.
TEST(ClassifyPrinter, KindFromNameAndNetworkFromAddress) {
  struct Case {
    const char* name;
    const char* port;
    const char* kind;
    bool network;
  };
  const Case cases[] = {
      {"Counter_Receipt", "usb://EPSON/TM-T82?serial=1", "thermal", false},
      {"EPSON_TM-T82", "", "thermal", false},
      {"POS-80", "", "thermal", false},
      {"Xprinter_XP-58", "", "thermal", false},
      {"Zebra_GK420", "socket://192.168.1.30:9100", "label", true},
      {"ZD220", "", "label", false},
      {"Xprinter_XP-365B", "", "label", false},
      {"Receipt_PDF", "cups-pdf:/", "pdf", false},
      {"Office_Fax_Receipt", "", "pdf", false},
      {"HP_LaserJet", "ipp://printer.local/ipp/print", "a4", true},
      {"Office", "socket://10.0.0.7", "a4", true},
      {"Office", "lpd://host_192.168.0.9/queue", "a4", true},
      {"Office", "usb://HP/LaserJet", "a4", false},
      {"Hall", "dnssd://Hall._ipp._tcp.local/", "a4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterInfo p{c.name, c.port};
    classifyPrinter(p);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.network, c.network);
  }
  // An empty record has no name and no driver, the only way to reach "other".
  PrinterInfo nameless;
  classifyPrinter(nameless);
  EXPECT_EQ(nameless.kind, "other");
}

// The "x: y: z" device line only fills the address map, since no -p line names x. The tab-indented
// Paused line and the bare "printer" line give no entry, which leaves three printers.
TEST(DetectPrinters, ReadsTheThreeListings) {
  auto list = printersFromListings(
      "system default destination: Office_A4\n",
      "device for Office_A4: ipp://192.168.1.20/ipp/print\n"
      "device for Counter_Receipt: usb://EPSON/TM-T82\n"
      "device for x: y: z\n",
      "printer Office_A4 is idle.  enabled since Mon 01 Jan 2024\n"
      "printer Counter_Receipt disabled since Mon 01 Jan 2024 -\n"
      "\tPaused\n"
      "printer Unplugged is idle.\n"
      "printer\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(toJson(printerToJson(list[0])),
            R"({"name":"Office_A4","port":"ipp://192.168.1.20/ipp/print","driver":"","kind":"a4","status":"ready","default":true,"network":true})");
  EXPECT_EQ(list[1].status, "offline");
  EXPECT_EQ(list[1].kind, "thermal");
  EXPECT_FALSE(list[1].isDefault);
  EXPECT_EQ(list[2].port, "");
  EXPECT_FALSE(list[2].network);
  // With every listing empty there are no printers, and a default line without a colon marks no
  // queue as default.
  EXPECT_TRUE(printersFromListings("", "", "").empty());
  EXPECT_FALSE(printersFromListings("no system default destination\n", "", "printer A is idle.\n")[0].isDefault);
}

// Builds an up IPv4 interface record from dotted text. A parse failure is reported through EXPECT,
// and the record is still returned.
InterfaceAddr iface(const char* name, const char* ip, const char* mask, bool up = true, bool loopback = false) {
  InterfaceAddr a;
  a.name = name;
  a.up = up;
  a.loopback = loopback;
  a.ipv4 = true;
  EXPECT_TRUE(parseIPv4(ip, a.addr));
  EXPECT_TRUE(parseIPv4(mask, a.mask));
  return a;
}

TEST(LocalSubnets, OnlyPrivateNetworksOfAtLeastSixteenBits) {
  InterfaceAddr v6;
  v6.name = "eth0";
  v6.up = true;
  auto picked = localSubnets({
      iface("lo", "127.0.0.1", "255.0.0.0", true, true),
      iface("eth0", "192.168.1.5", "255.255.255.0"),
      iface("eth1", "10.2.3.4", "255.255.0.0"),
      iface("wlan0", "172.20.1.9", "255.255.240.0"),
      iface("eth2", "172.32.0.5", "255.255.255.0"),      // outside 172.16/12
      iface("eth3", "10.9.9.9", "255.0.0.0"),            // mask too short
      iface("eth4", "192.168.7.7", "255.0.255.0"),       // not a run of ones
      iface("eth5", "192.168.8.8", "255.255.255.0", false),  // down
      iface("eth6", "169.254.3.3", "255.255.0.0"),       // link-local
      iface("eth7", "203.0.113.5", "255.255.255.0"),     // public
      v6,
  });
  // The picks keep interface order and include only up IPv4 private addresses whose masks are
  // contiguous and at least 16 bits long; the 20-bit wlan0 mask is kept. The v6 record is dropped
  // because its ipv4 flag is false.
  EXPECT_EQ(picked, (std::vector<std::string>{"192.168.1.5", "10.2.3.4", "172.20.1.9"}));
  EXPECT_TRUE(localSubnets({iface("eth0", "8.8.4.4", "255.255.255.0")}).empty());
}

TEST(ScanTargets, EachHostOnceWithoutOwnAddresses) {
  auto targets = scanTargets({"192.168.1.5", "192.168.1.77", "10.0.0.1"});
  std::set<std::string> unique(targets.begin(), targets.end());
  EXPECT_EQ(targets.size(), unique.size());
  EXPECT_EQ(targets.size(), 254u * 2 - 3);
  EXPECT_FALSE(unique.count("192.168.1.5"));
  EXPECT_FALSE(unique.count("192.168.1.77"));
  EXPECT_FALSE(unique.count("10.0.0.1"));
  EXPECT_TRUE(unique.count("192.168.1.254"));
  EXPECT_FALSE(unique.count("192.168.1.0"));
  EXPECT_FALSE(unique.count("192.168.1.255"));
  EXPECT_TRUE(scanTargets({}).empty());
}

// The search itself, on loopback addresses only: stand-ins listen on three
// of 127.0.0.2 … 127.0.0.254 on one port; every other address refuses.
TEST(ProbeAddresses, FindsTheListeningAddressesInNumericOrder) {
  // b and c reuse a's port, so all three listen on one port at different loopback addresses. The
  // result is sorted numerically, which puts .9 before .10 and .200.
  testing::PrinterStandIn a("127.0.0.200"), b("127.0.0.9", a.port()), c("127.0.0.10", a.port());
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  auto targets = scanTargets({"127.0.0.1"});
  ASSERT_EQ(targets.front(), "127.0.0.2");
  ASSERT_EQ(targets.back(), "127.0.0.254");
  auto found = probeAddresses(targets, a.port(), 400);
  EXPECT_EQ(found, (std::vector<std::string>{"127.0.0.9", "127.0.0.10", "127.0.0.200"}));
}

// Dotted quads compare by number, so .9 sorts before .10 although text order says otherwise;
// anything else compares as text.
TEST(IpLess, NumericForAddressesTextOtherwise) {
  EXPECT_TRUE(ipLess("192.168.1.9", "192.168.1.10"));
  EXPECT_FALSE(ipLess("192.168.1.10", "192.168.1.9"));
  EXPECT_TRUE(ipLess("10.0.0.1", "9.0.0.1") == false);
  EXPECT_TRUE(ipLess("abc", "abd"));
}

TEST(IpPrinterAddress, OnlyThisComputerAndPrivateNetworks) {
  struct Case {
    const char* name;
    const char* address;  // empty: refused
  };
  // The port defaults to 9100 when absent. Loopback, 10/8, 172.16/12 and 192.168/16 are accepted.
  // Public and link-local addresses, host names, port 0, ports above 65535, non-numeric ports, an
  // empty address and trailing characters are refused with kind "bad".
  const Case cases[] = {
      {"ip:192.168.1.50", "192.168.1.50:9100"},  {"ip:192.168.1.50:9101", "192.168.1.50:9101"},
      {"ip:10.1.2.3", "10.1.2.3:9100"},           {"ip:172.16.0.1", "172.16.0.1:9100"},
      {"ip:172.31.255.9:80", "172.31.255.9:80"},  {"ip:127.0.0.1:4000", "127.0.0.1:4000"},
      {"ip:172.32.0.1", ""},                      {"ip:8.8.8.8", ""},
      {"ip:169.254.1.1", ""},                     {"ip:printer.example.com", ""},
      {"ip:192.168.1.50:0", ""},                  {"ip:192.168.1.50:70000", ""},
      {"ip:192.168.1.50:x", ""},                  {"ip:", ""},
      {"ip:192.168.001.050x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = ipPrinterAddress(c.name);
    if (*c.address) {
      ASSERT_TRUE(a.ok()) << a.status().message();
      EXPECT_EQ(a->text(), c.address);
    } else {
      ASSERT_FALSE(a.ok());
      EXPECT_EQ(a.status().kind(), "bad");
    }
  }
}

TEST(SendRaw, RefusesAnAddressOutsideTheShopBeforeConnecting) {
  Status s = sendRaw("ip:1.1.1.1", "x");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("not on the shop's network"), std::string::npos);
}

}  // namespace
}  // namespace vantorel
