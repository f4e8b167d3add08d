// Export of operations as text, and the program text read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "export.h"
#include "texgen.h"

namespace {

// The values fill the slots from slot 0 in order, and the rest stay 0.
OpParams Slots(std::initializer_list<float> values) {
  OpParams p = {};
  int i = 0;
  for (float v : values) p.slot[i++] = v;
  return p;
}

// FromBits and Bits copy the four bytes as they are, so the sign of zero and NaN bits survive
// where a numeric conversion would not keep them.
float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

struct Compiled {
  bool ok;
  std::string error;
  std::vector<OpStack> stacks;
};

Compiled Compile(const std::string& text) {
  // There is one OpStack per stack number. CompileProgram fills them and writes its error message
  // into c.error.
  Compiled c{false, "", std::vector<OpStack>(kTexStackCount)};
  c.ok = CompileProgram(text, c.stacks.data(), c.error);
  return c;
}

// A failed export is recorded as a test failure, and the text is returned anyway.
std::string Export(const std::vector<OpStack>& stacks) {
  std::string text, error;
  EXPECT_TRUE(ExportProgram(stacks.data(), text, error)) << error;
  return text;
}

TEST(ExportOperation, Lines) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Opcode 9, -1 and 52 give a one-space line. A bool slot prints true only at exactly 1, so 0.999
  // and 1.0001 print false. Int slots are truncated toward zero (-2.9 becomes -2) and printed in
  // 64 bits, with NaN and out-of-range values printed as the most negative value. Slots beyond an
  // operation's argument count are dropped.
  const struct {
    int32_t opcode;
    OpParams params;
    const char* line;
  } cases[] = {
      {0, Slots({0, 8, 3, 256, 1}), "subPlasma(0,8,3,256,true);"},
      {1, Slots({1, 0.5f, 0.25f, 256}), "sinePlasma(1,0.5,0.25,256);"},
      {7, Slots({2, -2, -1.5f, 1, 1.5f}), "mandelBrot(2,-2,3,-1.5,3,16);"},
      {46, Slots({3.7f, 3, 2}), "kaleidLayer(3,3,2);"},
      {9, Slots({1, 2, 3}), " "},
      {-1, Slots({}), " "},
      {52, Slots({}), " "},
      {6, Slots({0, 1, 3, 0.999f}), "blobsLayer(0,1,3,false);"},
      {2, Slots({0, 16, 1, 256, 128, 4, 1.0001f}), "perlinNoise(0,16,1,256,128,4,false);"},
      {4, Slots({-0.5f, -2.9f, 2.9f, 3e9f}), "colorLayer(0,-2,2,3000000000);"},
      {4, Slots({nan, 1e19f, -9.3e18f, 0}),
       "colorLayer(-9223372036854775808,-9223372036854775808,"
       "-9223372036854775808,0);"},
      {33, Slots({0, 1, 7, 7, 7, 7, 7, 7, 7, 7}), "blurLayer(0,1);"},
      {41, Slots({0, 1, 0.1f, -0.0f}), "twirlLayer(0,1,0.1,-0);"},
      {40, Slots({0, 1, 1e-6f, 0.00002f, 123456792.0f, 1e15f}),
       "sineDistort(0,1,1e-06,0.00002,123456792,1e+15);"},
      {47, Slots({0, 1, -3.4028235e38f}), "tunnelDistort(0,1,-3.4028235e+38);"},
      {47, Slots({0, 1, -1e-7f}), "tunnelDistort(0,1,-1e-07);"},
      {47, Slots({0, 1, 99999.99f}), "tunnelDistort(0,1,99999.99);"},
  };
  // mandelBrot prints its slots as left, right minus left, top and bottom minus top: slots -2,
  // -1.5, 1 and 1.5 print as -2, 3, -1.5, 3, then the fixed 16. Floats print in a form that reads
  // back to the same single, -0 included.
  for (const auto& c : cases) EXPECT_EQ(ExportOperation(c.opcode, c.params), c.line);
}

