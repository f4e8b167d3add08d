// export.cpp - operations to text and back.
#include "export.h"

#include <cmath>
#include <cstring>

#include "number_text.h"

namespace {

// The opcode stored for a line that is exactly one space, which is what ExportOperation writes for
// an opcode outside the table. 9 has no row, so running it does nothing; the round trip keeps the
// operation's place but not its opcode.
constexpr int32_t kUnknownOpcode = 9;
constexpr int kMandelBrot = 7;

// Shortest text that reads back as the same value, plain decimal in the middle range.
template <typename T>
std::string FormatNumber(T v) {
  // The flag is set outside the middle range, that is, for magnitudes from 1e15 up and for nonzero
  // ones below 0.00001. NaN fails both comparisons and leaves it clear.
  const T magnitude = std::fabs(v);
  return ShortestDecimal(v, (magnitude != 0 && magnitude < T(0.00001)) || magnitude >= T(1e15));
}

// Leading spaces and tabs are removed, and at the end a stray '\r' is removed as well.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

template <typename T>
bool ParseWhole(std::string_view s, T& out) {
  return ParseDecimal(s, out);
}

// An int argument is stored as the single that truncates to it.
bool ParseIntSlot(std::string_view s, float& slot) {
  // Parses as int64 first, so values past int32 reach the round-trip test instead of failing to
  // parse.
  int64_t n;
  if (!ParseWhole(s, n)) return false;
  slot = static_cast<float>(n);
  // Accepts only values that the float keeps exactly: 16777216 passes, while 16777217 rounds to
  // 16777216 and is refused.
  return TexTrunc64(slot) == n;
}

bool ParseFloatSlot(std::string_view s, float& slot) {
  // A leading '+' is refused for floats before ParseDecimal sees the text.
  if (!s.empty() && s.front() == '+') return false;
  return ParseWhole(s, slot);
}

bool ParseBoolSlot(std::string_view s, float& slot) {
  // Only lowercase "true" and "false" are accepted, and they are stored as 1.0f and 0.0f, the
  // values SlotBool reads back.
  if (s != "true" && s != "false") return false;
  slot = s == "true" ? 1.0f : 0.0f;
  return true;
}

// The right (or bottom) corner whose double distance from `origin` is `extent`:
// the nearest single, a neighbour of it, a signed zero, or (from an infinite
// origin, where every finite corner gives the same extent) zero.
float CornerFromExtent(float origin, double extent, bool again = true) {
  // Tries the rounded sum first, then both zeros, then two neighbours on each side, and takes the
  // first whose double distance from origin matches extent in value and sign. For example, origin
  // -2 with extent 3 gives a guess of 1.0f, and 1.0 - (-2) = 3 matches at once.
  const float guess = static_cast<float>(origin + extent);
  float candidates[7] = {guess, 0.0f, -0.0f};
  candidates[3] = std::nextafter(guess, -INFINITY);
  candidates[4] = std::nextafter(candidates[3], -INFINITY);
  candidates[5] = std::nextafter(guess, INFINITY);
  candidates[6] = std::nextafter(candidates[5], INFINITY);
  for (float candidate : candidates) {
    const double d = static_cast<double>(candidate) - origin;  // -0 and 0 print differently
    if (d == extent && std::signbit(d) == std::signbit(extent)) return candidate;
  }
  // No corner gives this extent (-0 from a -0 origin): take the corner for the
  // extent the guess gives, which is what the exported text reads back as.
  return again ? CornerFromExtent(origin, static_cast<double>(guess) - origin, false) : guess;
}

// The line must contain '(' and end in ')' and ';', with optional spaces or tabs between them. For
// example, "particle(0, 2.5) ;" gives the name "particle" and the args "0, 2.5".
bool SplitCall(std::string_view line, std::string_view& name, std::string_view& args) {
  const size_t open = line.find('(');
  if (open == std::string_view::npos) return false;
  std::string_view rest = Trim(line.substr(open + 1));
  if (rest.size() < 2 || rest.substr(rest.size() - 1) != ";") return false;
  rest = Trim(rest.substr(0, rest.size() - 1));
  if (rest.empty() || rest.back() != ')') return false;
  name = Trim(line.substr(0, open));
  args = rest.substr(0, rest.size() - 1);
  return true;
}

// On refusal `at` is where the fault lies; argv keeps every argument's place.
bool ParseOperation(std::string_view line, int32_t& opcode, OpParams& params,
                    std::string_view (&argv)[kTexSlotCount + 1], const char*& at,
                    std::string& error) {
  std::string_view name, args;
  // `at` starts at the whole line for a bad call shape and moves to the name once the shape is
  // accepted.
  at = line.data();
  if (!SplitCall(line, name, args)) {
    error = "expected name(arguments);";
    return false;
  }
  at = name.data();
  opcode = FindTexOpcode(name);
  if (opcode < 0) {
    error = "unknown operation \"" + std::string(name) + "\"";
    return false;
  }
  const TexOpInfo* info = FindTexOp(opcode);
  // For mandelBrot these are the six text kinds "ifdfdf", not its five slot kinds.
  const std::string kinds = TexArgumentKinds(*info);
  size_t argc = 0;
  // Empty argument text still counts as one empty argument. Counting continues past argv's size so
  // that the message gives the true count, but only the first kTexSlotCount + 1 pieces are kept.
  for (;;) {
    const size_t comma = args.find(',');
    if (argc < kTexSlotCount + 1) argv[argc] = Trim(args.substr(0, comma));
    ++argc;
    if (comma == std::string_view::npos) break;
    args.remove_prefix(comma + 1);
  }
  // An exact match here also guarantees that the loop below reads only argv entries that were
  // filled.
  if (argc != kinds.size()) {
    error = std::string(info->name) + " takes " + std::to_string(kinds.size()) +
            " arguments, not " + std::to_string(argc);
    return false;
  }
  // Zeroed so that slots beyond the operation's arguments hold 0.
  params = {};
  double extent[2] = {0, 0};
  float bailout = 0;
  for (size_t k = 0; k < argc; ++k) {
    // mandelBrot's arguments are (layer, left, width, top, height, 16); its
    // slots hold the corners (layer, left, top, right, bottom).
    static const int kMandelSlot[] = {0, 1, 0, 2, 0, 0};  // extents and 16 are no slots
    // For mandelBrot, argument 0 goes to slot 0, 1 to slot 1, 3 to slot 2 and 5 to bailout.
    // Arguments 2 and 4 are 'd' kinds, which never use this pointer.
    float* slot = opcode != kMandelBrot ? &params.slot[k]
                  : k == 5              ? &bailout
                                        : &params.slot[kMandelSlot[k]];
    bool ok;
    switch (kinds[k]) {
      case 'i': ok = ParseIntSlot(argv[k], *slot); break;
      case 'b': ok = ParseBoolSlot(argv[k], *slot); break;
      // Argument 2 fills extent[0] and argument 4 fills extent[1] (2/2-1 = 0, 4/2-1 = 1), parsed
      // as doubles so the width and height keep full precision until the corners are found.
      case 'd': ok = ParseWhole(argv[k], extent[k / 2 - 1]); break;
      default: ok = ParseFloatSlot(argv[k], *slot); break;
    }
    if (!ok) {
      at = argv[k].data();
      static const char* const kKindNames[] = {"an int", "a float", "a bool"};
      // A 'd' argument that fails is reported as "a float".
      const char* kind = kKindNames[kinds[k] == 'i' ? 0 : kinds[k] == 'b' ? 2 : 1];
      error = std::string(info->name) + " argument " + std::to_string(k + 1) + " \"" +
              std::string(argv[k]) + "\" is not " + kind +
              (kinds[k] == 'i' ? " a slot can hold" : "");
      return false;
    }
  }
  if (opcode == kMandelBrot) {
    // Run always passes 16 to mandelBrot, so any other bailout is refused instead of being
    // silently dropped.
    if (bailout != 16.0f) {
      at = argv[5].data();
      error = "mandelBrot's last argument is always 16";
      return false;
    }
    // The corners are found only after every argument has parsed, from the single-precision origin
    // and the double extent. This inverts the double difference that ExportOperation writes.
    const float left = params.slot[1], top = params.slot[2];
    params.slot[3] = CornerFromExtent(left, extent[0]);
    params.slot[4] = CornerFromExtent(top, extent[1]);
  }
  return true;
}

}  // namespace

