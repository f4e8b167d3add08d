// thumbnailer_command.h - the command a file manager runs for a thumbnailer
// entry (/usr/share/thumbnailers/*.thumbnailer): its Exec line with the input
// file, the output PNG and the size filled in, paths in single quotes.
#pragma once

#include <filesystem>
#include <regex>
#include <string>

inline std::string ShellQuoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

// "false" when the entry has no Exec line.
inline std::string ThumbnailerCommand(const std::string& entry, const std::filesystem::path& in,
                                      const std::filesystem::path& out, int size) {
  std::smatch exec;
  if (!std::regex_search(entry, exec, std::regex("\nExec=([^\n]*)\n"))) return "false";
  std::string command = exec[1];
  command = std::regex_replace(command, std::regex("%[iu]"), ShellQuoted(in));
  command = std::regex_replace(command, std::regex("%o"), ShellQuoted(out));
  return std::regex_replace(command, std::regex("%s"), std::to_string(size));
}
