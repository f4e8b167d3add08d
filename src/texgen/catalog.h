// catalog.h - the operations as the text form offers them to people: name,
// one line on what each does, and every argument's name, kind and the range
// the compiler accepts. Read from the operation table (dispatch.cpp), so an
// editor's completion never holds a second copy of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TexArgDoc {
  std::string name;
  char kind;    // 'i' int, 'f' float (a double for mandelBrot's extents), 'b' bool
  bool ranged;  // min..max hold; otherwise any value of the kind
  int32_t min, max;
  bool nonZero;      // a float that must not be 0
  std::string need;  // the compiler's words when the value is refused
};

struct TexOpDoc {
  int32_t opcode;
  std::string name, about;
  std::vector<TexArgDoc> args;
};

std::vector<TexOpDoc> TexOpCatalog();
// The catalog as a JSON array of {name, about, args: [{name, kind, min, max,
// nonZero, need}]}, kind "int", "float" or "bool"; min and max only where
// they limit (not at INT32_MIN or INT32_MAX).
std::string TexOpCatalogJson();
// `s` as a JSON string literal, quotes included.
std::string JsonQuoted(const std::string& s);