// mandelBrot's text form (layer, left, width, top, height, 16) differs from its slots, which hold
// corners; every other operation's text follows its slots.
const char* TexArgumentKinds(const TexOpInfo& op) {
  return op.opcode == kMandelBrot ? "ifdfdf" : op.slots;
}

std::string ExportOperation(int32_t opcode, const OpParams& params) {
  const TexOpInfo* info = FindTexOp(opcode);
  // A lone space stands for an opcode outside the table, and CompileProgram turns that line back
  // into kUnknownOpcode.
  if (info == nullptr) return " ";
  const float* p = params.slot;
  std::string line = std::string(info->name) + "(";
  if (opcode == kMandelBrot) {
    // The width and height are written as the double difference of two singles, which
    // CornerFromExtent turns back into the same corners on reading.
    line += std::to_string(TexTrunc64(p[0])) + "," + FormatNumber(p[1]) + "," +
            FormatNumber(static_cast<double>(p[3]) - p[1]) + "," + FormatNumber(p[2]) + "," +
            FormatNumber(static_cast<double>(p[4]) - p[2]) + ",16";
    return line + ");";
  }
  // Writes one argument per kind character, up to the terminating NUL.
  for (int k = 0; info->slots[k] != '\0'; ++k) {
    if (k > 0) line += ",";
    switch (info->slots[k]) {
      case 'i': line += std::to_string(TexTrunc64(p[k])); break;
      case 'b': line += SlotBool(p[k]) ? "true" : "false"; break;
      default: line += FormatNumber(p[k]); break;
    }
  }
  return line + ");";
}