TEST(ExportOperation, MandelBrotExtentsAreExactDoubleDifferences) {
  const std::string line = ExportOperation(7, Slots({0, 0.1f, 0.2f, 0.3f, 0.7f}));
  // The extents are double differences of the two singles, so 0.3f - 0.1f prints as
  // 0.20000001043081284 and the compiler can rebuild the right and bottom corners exactly.
  EXPECT_EQ(line, "mandelBrot(0,0.1,0.20000001043081284,0.2,0.4999999850988388,16);");
  const Compiled c = Compile("stack 0\n" + line);
  ASSERT_TRUE(c.ok) << c.error;
  // Slot 0 is the layer. Slots 1 to 4, with corners rebuilt from the extents, must equal the
  // singles that were exported.
  for (int i = 1; i < 5; ++i)
    EXPECT_EQ(c.stacks[0].params[0].slot[i], (std::array<float, 5>{0, 0.1f, 0.2f, 0.3f, 0.7f}[i]));

  // Zero extents keep their sign through the text; denormal corners survive.
  for (const char* text : {"mandelBrot(0,9.1e-44,-9.10844001811131e-44,0,0,16);",
                           "mandelBrot(0,0,-0,-0,0,16);", "mandelBrot(0,1,nan,inf,-inf,16);"}) {
    // Each of these texts compiles and exports back to itself, including signed zeros, the tiny
    // corner and NaN and infinite extents.
    const Compiled back = Compile(std::string("stack 0\n") + text);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(ExportOperation(7, back.stacks[0].params[0]), text);
  }
}

// Top -0 and height -0: no corner gives that height, so the compiled corner
// is the one the exported text ("0") compiles to again.
TEST(CompileProgram, AnExtentNoCornerGivesCompilesAsItsExport) {
  const Compiled first = Compile("stack 0\nmandelBrot(1,-2,3,-0,-0,16);\n");
  ASSERT_TRUE(first.ok) << first.error;
  const Compiled again = Compile(Export(first.stacks));
  ASSERT_TRUE(again.ok) << again.error;
  // Bits are compared, so a corner that came back as +0 instead of -0 would fail.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Bits(again.stacks[0].params[0].slot[i]), Bits(first.stacks[0].params[0].slot[i]))
        << i;
}

TEST(ExportOperation, EverySingleReadsBackBitForBit) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1e-45f,
                               -1e-45f,
                               1.17549435e-38f,
                               1e-5f,
                               0.1f,
                               16777217.0f,
                               1e15f,
                               9.99999986e14f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
  // The step walks bit patterns across every exponent of both signs. NaN patterns are skipped; the
  // next test covers them.
  for (uint32_t bits = 0; bits < 0xFF800000u; bits += 0x7FFF1)  // a spread over every exponent
    if (!std::isnan(FromBits(bits))) values.push_back(FromBits(bits));
  for (float v : values) {
    // Slot 1 of opcode 3 carries the float; the line is compiled back and its bits compared.
    const std::string line = ExportOperation(3, Slots({0, v}));
    const Compiled c = Compile("stack 0\n" + line);
    ASSERT_TRUE(c.ok) << line << ": " << c.error;
    EXPECT_EQ(Bits(c.stacks[0].params[0].slot[1]), Bits(v)) << line;
  }
}

TEST(ExportOperation, NotANumberReadsBackWithItsSign) {
  // The patterns are a quiet NaN of each sign and a NaN whose low bit is set. Only NaN-ness and
  // the sign bit must survive, not the other bits.
  for (uint32_t bits : {0x7FC00000u, 0xFFC00000u, 0x7F800001u}) {
    const std::string line = ExportOperation(3, Slots({0, FromBits(bits)}));
    const Compiled c = Compile("stack 0\n" + line);
    ASSERT_TRUE(c.ok) << line << ": " << c.error;
    EXPECT_TRUE(std::isnan(c.stacks[0].params[0].slot[1])) << line;
    EXPECT_EQ(Bits(c.stacks[0].params[0].slot[1]) >> 31, bits >> 31) << line;
  }
}

TEST(CompileProgram, ExportGivesTheTextBack) {
  const std::string text =
      "stack 0\n"
      "subPlasma(0,8,3,256,true);\n"
      "mandelBrot(1,-2,3,-1.5,3,16);\n"
      " \n"
      "stack 3\n"
      "addLayers(0,1,3,0.5,0.5);\n"
      "sineDistort(3,3,0.1,4,0.05,-2.25);\n"
      "stack 4\n"
      "colorLayer(4,-1,300,0);\n";
  const Compiled c = Compile(text);
  ASSERT_TRUE(c.ok) << c.error;
  // Stack 0 has three operations, and the one-space line counts as opcode 9.
  EXPECT_EQ(c.stacks[0].count, 3);
  EXPECT_EQ(c.stacks[0].opcodes[2], 9);  // the one-space line keeps its place
  // Stack 1 has no line in the text, so it compiles to an empty stack.
  EXPECT_EQ(c.stacks[1].count, 0);
  // The right corner is rebuilt as left plus width: -2 + 3 = 1.
  EXPECT_EQ(c.stacks[0].params[1].slot[3], 1.0f);  // mandelBrot's right corner
  EXPECT_EQ(Export(c.stacks), text);
}

