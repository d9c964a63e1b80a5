// The text form of the per-user settings store: one UTF-8 file,
//
//     VelView settings store 1
//     [Software\Lumora\VelView\frmViewer]
//     int Top=120
//     str LastFolder=/home/user/写真
//     bin Columns=0a00ff
//
// The first line names the format and its version. A "[...]" line starts a key (its full
// path, spelled as first written); every following "<type> <name>=<data>" line is a value of
// that key, with type "str" (UTF-8 text), "int" (decimal, 32 bits) or "bin" (hex bytes). Names
// and text use %XX escapes for '%', control characters (so a value never spans lines), bytes
// that are not UTF-8, a trailing space (editors strip those) and, in names, '='. The
// backslash is an ordinary character, so key paths read as they do in the Windows registry.
// Blank lines and lines starting with '#' are ignored.
//
// Keys and value names compare ASCII-case-insensitively, as Windows registry keys do, so
// settings written under either spelling meet; the file is written sorted by folded key and
// name so that it diffs well.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/ext_registry.h"

namespace velview::settings_store {

struct NamedValue {
    std::string name;  // spelling as first written
    Value value;
};

struct KeyEntry {
    std::string name;                          // spelling as first written
    std::map<std::string, NamedValue> values;  // by folded name
};

struct Store {
    std::map<std::string, KeyEntry> keys;  // by folded key
};

struct ParseError {
    std::size_t line = 0;
    std::string what;
};

// ASCII lower case: how keys and names are compared.
std::string Fold(std::string_view s);

std::string Serialize(const Store& store);
// Parses the whole file; any line it cannot make sense of makes the store damaged, since
// guessing at a half-understood settings file could apply nonsense to the windows.
std::optional<ParseError> Parse(std::string_view text, Store& store);

const NamedValue* Find(const Store& store, std::string_view key, std::string_view name);

}  // namespace velview::settings_store
