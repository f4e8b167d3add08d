// number_text.h - numbers as the program text writes and reads them: the
// shortest decimal that reads back as the same value, and a whole string read
// as a number (nothing before or after it, no '+', no leading spaces).
//
// Desktop builds use <charconv>. The web build's libc++ has none for floating
// point, so there the *Printf and *Strtod forms stand in; they give the same
// text and the same values (tests/texgen/number_text_test.cpp holds them to
// <charconv> over random and awkward values).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string ShortestDecimal(float v, bool exponent);
std::string ShortestDecimal(double v, bool exponent);
bool ParseDecimal(std::string_view s, int& out);
bool ParseDecimal(std::string_view s, int64_t& out);
bool ParseDecimal(std::string_view s, float& out);
bool ParseDecimal(std::string_view s, double& out);

std::string ShortestDecimalPrintf(float v, bool exponent);
std::string ShortestDecimalPrintf(double v, bool exponent);
bool ParseDecimalStrtod(std::string_view s, float& out);
bool ParseDecimalStrtod(std::string_view s, double& out);
