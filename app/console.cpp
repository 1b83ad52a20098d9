/*
 * Runs a text console over an engine: commands come in one per line and a JSON answer goes out on
 * one line for each. The loop at the end reads a bounded line and hands it to the console object,
 * which splits it into words, finds the first in a table of member function pointers and calls
 * that handler with the rest. Refusals and exceptions become answers with "ok" false, so a bad
 * command doesn't end the session. The loop ends on quit, a requested stop or end of input, and
 * the world is then shut down and saved.
 */
#include "app/console.h"

#include <istream>
#include <map>
#include <ostream>

#include "app/autosave.h"
#include "app/console_commands.h"
#include "engine/core/stop.h"

namespace app {

namespace {

// Splits on runs of spaces and tabs, with no quoting, so a word cannot hold a blank. "give  bob "
// yields "give" and "bob": after the last blank j equals i, and no empty word is added.
std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) out.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

using Handler = ordered_json (ConsoleCommands::*)(const std::vector<std::string>&);

// Both dispatch and `help` go by this table. A command listed only in the usage table cannot be
// run, and one listed only here shows its bare name as usage.
const std::map<std::string, Handler>& command_table() {
  static const std::map<std::string, Handler> table = {
      {"join", &ConsoleCommands::join},         {"leave", &ConsoleCommands::leave},
      {"die", &ConsoleCommands::die},           {"respawn", &ConsoleCommands::respawn},
      {"give", &ConsoleCommands::give},         {"wield", &ConsoleCommands::wield},
      {"look", &ConsoleCommands::look},         {"tp", &ConsoleCommands::tp},
      {"control", &ConsoleCommands::control},   {"place", &ConsoleCommands::place},
      {"dig", &ConsoleCommands::dig},           {"punch", &ConsoleCommands::punch},
      {"rightclick", &ConsoleCommands::rightclick}, {"use", &ConsoleCommands::use},
      {"fields", &ConsoleCommands::fields},     {"move", &ConsoleCommands::move},
      {"inv", &ConsoleCommands::inv},           {"form", &ConsoleCommands::form},
      {"set", &ConsoleCommands::set},           {"node", &ConsoleCommands::node},
      {"meta", &ConsoleCommands::meta},         {"chat", &ConsoleCommands::chat},
      {"log", &ConsoleCommands::log},           {"sounds", &ConsoleCommands::sounds},
      {"objects", &ConsoleCommands::objects},   {"step", &ConsoleCommands::step},
      {"generate", &ConsoleCommands::generate}, {"save", &ConsoleCommands::save},
      {"quit", &ConsoleCommands::quit},         {"player", &ConsoleCommands::player_state},
      {"help", &ConsoleCommands::help},
  };
  return table;
}

// What each command takes, for `help`.
const std::map<std::string, const char*>& usage_table() {
  static const std::map<std::string, const char*> table = {
      {"join", "join NAME"},
      {"leave", "leave NAME"},
      {"die", "die NAME"},
      {"respawn", "respawn NAME"},
      {"give", "give NAME ITEMSTRING"},
      {"wield", "wield NAME SLOT"},
      {"look", "look NAME YAW PITCH"},
      {"tp", "tp NAME X,Y,Z"},
      {"control", "control NAME KEY=0|1 ..."},
      {"place", "place NAME UNDER ABOVE"},
      {"dig", "dig NAME X,Y,Z"},
      {"punch", "punch NAME X,Y,Z|player:OTHER|object:ID"},
      {"rightclick", "rightclick NAME X,Y,Z|object:ID"},
      {"use", "use NAME [X,Y,Z]"},
      {"fields", "fields NAME FORMNAME key=value ..."},
      {"move", "move NAME FROM_LOCATION FROM_LIST FROM_INDEX TO_LOCATION TO_LIST TO_INDEX COUNT"},
      {"inv", "inv LOCATION [LIST]"},
      {"form", "form NAME"},
      {"set", "set X,Y,Z NODENAME [PARAM2]"},
      {"node", "node X,Y,Z"},
      {"meta", "meta X,Y,Z"},
      {"chat", "chat NAME"},
      {"log", "log"},
      {"sounds", "sounds"},
      {"objects", "objects"},
      {"step", "step SECONDS"},
      {"generate", "generate FROM TO"},
      {"save", "save"},
      {"quit", "quit"},
      {"player", "player NAME"},
      {"help", "help [COMMAND]"},
  };
  return table;
}

std::string usage_of(const std::string& name) {
  auto it = usage_table().find(name);
  return it == usage_table().end() ? name : it->second;
}

ordered_json error_answer(const std::string& text) { return ordered_json{{"ok", false}, {"error", text}}; }

}  // namespace

