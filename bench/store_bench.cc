// Store benchmarks, run by hand: each figure is printed next to a baseline
// measured in the same run on the same disk, and as a ratio to it.
//
//   store_bench [folder]   (default: a new folder under /tmp)
//
// 1. put of a ~1 KB bill, one writer and four writers, against the raw rate of
//    append + fdatasync of the same bytes.
// 2. a query over 100,000 invoices (one day, newest first, 300) against a bare
//    scan of the same documents in memory.
// 3. opening a store whose data.json holds 100,000 invoices, 10,000 products
//    and 5,000 customers, against parsing that file alone.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "store/json.h"
#include "store/oplog.h"
#include "store/store.h"

using namespace vantorel;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

Doc bill(int i) {
  char day[16];
  std::snprintf(day, sizeof day, "2025-%02d-%02d", 1 + i % 12, 1 + i % 28);
  json::array lines;
  for (int k = 0; k < 4; ++k) {
    lines.push_back(json::object{{"pid", "p" + std::to_string(k)}, {"name", "Sunflower oil 1 L pouch"},
                                 {"qty", 2}, {"rate", 145.5}, {"gst", 5}, {"amt", 291}, {"hsn", "15121110"}});
  }
  return json::object{{"no", "INV/25-26/" + std::to_string(i)}, {"day", day},
                      {"createdAt", 1735689600000.0 + i * 1000.0}, {"party", json::object{{"name", "Walk-in"}}},
                      {"lines", std::move(lines)}, {"total", 1164}, {"paid", 1164}, {"status", "paid"},
                      {"note", std::string(420, 'n')}};
}

double rawAppendRate(const std::string& path, const std::string& line, int n) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0600);
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    ::fdatasync(fd);
  }
  double s = seconds(t0, Clock::now());
  ::close(fd);
  return n / s;
}

double putRate(Store& store, int writers, int perWriter) {
  std::vector<std::thread> threads;
  std::atomic<int> next{0};
  auto t0 = Clock::now();
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&] {
      Doc d = bill(1);
      for (int i = 0; i < perWriter; ++i) {
        int id = next++;
        (void)store.put("invoices", "w" + std::to_string(id), d);
      }
    });
  }
  for (auto& t : threads) t.join();
  return writers * perWriter / seconds(t0, Clock::now());
}

template <class F>
double median(int runs, F f) {
  std::vector<double> v;
  for (int i = 0; i < runs; ++i) v.push_back(f());
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string root = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "vantorel-bench").string();
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);

  // 1. Writes. The disk is shared and noisy: raw, one writer and four writers
  // take turns in short rounds, and each round's ratios are kept; the median
  // round is printed.
  {
    auto store = std::move(*Store::OpenStore(root + "/w"));
    Doc d = bill(1);
    std::string line = opLine({"put", "invoices", "w1", &d});
    const int rounds = 9, n = 120;
    std::vector<double> raw, one, four, r1, r4;
    for (int r = 0; r < rounds; ++r) {
      raw.push_back(rawAppendRate(root + "/raw.log", line, n));
      one.push_back(putRate(*store, 1, n));
      four.push_back(putRate(*store, 4, n / 4));
      r1.push_back(one.back() / raw.back());
      r4.push_back(four.back() / raw.back());
    }
    auto med = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf("writes: line %zu bytes, %d rounds of %d; median raw append+fdatasync %.0f/s\n", line.size(),
                rounds, n, med(raw));
    std::printf("  put, 1 writer : median %.0f/s, median ratio %.2f\n", med(one), med(r1));
    std::printf("  put, 4 writers: median %.0f/s, median ratio %.2f\n", med(four), med(r4));
  }

  // 2. Query over 100,000 invoices.
  {
    auto store = std::move(*Store::OpenStore(root + "/q"));
    Table table;
    for (int i = 0; i < 100000; ++i) table["invoices"]["i" + std::to_string(i)] = bill(i);
    {
      std::string image = "{\"invoices\":{";
      bool first = true;
      for (auto& [id, d] : table["invoices"]) {
        if (!first) image += ',';
        first = false;
        appendJsonString(image, id);
        image += ':';
        appendJson(image, json::value(d));
      }
      image += "}}";
      store.reset();
      (void)writeFileAtomic(root + "/q/data.json", image);
      store = std::move(*Store::OpenStore(root + "/q"));
    }
    std::vector<Where> where = {{"day", "==", json::value("2025-03-03")}};
    size_t got = 0;
    double q = median(7, [&] {
      auto t0 = Clock::now();
      got = store->Query("invoices", where, "createdAt", true, 300).size();
      return seconds(t0, Clock::now());
    });
    // Baseline: the same filter, sort and cut over the same documents held in
    // a plain map, without locks or copies of the whole result set.
    const auto& docs = table["invoices"];
    size_t base_n = 0;
    double scan = median(7, [&] {
      auto t0 = Clock::now();
      std::vector<const Doc*> hits;
      for (const auto& [id, d] : docs) {
        if (d.at("day").get_string() == "2025-03-03") hits.push_back(&d);
      }
      std::sort(hits.begin(), hits.end(), [](const Doc* a, const Doc* b) {
        return a->at("createdAt").get_double() > b->at("createdAt").get_double();
      });
      std::vector<Doc> out;
      for (size_t k = 0; k < hits.size() && k < 300; ++k) out.push_back(*hits[k]);
      base_n = out.size();
      return seconds(t0, Clock::now());
    });
    std::printf("query: %zu of 100000 (baseline %zu): %.2f ms, bare scan %.2f ms, ratio %.2f\n", got, base_n,
                q * 1e3, scan * 1e3, q / scan);
  }

  // 3. Opening a large store.
  {
    std::string dir = root + "/o";
    std::filesystem::create_directories(dir);
    std::string image = "{";
    auto addCol = [&](const char* name, int count, auto make) {
      if (image.size() > 1) image += ',';
      appendJsonString(image, name);
      image += ":{";
      for (int i = 0; i < count; ++i) {
        if (i) image += ',';
        appendJsonString(image, std::string(1, name[0]) + std::to_string(i));
        image += ':';
        appendJson(image, json::value(make(i)));
      }
      image += '}';
    };
    addCol("invoices", 100000, bill);
    addCol("products", 10000, [](int i) {
      return Doc{{"name", "Product " + std::to_string(i)}, {"price", 99.5}, {"stock", 12}, {"gst", 18},
                 {"barcode", std::to_string(8900000000000LL + i)}, {"stockAt", json::object{{"main", 12}}}};
    });
    addCol("customers", 5000, [](int i) {
      return Doc{{"name", "Customer " + std::to_string(i)}, {"phone", "98765" + std::to_string(10000 + i)},
                 {"balance", 250.75}, {"points", 10}};
    });
    image += '}';
    (void)writeFileAtomic(dir + "/data.json", image);
    double open = median(3, [&] {
      auto t0 = Clock::now();
      auto s = Store::OpenStore(dir);
      double t = seconds(t0, Clock::now());
      return s.ok() ? t : -1;
    });
    double parse = median(3, [&] {
      auto t0 = Clock::now();
      auto text = readFile(dir + "/data.json");
      auto v = parseJsonDepth(*text, kMaxFileDepth);
      return v.ok() ? seconds(t0, Clock::now()) : -1;
    });
    std::printf("open: data.json %.1f MB: open %.0f ms, read+parse alone %.0f ms, ratio %.2f\n",
                image.size() / 1e6, open * 1e3, parse * 1e3, open / parse);
  }
  std::filesystem::remove_all(root);
  return 0;
}
