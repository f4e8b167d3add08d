// catalog.cpp - see catalog.h.
#include "catalog.h"

#include <cstdio>

#include "export.h"
#include "texgen.h"

namespace {

// The opcode whose text arguments and slot bits do not line up one to one.
constexpr int32_t kMandelBrot = 7;

}  // namespace

std::string JsonQuoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Builds one doc per TexOps entry with one argument per kind letter, each named by the next
// comma-separated piece of args and with kind 'd' shown as 'f'.
std::vector<TexOpDoc> TexOpCatalog() {
  std::vector<TexOpDoc> ops;
  for (const TexOpInfo& info : TexOps()) {
    TexOpDoc op{info.opcode, info.name, info.about, {}};
    const std::string kinds = TexArgumentKinds(info);
    const std::string names = info.args;
    size_t from = 0;
    for (size_t k = 0; k < kinds.size(); ++k) {
      // For the last name find gives npos, so substr takes the rest of the string.
      const size_t comma = names.find(',', from);
      TexArgDoc arg{names.substr(from, comma - from),
                    kinds[k] == 'd' ? 'f' : kinds[k],
                    false,
                    0,
                    0,
                    false,
                    ""};
      from = comma + 1;
      // Slots and text arguments line up but for mandelBrot's, whose layer is
      // its only checked one and whose last argument is fixed.
      const bool slotArg = info.opcode != kMandelBrot || k == 0;
      // Bit k of layerSlots marks argument k as a layer index.
      if (slotArg && (info.layerSlots >> k & 1) != 0) {
        arg.ranged = true;
        arg.min = 0;
        arg.max = kTexLayerCount - 1;
        arg.need = "a layer must be 0 to 5";
      }
      for (const TexSlotLimit& limit : info.limits) {
        if (limit.need == nullptr || !slotArg || limit.slot != static_cast<int>(k)) continue;
        arg.need = limit.need;
        // A nonZero limit only sets the flag and keeps any layer range; other limits replace min
        // and max.
        if (limit.nonZero) {
          arg.nonZero = true;
        } else {
          arg.ranged = true;
          arg.min = limit.lo;
          arg.max = limit.hi;
        }
      }
      if (info.opcode == kMandelBrot && k + 1 == kinds.size()) {
        arg.ranged = true;
        arg.min = arg.max = 16;
        arg.need = "always 16";
      }
      op.args.push_back(arg);
    }
    ops.push_back(op);
  }
  return ops;
}

// Writes the catalog as a JSON array, one object per op with its name, about and args; a size
// above 1 means an op already follows the opening bracket, so a comma goes first.
std::string TexOpCatalogJson() {
  std::string json = "[";
  for (const TexOpDoc& op : TexOpCatalog()) {
    if (json.size() > 1) json += ",";
    json +=
        "{\"name\":" + JsonQuoted(op.name) + ",\"about\":" + JsonQuoted(op.about) + ",\"args\":[";
    for (size_t k = 0; k < op.args.size(); ++k) {
      const TexArgDoc& arg = op.args[k];
      if (k > 0) json += ",";
      json += "{\"name\":" + JsonQuoted(arg.name) + ",\"kind\":\"" +
              (arg.kind == 'i'   ? "int"
               : arg.kind == 'b' ? "bool"
                                 : "float") +
              "\"";
      // An end at the int's own limit is no limit.
      if (arg.ranged && arg.min > INT32_MIN) json += ",\"min\":" + std::to_string(arg.min);
      if (arg.ranged && arg.max < INT32_MAX) json += ",\"max\":" + std::to_string(arg.max);
      if (arg.nonZero) json += ",\"nonZero\":true";
      json += ",\"need\":" + JsonQuoted(arg.need) + "}";
    }
    json += "]}";
  }
  return json + "]";
}
