#include "common/settings_store_text.h"

#include <charconv>
#include <cstdint>

namespace velview::settings_store {

namespace {

constexpr std::string_view kHeader = "VelView settings store 1";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ---------------------------------------------------------------------------------------
// Escaping

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the byte there does not
// start one (overlong forms, surrogates and code points above U+10FFFF count as invalid).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t len;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07u;
    } else
        return 0;
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3Fu);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendPercent(std::string& out, unsigned char c) {
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0x0F];
}

// `inName` also escapes '=', which ends a value name.
std::string Escape(std::string_view s, bool inName) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        bool last = i + 1 == s.size();
        if (c == '%' || c < 0x20 || c == 0x7F || (inName && c == '=') || (last && c == ' ')) {
            AppendPercent(out, c);
            ++i;
            continue;
        }
        std::size_t len = Utf8SequenceLength(s, i);
        if (len == 0) {
            AppendPercent(out, c);
            ++i;
            continue;
        }
        out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view s, std::string& out, std::string& error) {
    out.clear();
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        int hi = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            error = "bad escape \"" + std::string(s.substr(i, 3)) + "\" (expected % and two hex digits)";
            return false;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::string HexEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0x0F];
    }
    return out;
}

bool HexDecode(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

}  // namespace

std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

std::string Serialize(const Store& store) {
    std::string out;
    out.append(kHeader).append("\n");
    for (const auto& [folded, key] : store.keys) {
        out.append("[").append(Escape(key.name, false)).append("]\n");
        for (const auto& [foldedName, nv] : key.values) {
            switch (nv.value.type) {
                case ValueType::String:
                    out.append("str ");
                    break;
                case ValueType::Integer:
                    out.append("int ");
                    break;
                case ValueType::Binary:
                    out.append("bin ");
                    break;
            }
            out.append(Escape(nv.name, true)).append("=");
            switch (nv.value.type) {
                case ValueType::String:
                    out.append(Escape(nv.value.data, false));
                    break;
                case ValueType::Integer:
                    out.append(std::to_string(nv.value.integer));
                    break;
                case ValueType::Binary:
                    out.append(HexEncode(nv.value.data));
                    break;
            }
            out.append("\n");
        }
    }
    return out;
}

std::optional<ParseError> Parse(std::string_view text, Store& store) {
    store = Store{};
    // A zero-length file holds no settings and nothing worth keeping aside.
    if (text.empty()) return std::nullopt;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // BOM from an editor
    std::size_t lineNo = 0;
    KeyEntry* current = nullptr;
    std::string name, data;
    while (!text.empty()) {
        ++lineNo;
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Raw CR only gets here through CRLF conversion: values escape their own CRs.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (lineNo == 1) {
            if (line != kHeader) return ParseError{lineNo, "the first line is not \"" + std::string(kHeader) + "\""};
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        std::string error;
        if (line.front() == '[') {
            if (line.size() < 2 || line.back() != ']') return ParseError{lineNo, "a key line must end with ']'"};
            if (!Unescape(line.substr(1, line.size() - 2), name, error)) return ParseError{lineNo, error};
            if (name.empty()) return ParseError{lineNo, "empty key name"};
            auto [it, inserted] = store.keys.try_emplace(Fold(name));
            if (inserted) it->second.name = name;
            current = &it->second;
            continue;
        }

        std::size_t space = line.find(' ');
        std::size_t eq = line.find('=');
        if (space == std::string_view::npos || eq == std::string_view::npos || eq < space)
            return ParseError{lineNo, "not a key line, a value line (\"<type> <name>=<data>\") or a comment"};
        std::string_view type = line.substr(0, space);
        std::string_view rawName = line.substr(space + 1, eq - space - 1);
        std::string_view rawData = line.substr(eq + 1);
        if (!current) return ParseError{lineNo, "value before the first [key] line"};
        if (!Unescape(rawName, name, error)) return ParseError{lineNo, error};

        Value v;
        if (type == "str") {
            v.type = ValueType::String;
            if (!Unescape(rawData, v.data, error)) return ParseError{lineNo, error};
        } else if (type == "int") {
            v.type = ValueType::Integer;
            const char* first = rawData.data();
            const char* last = first + rawData.size();
            auto [ptr, ec] = std::from_chars(first, last, v.integer);
            if (rawData.empty() || ec != std::errc() || ptr != last)
                return ParseError{lineNo, "\"" + std::string(rawData) + "\" is not a 32-bit integer"};
        } else if (type == "bin") {
            v.type = ValueType::Binary;
            if (!HexDecode(rawData, v.data))
                return ParseError{lineNo, "invalid hex data (expected pairs of hex digits)"};
        } else {
            return ParseError{lineNo, "unknown value type \"" + std::string(type) + "\""};
        }
        auto [it, inserted] = current->values.try_emplace(Fold(name));
        if (inserted) it->second.name = name;
        it->second.value = std::move(v);
    }
    return std::nullopt;
}

const NamedValue* Find(const Store& store, std::string_view key, std::string_view name) {
    auto k = store.keys.find(Fold(key));
    if (k == store.keys.end()) return nullptr;
    auto v = k->second.values.find(Fold(name));
    return v == k->second.values.end() ? nullptr : &v->second;
}

}  // namespace velview::settings_store
