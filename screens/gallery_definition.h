// The CG gallery's definition file: group after group one line per slot, each a picture name
// and how many pictures of consecutive ids the slot holds. Read once at start-up into the
// gallery's CGDefinition; the reader itself works on text and a name map, so it is
// tested and fuzzed without the program around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "screens/gallery_state.h"

class CQuillon;
struct ResourceEntry;

// Picture names of the image table (as stored) to their ids: full-screen pictures and KG
// pictures only; of two entries with one name the higher id wins.
using CGNameMap = std::map<std::string, int32_t>;
CGNameMap BuildCGNameMap(const ResourceEntry* table, size_t count);

// A message key and its argument (UTF-8; null for none).
using CGMessageSink = std::function<void(const char* key, const char* argument)>;

// The table as reading starts: "cgcharcount" held to the 9 groups the table has room for,
// and each of those groups one page of empty slots.
void ResetCGDefinition(CGDefinition& def, int32_t groupCount);
// The file's text (CP932) over a reset table; faults go to the sink and reading goes on with
// the next line unless the group's slots are used up.
void ReadCGDefinition(const char* text, size_t size, const CGNameMap& names, CGDefinition& def,
                      const CGMessageSink& sink);

// The start-up's read of the definition into def: "cgcharcount" and the names of the base
// table set, from the patch archive or "data.fpk" ("CG.DEF" once the reminiscence is open, else
// "CGR.DEF"); every fault is a box and the start-up goes on.
void LoadCGDefinition(CQuillon& app, CGDefinition& def);