ordered_json ConsoleCommands::help(const Words& w) {
  need(w, 0, 1, "help [COMMAND]");
  ordered_json j = ok();
  if (w.size() == 1) {
    if (!command_table().count(w[0])) refuse("unknown command \"" + w[0].substr(0, 40) + "\"");
    j["usage"] = usage_of(w[0]);
    return j;
  }
  ordered_json list = ordered_json::array();
  // The map is ordered by key, so the list comes out alphabetically.
  for (const auto& [name, handler] : command_table()) list.push_back(usage_of(name));
  j["commands"] = list;
  return j;
}

Console::Console(engine::Api& api) : api_(api) {
  // The sink captures `this`, so the destructor has to remove it before the object goes away. Once
  // 100000 lines are held, newer ones are dropped, not the oldest.
  log_sink_ = engine::log().add_sink([this](engine::LogLevel level, const std::string& s) {
    if (level == engine::LogLevel::action && log_lines_.size() < 100000) log_lines_.push_back(s);
  });
}

Console::~Console() { engine::log().remove_sink(log_sink_); }

ordered_json Console::execute(std::string_view line) {
  std::vector<std::string> words = split_words(line);
  if (words.empty()) return error_answer("empty command");
  auto it = command_table().find(words[0]);
  if (it == command_table().end()) return error_answer("unknown command \"" + words[0].substr(0, 40) + "\"");
  std::vector<std::string> args(words.begin() + 1, words.end());
  // Built anew for each command; state that must outlast one command belongs in the Console or the
  // engine.
  ConsoleCommands cmds{*this, api_};
  try {
    return (cmds.*(it->second))(args);
  } catch (const Refusal& r) {
    return error_answer(r.text);
  } catch (const std::exception& e) {
    // Unlike a refusal, an unexpected exception is also logged, with the command's name.
    engine::log().error(std::string("console: ") + words[0] + ": " + e.what());
    return error_answer(std::string("internal error: ") + e.what());
  }
}

std::string answer_text(const ordered_json& answer) {
  // Indent -1 keeps the answer on one line. Bytes that are not valid UTF-8, such as a character
  // cut by the 40-byte limit on echoed words, are replaced; the strict handler would throw here,
  // outside the try block in execute.
  return answer.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

namespace {

constexpr size_t kMaxLine = 64 * 1024;

// One line of at most kMaxLine bytes; the rest of a longer one is read past, never kept.
enum class Line { read, too_long, end };
Line read_line(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* sb = in.rdbuf();
  bool too_long = false, any = false;
  for (;;) {
    int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxLine) line.push_back((char)c);
    else too_long = true;
  }
  // A last line without a newline still counts as read, and a bare newline gives an empty line;
  // only end of input before any byte is the end.
  if (!any) return Line::end;
  return too_long ? Line::too_long : Line::read;
}

}  // namespace

int run_console(engine::Api& api, std::istream& in, std::ostream& out) {
  Console console(api);
  Autosave autosave(api);
  std::string line;
  Line got;
  // Quit and stop are tested before reading, so no further line is consumed after either.
  while (!console.quit_requested() && !engine::stop_requested() && (got = read_line(in, line)) != Line::end) {
    if (got == Line::too_long) {
      out << answer_text(error_answer("line longer than " + std::to_string(kMaxLine) + " bytes; not run")) << '\n';
      out.flush();
      continue;
    }
    // With "\r\n" endings the '\r' would otherwise stay on the last word, making "save" an unknown
    // command.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << answer_text(console.execute(line)) << '\n';
    // Flushed each time, so a program waiting for this answer gets it before the next read blocks.
    out.flush();
    if (!autosave.tick()) api.log().error("console: the autosave could not store everything");
  }
  api.world().shutdown();
  // Only this final save decides the exit code; refused commands and failed autosaves do not
  // change it.
  return api.world().save() ? 0 : 1;
}

}  // namespace app
