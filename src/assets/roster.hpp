#pragma once
// The computer players the game can seat at the table.
#include <string>

namespace assets {

// A JSON array of {"id": number, "un": name, "chip": starting chips}. Some "chip" values are
// strings of digits, as stored profiles write them, so readers must accept both forms.
const std::string& RobotRosterJson();

}  // namespace assets