// The text is cleared first, so after a stack count is refused it holds the stacks exported before
// that one. Stacks with a count of zero or below get no "stack" line.
bool ExportProgram(const OpStack stacks[kTexStackCount], std::string& text, std::string& error) {
  text.clear();
  for (int s = 0; s < kTexStackCount; ++s) {
    const OpStack& stack = stacks[s];
    if (!CheckStackCount(s, stack, error)) return false;
    if (stack.count <= 0) continue;
    text += "stack " + std::to_string(s) + "\n";
    for (int k = 0; k < stack.count; ++k)
      text += ExportOperation(stack.opcodes[k], stack.params[k]) + "\n";
  }
  return true;
}

bool CompileProgram(std::string_view text, OpStack stacks[kTexStackCount], std::string& error,
                    TexSourceSpot* spot) {
  // All stacks are zeroed first, so on failure they hold the operations compiled before the faulty
  // line, and stacks with no header stay empty.
  std::memset(stacks, 0, sizeof(OpStack) * kTexStackCount);
  bool seen[kTexStackCount] = {};
  int current = -1;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A last line without '\n' takes the rest of the text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // Tested on the raw line before '#' and trimming, so only a line that is exactly one space,
    // after '\r' removal, means an unknown operation.
    const bool unknownOp = raw == " ";
    std::string_view line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty() && !unknownOp) continue;
    const char* at = line.data();
    const auto fail = [&](const std::string& why) {
      error = where + why;
      // The column is 1-based and counted from the start of the raw line, which works because
      // line, name and argv are all views into raw.
      if (spot != nullptr) *spot = {lineNumber, static_cast<int>(at - raw.data()) + 1};
      return false;
    };

    // The space is part of the prefix, so "stack" followed by a tab falls through and fails as an
    // operation.
    if (line.substr(0, 6) == "stack ") {
      int s;
      const std::string_view number = Trim(line.substr(6));
      at = number.data();
      if (!ParseWhole(number, s) || s < 0 || s >= kTexStackCount)
        return fail("a stack number is 0 to 4");
      // Each stack comes from a single block; a second header for the same stack is refused.
      if (seen[s]) return fail("stack " + std::to_string(s) + " appears twice");
      seen[s] = true;
      current = s;
      continue;
    }
    if (current < 0) return fail("operation before the first \"stack\" line");
    OpStack& stack = stacks[current];
    // The check comes before the append, so the refused line is the one that would exceed the
    // capacity.
    if (stack.count == kTexStackCapacity)
      return fail("stack " + std::to_string(current) + " has more than 100 operations");
    int32_t opcode = kUnknownOpcode;
    OpParams params = {};
    std::string why;
    std::string_view argv[kTexSlotCount + 1];
    int badSlot = -1;
    // An unknown-operation line skips parsing and validation, and is stored as opcode 9 with
    // zeroed slots.
    if (!unknownOp && !ParseOperation(line, opcode, params, argv, at, why)) return fail(why);
    if (!unknownOp && !ValidateOperation(opcode, params, why, &badSlot)) {
      // Every checked slot is its own argument, mandelBrot's layer included.
      if (badSlot >= 0) at = argv[badSlot].data();
      return fail(why);
    }
    stack.opcodes[stack.count] = opcode;
    stack.params[stack.count] = params;
    ++stack.count;
  }
  return true;
}
