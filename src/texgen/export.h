// export.h - TexGen operations as text, and the text read back into a program.
//
// ExportOperation writes one call per operation, e.g. "subPlasma(0,8,3,256,true);",
// with the arguments RunOperation would pass: ints as 64-bit decimals, floats
// in the shortest plain decimal that reads back as the same single (exponent
// form below 1e-5 and from 1e15 in magnitude), bools as true/false. An opcode
// outside the table gives a single space.
//
// A program text is "stack S" lines, each followed by that stack's operations,
// one per line. CompileProgram also accepts blank lines, spaces around tokens
// and "#" comments up to the end of a line; a line of exactly one space (what
// an opcode outside the table exports as) keeps that place in its stack with
// opcode 9. ExportProgram(CompileProgram(text)) gives back any text that
// ExportProgram wrote. Errors name the line and the problem.
#pragma once

#include <string>
#include <string_view>

#include "texgen.h"

// Where a compile error lies: 1-based line, and 1-based byte column of the
// token at fault (the line's first token when no one token is).
struct TexSourceSpot {
  int line, column;
};

// The kinds of an operation's text arguments ('i', 'f', 'b' as its slots; 'd'
// a double): its slots' kinds, but for mandelBrot's "ifdfdf".
const char* TexArgumentKinds(const TexOpInfo& op);
std::string ExportOperation(int32_t opcode, const OpParams& params);
bool ExportProgram(const OpStack stacks[kTexStackCount], std::string& text, std::string& error);
bool CompileProgram(std::string_view text, OpStack stacks[kTexStackCount], std::string& error,
                    TexSourceSpot* spot = nullptr);
