// The application's text parsers: language files, message tables, settings files and the
// adapter GUID option. The first byte picks the parser, the rest is its input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/config.h"
#include "app/ini_file.h"
#include "app/language.h"
#include "app/startup_definition.h"
#include "app/string_table.h"
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      LanguageTable table;
      if (const char* code = ParseLanguageFile(table, text.c_str())) table.FindByCode(code);
      break;
    }
    case 1: {
      CStringTable table;
      table.Parse(text.c_str());
      table.Get("errSystemError");
      break;
    }
    case 2: {
      plat::gpu::Guid g;
      ParseGuidString(&g, text.c_str());
      ParseHexNumber(text.c_str());
      ParseDecimalId(text.c_str());
      break;
    }
    case 3: {
      static fuzzfiles::MemoryFile file("app_text_fuzz");
      file.Write(text.data(), text.size());
      const std::string& path = file.path();
      char buffer[256];
      GetIniString(path.c_str(), "general", "ddguid", "!", buffer, sizeof buffer);
      GetIniInt(path.c_str(), "keyboard", "ok", 28);
      break;
    }
  }
  return 0;
}
