// The logged-in user of a request, and role ranks.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vantorel {

struct Session {
  std::string UserID;
  std::string Role;
  std::string Name;
  std::chrono::system_clock::time_point Seen;  // time of the last request
};

// "owner" 3, "manager" 2, "cashier" and "salesman" 1, any other text 0.
inline int roleRank(std::string_view role) {
  if (role == "owner") return 3;
  if (role == "manager") return 2;
  if (role == "cashier" || role == "salesman") return 1;
  return 0;
}

}  // namespace vantorel
