// Sessions: the table token → session (App::sess under App::sessMu) and its
// copy in sessions.json (0600), rewritten after every login, first setup,
// logout and dropped session.
#pragma once

#include <optional>
#include <string>

#include "core/app.h"
#include "core/http.h"

namespace vantorel {

// The session of the request's X-Token header. Only /api/events, whose
// browser interface cannot set headers, may pass the token as the query
// parameter t instead: elsewhere a token in the URL would leak into history
// and logs. The user's current role and name are copied in; a session whose
// user is gone or blocked is dropped and none returned.
std::optional<Session> sessionOf(App& app, const Request& req);

// Creates a session with a fresh token and saves the table; returns the token.
std::string createSession(App& app, const std::string& userId, const std::string& role,
                          const std::string& name);
// Removes the token's session (known or not) and saves the table.
void dropSession(App& app, const std::string& token);

// Reads sessions.json once at start-up; a missing or unreadable file gives an
// empty table.
void loadSessions(App& app);

// "2025-03-01T18:05:09.123456+05:30" and back; parse gives none for other text.
std::string formatSeen(std::chrono::system_clock::time_point t);
std::optional<std::chrono::system_clock::time_point> parseSeen(const std::string& text);

}  // namespace vantorel