TEST(CompileProgram, CommentsBlankLinesAndSpacesAreAllowed) {
  const Compiled c = Compile(
      "# a program\r\n"
      "\n"
      "stack 2   # the third stack\n"
      "   blurLayer( 0 , 1 ) ;  # soften\n"
      "\t\n"
      "stack 1\n");
  ASSERT_TRUE(c.ok) << c.error;
  // Comments, the carriage return, spaces and blank lines are dropped, and stack 1, declared but
  // empty, is not written.
  EXPECT_EQ(Export(c.stacks), "stack 2\nblurLayer(0,1);\n");
}

// Each error names its line; the spot also gives the column of the token at
// fault, for editors that mark it there.
TEST(CompileProgram, Errors) {
  std::string hundredOne = "stack 0\n";
  for (int i = 0; i < 101; ++i) hundredOne += "invertLayer(0,0);\n";
  const struct {
    std::string text;
    const char* error;
    int line, column;
  } cases[] = {
      {"blurLayer(0,1);\n", "line 1: operation before the first \"stack\" line", 1, 1},
      {"stack 5\n", "line 1: a stack number is 0 to 4", 1, 7},
      {"stack x\n", "line 1: a stack number is 0 to 4", 1, 7},
      {"stack 1\nstack 1\n", "line 2: stack 1 appears twice", 2, 7},
      {"stack 0\nfooLayer(0,1);\n", "line 2: unknown operation \"fooLayer\"", 2, 1},
      {"stack 0\nblurLayer(0,1)\n", "line 2: expected name(arguments);", 2, 1},
      {"stack 0\nblurLayer(0,1,2);\n", "line 2: blurLayer takes 2 arguments, not 3", 2, 1},
      {"stack 0\nblurLayer(0);\n", "line 2: blurLayer takes 2 arguments, not 1", 2, 1},
      {"stack 0\nblurLayer(0.5,1);\n", "line 2: blurLayer argument 1 \"0.5\" is not an int", 2, 11},
      {"stack 0\ncolorLayer(0,16777217,0,0);\n",
       "argument 2 \"16777217\" is not an int a slot can hold", 2, 14},
      {"stack 0\nparticle(0,1e99);\n", "argument 2 \"1e99\" is not a float", 2, 12},
      {"stack 0\nparticle(0,+1);\n", "argument 2 \"+1\" is not a float", 2, 12},
      {"stack 0\nblobsLayer(0,1,2,yes);\n", "argument 4 \"yes\" is not a bool", 2, 18},
      {"stack 0\nmandelBrot(0,-2,3,-1.5,3,8);\n", "line 2: mandelBrot's last argument is always 16",
       2, 26},
      {"stack 0\nblurLayer(0,6);\n", "line 2: slot 1 is layer 6; a layer must be 0 to 5", 2, 13},
      {"stack 0\n   blurLayer( 0 , 7 ) ;\n", "line 2: slot 1 is layer 7; a layer must be 0 to 5", 2,
       19},
      {"stack 0\nsubPlasma(0,0,1,256,true);\n", "line 2: slot 1 is 0; a step must be 1 or more", 2,
       13},
      {"stack 0\ntwirlLayer(0,1,2,0);\n", "line 2: slot 3 is 0; a radius scale must not be 0", 2,
       18},
      {hundredOne, "line 102: stack 0 has more than 100 operations", 102, 1},
  };
  for (const auto& c : cases) {
    std::vector<OpStack> stacks(kTexStackCount);
    std::string error;
    // spot receives the line and column of the fault, with columns counted from 1. In
    // blurLayer(0.5,1); the first argument starts at column 11.
    TexSourceSpot spot{};
    EXPECT_FALSE(CompileProgram(c.text, stacks.data(), error, &spot)) << c.text;
    // Only part of each message is matched, so the cases given without a "line" prefix still check
    // the wording.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(spot.line, c.line) << error;
    EXPECT_EQ(spot.column, c.column) << error;
  }
}

TEST(ExportProgram, RefusesACountAbove100) {
  std::vector<OpStack> stacks(kTexStackCount);
  // All stacks are zeroed, then one count is set past the limit, and the export must refuse it,
  // naming the stack by number.
  std::memset(stacks.data(), 0, sizeof(OpStack) * kTexStackCount);
  stacks[1].count = 101;
  std::string text, error;
  EXPECT_FALSE(ExportProgram(stacks.data(), text, error));
  EXPECT_EQ(error, "stack 1: count 101 is above 100");
}

}  // namespace
