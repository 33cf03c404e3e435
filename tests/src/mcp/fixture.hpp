/*
 * Supplies the tool tests with a hand-made cockpit and a fixed current day. Each call of
 * small_cockpit returns a new value, so a test can change its copy or compare it with an untouched
 * one. The expected answers rest on these ids, dates and cells, so a change here shifts them.
 */
#pragma once
// A small cockpit built cell by cell, so that each case shows what it starts from.
#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>

#include "src/model/cockpit.hpp"

namespace mcptest {

using namespace std::chrono_literals;
using corvelo::model::Cells;
using corvelo::model::Cockpit;
using corvelo::model::Row;
using corvelo::model::TableKind;

// Cells go in as given, with no defaults or checks, so a case can start from a blank cell or a
// contact id nobody has.
inline Row row(corvelo::model::RowId id, std::initializer_list<std::pair<const std::string, std::string>> cells) {
    return Row{id, Cells(cells.begin(), cells.end())};
}

// 2025-03-05 is a Wednesday of ISO week 10.
inline constexpr std::chrono::year_month_day kWednesday = 2025y / 3 / 5;

inline Cockpit small_cockpit() {
    Cockpit c;
    // Contact 8 is named 7 while another contact has the id 7, which keeps a match on the name
    // apart from a match on the id.
    c.contacts = {row(1, {{"name", "Ann Lee"}, {"stage", "Lead"}, {"follow_up", "2025-03-04"}, {"next", "Call her"}}),
                  row(2, {{"name", "Bo Chen"}, {"stage", "Client"}}),
                  row(7, {{"name", "Cy"}, {"stage", "Contacted"}, {"follow_up", "2025-03-20"}}),
                  row(8, {{"name", "7"}, {"stage", "Lead"}})};
    c.goals = {row(10, {{"week", "W10"}, {"priority", "1"}, {"goal", "Ship the pilot"}, {"status", "Done"}}),
               row(11, {{"week", "W10"}, {"priority", "2"}, {"goal", "Write, then test"}, {"status", "To do"}}),
               row(12, {{"week", "W7"}, {"goal", "Old goal"}, {"status", "Done"}})};
    c.actions = {row(20, {{"date", "2025-03-01"}, {"action", "First message"}, {"type", "Message sent"}, {"contact", "1"}}),
                 row(21, {{"date", "2025-03-03"}, {"action", "Call with Ann"}, {"type", "Call"}, {"contact", "1"},
                          {"follow_up_on", "2025-03-06"}, {"follow_up", "   "}}),
                 row(22, {{"date", "2025-03-02"}, {"action", "Gone contact"}, {"type", "Other"}, {"contact", "99"}}),
                 row(23, {{"date", "2025-03-02"}, {"action", "Read a book"}, {"type", "Research"},
                          {"follow_up_on", "2025-03-05"}, {"follow_up", "Summarise"}})};
    c.signals = {row(30, {{"date", "2025-03-02"}, {"signal", "Two people asked"}, {"importance", "High"}})};
    // Id 40 is the highest here, so the first line a test adds gets 41.
    c.questions = {row(40, {{"question", "Who pays?"}, {"status", "To clarify"}})};
    return c;
}

}  // namespace mcptest
