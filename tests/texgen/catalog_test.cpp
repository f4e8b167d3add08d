// The catalog an editor offers for completion against the compiler itself:
// every name compiles, with exactly its number of arguments, and every range
// it states is the one the compiler keeps, at both ends.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "catalog.h"
#include "export.h"
#include "texgen.h"

namespace {

// An argument value the compiler must accept: "true" for kind 'b', the low end of a ranged
// argument (a minimum of 2 gives "2"), and otherwise "1", which also passes a nonZero argument.
std::string ValueAt(const TexArgDoc& arg) {
  if (arg.kind == 'b') return "true";
  if (arg.ranged) return std::to_string(arg.min);
  return "1";
}

// A call with `count` arguments, all accepted values but argument k's.
std::string Call(const TexOpDoc& op, size_t k, const std::string& value, size_t count) {
  // Slot k gets `value`, slots the catalog describes get ValueAt, and slots past them get "1";
  // when k is at or past count nothing is replaced, so Call(op, 3, "", 3) on a three-argument op
  // is an all-valid call.
  std::string line = op.name + "(";
  for (size_t i = 0; i < count; ++i)
    line += (i > 0 ? "," : "") + (i == k ? value : i < op.args.size() ? ValueAt(op.args[i]) : "1");
  return line + ");";
}

std::string Call(const TexOpDoc& op, size_t k, const std::string& value) {
  return Call(op, k, value, op.args.size());
}

// Returns "" when the one-line program compiles after a "stack 0" line, else the compiler's error
// text, so callers can search it for a message.
std::string Compile(const std::string& line) {
  std::vector<OpStack> stacks(kTexStackCount);
  std::string error;
  return CompileProgram("stack 0\n" + line + "\n", stacks.data(), error) ? "" : error;
}

class Catalog : public testing::TestWithParam<TexOpDoc> {};

}  // namespace

// gtest shows a failing parameter through PrintTo; this prints only the operation's name.
void PrintTo(const TexOpDoc& op, std::ostream* out) { *out << op.name; }

namespace {

TEST_P(Catalog, IsWhatTheCompilerAccepts) {
  const TexOpDoc& op = GetParam();
  EXPECT_EQ(FindTexOpcode(op.name), op.opcode);
  EXPECT_FALSE(op.about.empty());
  // k equals the argument count, so every argument keeps its accepted value.
  const std::string fits = Call(op, op.args.size(), "");
  EXPECT_EQ(Compile(fits), "") << fits;

  const std::string count = " takes " + std::to_string(op.args.size()) + " arguments";
  // One argument too few and one too many must both fail with an error naming the catalog's count:
  // a three-argument op is called with 2 and with 4, and each error must contain " takes 3
  // arguments".
  for (size_t n : {op.args.size() - 1, op.args.size() + 1}) {
    const std::string wrong = Call(op, n, "", n);
    EXPECT_NE(Compile(wrong).find(count), std::string::npos) << wrong;
  }

  for (size_t k = 0; k < op.args.size(); ++k) {
    const TexArgDoc& arg = op.args[k];
    EXPECT_FALSE(arg.name.empty()) << op.name << " argument " << k;
    // 0 must fail but -1 must pass, so the rule is against zero alone, not against negatives.
    if (arg.nonZero) {
      EXPECT_NE(Compile(Call(op, k, "0")), "") << op.name << " " << arg.name;
      EXPECT_EQ(Compile(Call(op, k, "-1")), "") << op.name << " " << arg.name;
    }
    if (!arg.ranged) continue;
    // An end at the int's own limit is no limit (and no single holds INT32_MAX).
    const struct {
      bool limited;
      int64_t in, out;
    } ends[] = {{arg.min > INT32_MIN, arg.min, int64_t{arg.min} - 1},
                {arg.max < INT32_MAX, arg.max, int64_t{arg.max} + 1}};
    // The end itself must compile; one past it, computed in int64_t so that it cannot overflow,
    // must fail with the argument's need text. A minimum of 1 gives 1 accepted and 0 rejected.
    for (const auto& end : ends) {
      if (!end.limited) continue;
      EXPECT_EQ(Compile(Call(op, k, std::to_string(end.in))), "") << op.name << " " << arg.name;
      const std::string error = Compile(Call(op, k, std::to_string(end.out)));
      EXPECT_NE(error.find(arg.need), std::string::npos) << op.name << " " << arg.name << error;
    }
  }
}

// One test per catalog entry, named after the operation, so each name must use only the letters,
// digits and underscores that gtest allows in test names.
INSTANTIATE_TEST_SUITE_P(EveryOperation, Catalog, testing::ValuesIn(TexOpCatalog()),
                         [](const testing::TestParamInfo<TexOpDoc>& info) {
                           return info.param.name;
                         });

TEST(CatalogJson, HoldsEveryOperationOnce) {
  const std::string json = TexOpCatalogJson();
  EXPECT_EQ(json.front(), '[');
  EXPECT_EQ(json.back(), ']');
  // The catalog has as many entries as the operation table has operations.
  EXPECT_EQ(TexOpCatalog().size(), TexOps().size());
  for (const TexOpInfo& op : TexOps()) {
    // The key includes the closing quote, so a name that begins another name is not counted for
    // it; a second find from at + 1 must come up empty.
    const std::string key = std::string("{\"name\":\"") + op.name + "\"";
    const size_t at = json.find(key);
    ASSERT_NE(at, std::string::npos) << op.name;
    EXPECT_EQ(json.find(key, at + 1), std::string::npos) << op.name;
  }
}

}  // namespace
